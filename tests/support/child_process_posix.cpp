/*
 * Finds, spawns and reaps programs for the tests. Spawn is the launch path for RunProgram and
 * ChildProcess: standard input from a file, both outputs appended to a log, and a process group of
 * its own whose id is the child's pid, so kill(-pid) also reaches what it forks. RunProgram polls
 * waitpid against a deadline; ChildProcess keeps a pid, reaps it lazily in Running and records the
 * status through Ended. RunWithFileSizeLimit confines a file-size limit to a forked child, and
 * ScopedEnv sets a variable for a scope; Spawn passes environ, so children see what ScopedEnv set.
 */
#include "support/child_process_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/pasta_temporaria.h"

extern char** environ;

namespace balvira::test {
namespace {

// Poll interval; RunProgram's default 30000 ms bound is about 3000 polls.
constexpr int kStepMs = 10;
// Grace after SIGTERM before Stop escalates to SIGKILL.
constexpr int kStopWaitMs = 5000;

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Spawns `path` in a group of its own, standard input from `inputPath` and both outputs to
// `logPath`; -1 when it cannot be started.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& logPath,
            const std::string& inputPath = "/dev/null") {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  // posix_spawn needs non-const char*; the strings live in argv, which outlives the call.
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, inputPath.c_str(), O_RDONLY | O_NOCTTY, 0);
  // O_APPEND adds to an existing log instead of truncating it; the 0600 mode applies only when it
  // is created.
  posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // File actions run in order, so descriptor 1 is already the log when it is duplicated onto 2.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 makes the child's own pid its group id, the group Stop and RunProgram signal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, path.c_str(), &files, &attributes, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns an error number instead of setting errno, so any non-zero result becomes
  // -1.
  return r == 0 ? pid : -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& program) {
  auto executable = [](const std::string& path) { return ::access(path.c_str(), X_OK) == 0; };
  if (program.find('/') != std::string::npos) return executable(program) ? std::optional(program) : std::nullopt;
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // Appended after PATH, so PATH wins: "cupsd" is still found in /usr/sbin when PATH is only
  // "/usr/bin".
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && executable(dir + "/" + program)) return dir + "/" + program;
  return std::nullopt;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
               int timeoutMs) {
  output.clear();
  const auto path = FindProgram(program);
  if (!path) {
    output = program + " is not installed";
    return -1;
  }
  const PastaTemporaria dir("balvira-run-");
  const std::string log = dir.Arquivo("output");
  const pid_t pid = Spawn(*path, args, log);
  if (pid < 0) {
    output = "could not start " + *path;
    return -1;
  }
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // WNOHANG returns 0 while the child runs.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      output = ReadAll(log) + "\n(" + program + " did not end in time)";
      return -1;
    }
    SleepMs(kStepMs);
  }
  output = ReadAll(log);
  // An end by signal reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunWithFileSizeLimit(size_t bytes, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool UnixSocketAccepts(const std::string& path) {
  sockaddr_un a{};
  // The path and its terminating NUL must fit sun_path, which memcpy below copies with size()+1.
  if (path.size() >= sizeof a.sun_path) return false;
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Success means a listener is there; the probe is closed at once.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& logPath, std::string& why, const std::string& inputPath) {
  // Stops any earlier child first so its pid is not lost.
  Stop();
  exitStatus_.reset();
  const auto path = FindProgram(program);
  if (!path) {
    why = program + " is not installed";
    return false;
  }
  pid_ = Spawn(*path, args, logPath, inputPath);
  if (pid_ < 0) {
    why = "could not start " + *path;
    return false;
  }
  return true;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // Any other result ends the tracking: Ended records the status and clears pid_.
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  Ended(status);
  return false;
}

void ChildProcess::Ended(int status) {
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With pid_ at -1, later Running and Stop calls return at once.
  pid_ = -1;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  // Copied because Running, called by the wait, resets pid_ when the child ends.
  const pid_t group = pid_;
  ::kill(-group, SIGTERM);
  WaitUntil([&] { return !Running(); }, kStopWaitMs);
  // Still positive only when the wait ran out.
  if (pid_ > 0) {
    ::kill(-group, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    Ended(status);
  }
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // Captured before the change so the destructor can restore it.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  // Objects for the same name must end in reverse order of creation, or an outer value is lost.
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace balvira::test
