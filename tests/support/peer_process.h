#pragma once
// A real program as a test peer (a proxy, a daemon): started in the foreground in a process
// group of its own, with a private directory for its configuration and its output, on a free
// loopback port; ready once that port accepts connections; stopped by its process id (its
// group) when the test ends. A program that is not installed is reported, so that the test
// skips with the reason instead of passing silently.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/pasta_temporaria.h"

namespace balvira::test {

class PeerProcess {
 public:
  PeerProcess();
  ~PeerProcess();  // stops the program and removes its directory
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The full path of `program` (absolute, or found in PATH, /usr/sbin and /sbin included).
  static std::optional<std::string> Find(const std::string& program);
  // Runs a helper program (a key generator...) to its end, its output into Dir(); its exit
  // status, or -1 when it could not be run.
  int RunToEnd(const std::string& program, const std::vector<std::string>& args) const;
  // A loopback port on which nothing listened a moment ago.
  static uint16_t FreePort();

  // The private directory, and a file written into it; returns the file's path.
  const std::string& Dir() const { return dir_; }
  std::string WriteFile(const std::string& name, const std::string& content) const;

  // Starts the program with `args` and waits up to `readyMs` until 127.0.0.1:`port` accepts
  // a connection. False, with `why` telling it, when it is missing, exits or never gets ready.
  bool Start(const std::string& program, const std::vector<std::string>& args, uint16_t port, std::string& why,
             int readyMs = 10000);
  // SIGTERM to the process group, SIGKILL after a bounded wait; harmless when not running.
  void Stop();
  bool Running();
  pid_t Pid() const { return pid_; }
  // What the program wrote to its standard output and error.
  std::string Output() const;

 private:
  PastaTemporaria pasta_{"balvira-peer-"};
  std::string dir_ = pasta_.Caminho().string();
  pid_t pid_ = -1;
};

}  // namespace balvira::test
