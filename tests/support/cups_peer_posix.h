#pragma once
// A private CUPS spooler for the printer-queue tests: cupsd in the foreground with its
// configuration, spool and state in a directory of its own, listening only on a local
// socket that CUPS_SERVER points the client library at. Raw queues print to
// socket://127.0.0.1:<port>, where a RawSink of the test collects each job's bytes.
// PRINTER and LPDEST are unset, and HOME and CUPS_SERVERROOT point into the directory, so
// no default of the machine or the user leaks in.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"

namespace balvira::test {

class CupsPeer {
 public:
  CupsPeer();
  ~CupsPeer();
  CupsPeer(const CupsPeer&) = delete;
  CupsPeer& operator=(const CupsPeer&) = delete;

  // Starts cupsd and waits until it answers; false with `why` when it cannot (not
  // installed, refused its configuration, never ready).
  bool Start(std::string& why);
  void Stop();

  // lpadmin -p <name> -E -v socket://127.0.0.1:<port> -m raw
  bool AddRawQueue(const std::string& name, uint16_t port, std::string& why);
  // Runs one of the spooler's commands (lpadmin, cupsdisable, cupsreject, lpstat) against
  // this spooler; false with its output in `why` when it fails.
  bool Run(const std::string& program, const std::vector<std::string>& args, std::string& why);
  // The jobs waiting in the queue `name` (lpstat -o), one line each.
  std::vector<std::string> QueuedJobs(const std::string& name);

  const std::string& SocketPath() const { return socket_; }
  std::string ErrorLog() const;

 private:
  PastaTemporaria dir_{"balvira-cups-"};
  std::string socket_;
  ChildProcess cupsd_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// A printer on 127.0.0.1: every connection the spooler's socket back end makes is one job,
// kept whole once the back end has closed it.
class RawSink {
 public:
  RawSink();
  ~RawSink();
  RawSink(const RawSink&) = delete;
  RawSink& operator=(const RawSink&) = delete;

  uint16_t Port() const { return port_; }
  // Waits until `count` jobs have been received whole; false on time-out.
  bool WaitJobs(size_t count, int timeoutMs) const;
  std::vector<std::string> Jobs() const;

 private:
  void Run();

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

}  // namespace balvira::test
