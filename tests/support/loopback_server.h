#pragma once
// Scriptable TCP peers on the loopback interface (127.0.0.1 or ::1) for the socket and TCP
// device tests. LoopbackServer serves one connection at a time on a thread of its own: it
// answers scripted requests, sends when told, closes with FIN or resets with RST, or stays
// silent; it records every byte it received with the time it arrived. ClosedPort is a port
// that refuses connections, FullBacklogListener one whose connections never complete. They
// are built on the io layer's socket calls, so they serve on every platform.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/socket_os.h"

namespace balvira::test {

enum class LoopbackFamily { IPv4, IPv6 };

// What the server does as soon as it accepts a connection.
enum class OnAccept {
  Serve,       // answers the scripted requests and whatever it is told to do
  SendAndFin,  // sends the greeting, then closes (FIN)
};

class LoopbackServer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Arrival {
    Clock::time_point when;
    std::string bytes;
  };

  explicit LoopbackServer(LoopbackFamily family = LoopbackFamily::IPv4, OnAccept onAccept = OnAccept::Serve,
                          std::string greeting = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t Port() const { return port_; }
  std::string Host() const { return family_ == LoopbackFamily::IPv4 ? "127.0.0.1" : "::1"; }
  // "127.0.0.1:port" or "[::1]:port".
  std::string Address() const;

  // Whenever the bytes received end with `request`, the server answers `answer` (a rule for
  // the same request replaces the earlier one). Without any rule it never answers.
  void Answer(std::string request, std::string answer);

  // Actions on the connection being served, done by the server's thread in the order given;
  // given before a client connected, they wait for it.
  void Send(std::string bytes);
  void Fin();    // close: the client reads the rest, then the end of the stream
  void Reset();  // close with RST: the client's next read fails
  void HalfClose();  // ends the server's sending half (FIN) and goes on reading

  std::string Received() const;
  std::vector<Arrival> Arrivals() const;
  size_t Connections() const;
  // Wait until `count` bytes came, or `count` connections were accepted; false on time-out.
  bool WaitReceived(size_t count, int timeoutMs) const;
  bool WaitConnections(size_t count, int timeoutMs) const;
  // Waits until the current connection ended (the client closed it, or the server did).
  bool WaitClientGone(int timeoutMs) const;

 private:
  enum class Action { Send, Fin, Reset, HalfClose };
  struct Command {
    Action action;
    std::string bytes;
  };

  void Run();
  void Serve(TSocket client);
  void Take(TSocket client, const char* data, size_t size);
  void Close(TSocket client, bool reset);
  void Push(Command c);
  void Wake();

  LoopbackFamily family_;
  OnAccept onAccept_;
  std::string greeting_;
  TSocket listener_ = INVALID_SOCKET;
  TSocket wake_[2] = {INVALID_SOCKET, INVALID_SOCKET};  // a connected pair: [1] wakes the thread
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> rules_;
  std::deque<Command> commands_;
  std::string received_;
  std::string unmatched_;
  std::vector<Arrival> arrivals_;
  size_t connections_ = 0;
  bool connected_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// A port that answers every connection attempt with a refusal: bound, never listening, so
// nothing else can take it while the test runs.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  uint16_t Port() const { return port_; }

 private:
  TSocket socket_ = INVALID_SOCKET;
  uint16_t port_ = 0;
};

// A listener whose accept queue is full and never drained: the system drops every further
// connection attempt, so a connect to it stays pending until the caller gives up. Full()
// tells whether a filler attempt was seen pending, which proves the queue is full.
class FullBacklogListener {
 public:
  FullBacklogListener();
  ~FullBacklogListener();
  FullBacklogListener(const FullBacklogListener&) = delete;
  FullBacklogListener& operator=(const FullBacklogListener&) = delete;
  uint16_t Port() const { return port_; }
  bool Full() const { return full_; }

 private:
  TSocket listener_ = INVALID_SOCKET;
  std::vector<TSocket> fillers_;
  uint16_t port_ = 0;
  bool full_ = false;
};

}  // namespace balvira::test
