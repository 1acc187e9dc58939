/*
 * Runs programs as test peers through posix_spawn. Standard input comes from /dev/null, and
 * standard output and error are appended to output.log in a private temporary directory. Start
 * places the program in a process group of its own and polls a loopback port until it accepts a
 * connection. Stop signals that group with SIGTERM, then SIGKILL, and reaps the child. `pid_` is
 * the one piece of state shared between them: -1 once the child has been reaped or was never
 * started.
 */
#include "support/peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process_posix.h"

extern char** environ;

namespace balvira::test {
namespace {

constexpr int kStopWaitMs = 5000;
constexpr int kPollStepMs = 20;

bool AcceptsConnections(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return ok;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

PeerProcess::PeerProcess() = default;

PeerProcess::~PeerProcess() { Stop(); }

std::optional<std::string> PeerProcess::Find(const std::string& program) { return FindProgram(program); }

// Binding port 0 lets the system pick a free port, read back by getsockname. The socket closes at
// once, so the port is free again. 0 means the socket or the bind failed.
uint16_t PeerProcess::FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

std::string PeerProcess::WriteFile(const std::string& name, const std::string& content) const {
  return pasta_.Grava(name, content);
}

namespace {

pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& log, bool ownGroup) {
  // argv[0] is the full path. `cargs` points into `argv`'s strings, so `argv` must stay alive
  // until posix_spawn returns.
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Descriptor 2 is duplicated from the log opened as 1, so standard error lands in the same file.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 makes the child's group id its own pid, which lets kill(-pid) reach the
    // child and everything it forks.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, path.c_str(), &files, &attributes, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return r == 0 ? pid : -1;
}

}  // namespace

int PeerProcess::RunToEnd(const std::string& program, const std::vector<std::string>& args) const {
  const auto path = Find(program);
  if (!path) return -1;
  const pid_t pid = Spawn(*path, args, dir_ + "/output.log", false);
  if (pid < 0) return -1;
  int status = 0;
  // A child ended by a signal returns -1, just like one that could not be started.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool PeerProcess::Start(const std::string& program, const std::vector<std::string>& args, uint16_t port,
                        std::string& why, int readyMs) {
  // Any program still running from an earlier Start is stopped first; `pid_` holds only one child.
  Stop();
  const auto path = Find(program);
  if (!path) {
    why = program + " is not installed";
    return false;
  }
  const pid_t pid = Spawn(*path, args, dir_ + "/output.log", true);
  if (pid < 0) {
    why = "could not start " + *path;
    return false;
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // Running reaps a child that died, so an early exit is reported with what it wrote.
    if (!Running()) {
      why = *path + " exited at start: " + Output();
      return false;
    }
    if (AcceptsConnections(port)) return true;
    SleepMs(kPollStepMs);
  }
  why = *path + " did not accept connections on port " + std::to_string(port) + ": " + Output();
  // A program that never got ready is stopped, so a failed Start leaves nothing running.
  Stop();
  return false;
}

bool PeerProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG returns 0 while the child lives. Once the child has been reaped, or on any other
  // result, `pid_` is cleared.
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

// The whole group goes: servers that fork helpers (danted) leave none behind.
void PeerProcess::Stop() {
  if (pid_ <= 0) return;
  // The group id is copied first, because Running clears `pid_` once the leader has been reaped.
  const pid_t group = pid_;
  ::kill(-group, SIGTERM);
  // Waits at most 5000 ms, in steps of 20 ms, for the leader to exit after SIGTERM.
  for (int waited = 0; waited < kStopWaitMs && Running(); waited += kPollStepMs) SleepMs(kPollStepMs);
  ::kill(-group, SIGKILL);
  // Reaps a leader that outlived the wait, so no zombie is left behind.
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string PeerProcess::Output() const {
  // Read back whole; a missing file gives an empty string.
  std::ifstream in(dir_ + "/output.log", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace balvira::test
