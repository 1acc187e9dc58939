#pragma once
// Programs the tests start as peers (a print spooler, a message bus, a mock service) or run
// to the end (the spooler's admin commands). A peer runs in a process group of its own and
// is stopped by its process id; a program that runs to the end is given a generous bound.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/wait_until.h"

namespace balvira::test {

// The full path of `program`: as given when it has a "/", else from PATH, /usr/sbin and /sbin.
std::optional<std::string> FindProgram(const std::string& program);

// Runs `program` with `args` to its end, its output (standard output and error) in `output`.
// The exit status, or -1 when it could not be started or outlived `timeoutMs` (it is killed).
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
               int timeoutMs = 30000);

// Runs `body` in a forked child whose files may not grow beyond `bytes` (a write past it fails
// instead of killing the child), so the limit stays out of the rest of the suite: the only way
// a root-run test can make a write fail halfway. The child's exit status (`body`'s result), or
// -1 when it did not exit normally.
int RunWithFileSizeLimit(size_t bytes, const std::function<int()>& body);

// Whether a stream socket at `path` accepts connections.
bool UnixSocketAccepts(const std::string& path);

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // Stop()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `args`, its output appended to `logPath` and its standard input
  // read from `inputPath`; false with `why` when it is not installed or cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& logPath,
             std::string& why, const std::string& inputPath = "/dev/null");
  bool Running();
  // How it ended: its exit status, -1 when a signal ended it; nothing while it runs.
  std::optional<int> ExitStatus() const { return exitStatus_; }
  // SIGTERM to its group, SIGKILL after a bounded wait; harmless when not running.
  void Stop();

 private:
  void Ended(int status);
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
};

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);  // nullopt unsets it
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace balvira::test
