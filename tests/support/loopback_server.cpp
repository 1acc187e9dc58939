/*
 * Builds loopback peers from the io layer's socket calls. LoopbackServer accepts on one thread,
 * one client at a time. Test threads hand it rules and commands under `mutex_` and wake its wait
 * by writing a byte into a connected socket pair. The thread records what it receives and signals
 * `changed_`, which the Wait methods block on. ClosedPort binds without listening.
 * FullBacklogListener fills a zero-length accept queue with non-blocking connects until one stays
 * pending.
 */
#include "support/loopback_server.h"

#include <stdexcept>

#include "io/socket_errors.h"

namespace balvira::test {
namespace {

// How long FullBacklogListener waits for a filler connect to finish before it counts the queue as
// full.
constexpr int kFillerWaitMs = 500;
// Caps the filler connects, so a system that never drops an attempt ends with Full() false.
constexpr int kMaxFillers = 16;

// Adds the text of the last socket error to the exception, so call this right after the failing
// call.
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SocketErrorText(LastSocketError()));
}

TSocketFamily FamilyOf(LoopbackFamily family) {
  return family == LoopbackFamily::IPv6 ? TSocketFamily::SF_IP6 : TSocketFamily::SF_IP4;
}

TVarSin LoopbackAddress(LoopbackFamily family, uint16_t port) {
  std::vector<TVarSin> addresses;
  if (ResolveAddresses("", std::to_string(port), FamilyOf(family), SOCK_TYPE_STREAM, PROTOCOL_TCP,
                       TResolveHost::Loopback, addresses) != 0 ||
      addresses.empty())
    throw std::runtime_error("no loopback address");
  return addresses.front();
}

// A socket bound to the loopback address of the family on a free port.
TSocket BoundSocket(LoopbackFamily family, uint16_t& port) {
  const TSocket s = SockCreate(FamilyOf(family), SOCK_TYPE_STREAM, PROTOCOL_TCP);
  if (s == INVALID_SOCKET) Fail("socket");
  TVarSin bound;
  // The system chose the port at bind, so the local address is read back to learn it.
  if (SockBind(s, LoopbackAddress(family, 0)) != 0 || SockLocalAddress(s, bound) != 0) {
    SockClose(s);
    Fail("bind");
  }
  port = bound.Port;
  return s;
}

void SendAll(TSocket s, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = SockSend(s, bytes.data(), static_cast<int>(bytes.size()));
    // An error or a closed peer ends the send quietly; a test sees it only through what the client
    // got.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Two ends of a loopback connection: what is written to one wakes a wait on the other.
void ConnectedPair(TSocket (&pair)[2]) {
  uint16_t port = 0;
  // The listener lives only until the one connection is accepted; the pair keeps no port open
  // afterwards.
  const TSocket listener = BoundSocket(LoopbackFamily::IPv4, port);
  pair[1] = SockCreate(TSocketFamily::SF_IP4, SOCK_TYPE_STREAM, PROTOCOL_TCP);
  TVarSin peer;
  if (SockListen(listener, 1) != 0 || pair[1] == INVALID_SOCKET ||
      SockConnect(pair[1], LoopbackAddress(LoopbackFamily::IPv4, port)) != 0 ||
      (pair[0] = SockAccept(listener, peer)) == INVALID_SOCKET) {
    SockClose(listener);
    Fail("wake pair");
  }
  SockClose(listener);
  // The accepted end is the one the thread waits on; being non-blocking, Drain's reads stop once
  // it is empty instead of blocking.
  SockSetNonBlocking(pair[0], true);
}

void Drain(TSocket s) {
  char sink[64];
  // Empties the wake socket so the next wait blocks again. Several Wake calls collapse into one
  // wakeup, which is enough because each wakeup rereads all shared state.
  while (SockRecv(s, sink, sizeof sink, false) > 0) {
  }
}

// Waits without limit until `s` or the wake socket is readable; false when the wait failed.
bool WaitReadable(TSocket s, TSocket wake, bool& readable, bool& woken) {
  std::vector<bool> ready;
  // A timeout of -1 waits until one of the two sockets is readable; `ready` follows the order {s,
  // wake}.
  if (SockWait({s, wake}, false, -1, ready) < 0) return false;
  readable = ready[0];
  woken = ready[1];
  return true;
}

}  // namespace

LoopbackServer::LoopbackServer(LoopbackFamily family, OnAccept onAccept, std::string greeting)
    : family_(family), onAccept_(onAccept), greeting_(std::move(greeting)) {
  // The thread starts last, so Run never sees a socket that is not yet set up.
  listener_ = BoundSocket(family, port_);
  if (SockListen(listener_, 16) != 0) Fail("listen");
  ConnectedPair(wake_);
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // `stop_` is set under the lock, then the wake byte makes the thread's blocking wait return so
    // that it sees the flag.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  // Joined before the sockets close, since the thread may still be waiting on them.
  thread_.join();
  SockClose(listener_);
  SockClose(wake_[0]);
  SockClose(wake_[1]);
}

std::string LoopbackServer::Address() const {
  return family_ == LoopbackFamily::IPv4 ? "127.0.0.1:" + std::to_string(port_) : "[::1]:" + std::to_string(port_);
}

void LoopbackServer::Answer(std::string request, std::string answer) {
  std::lock_guard lock(mutex_);
  // A rule for a request already known keeps its place in the list and only its answer changes.
  for (auto& rule : rules_)
    if (rule.first == request) {
      rule.second = std::move(answer);
      return;
    }
  rules_.emplace_back(std::move(request), std::move(answer));
}

void LoopbackServer::Push(Command c) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(c));
  }
  Wake();
}

// One byte makes wake_[0] readable.
void LoopbackServer::Wake() { SockSend(wake_[1], "x", 1); }

void LoopbackServer::Send(std::string bytes) { Push({Action::Send, std::move(bytes)}); }
void LoopbackServer::Fin() { Push({Action::Fin, {}}); }
void LoopbackServer::Reset() { Push({Action::Reset, {}}); }
void LoopbackServer::HalfClose() { Push({Action::HalfClose, {}}); }

std::string LoopbackServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<LoopbackServer::Arrival> LoopbackServer::Arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

size_t LoopbackServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool LoopbackServer::WaitReceived(size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns the predicate's value at the deadline, so a late condition
  // still counts.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

bool LoopbackServer::WaitConnections(size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections_ >= count; });
}

bool LoopbackServer::WaitClientGone(int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // `connections_ > 0` keeps the time before the first client from counting as a client gone.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return connections_ > 0 && !connected_; });
}

void LoopbackServer::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    bool incoming = false, woken = false;
    // A failed wait ends the thread for good; later clients get no accept.
    if (!WaitReadable(listener_, wake_[0], incoming, woken)) return;
    if (woken) Drain(wake_[0]);
    // A wakeup without a client only loops back to check `stop_`. Queued commands stay queued
    // until a client is served.
    if (!incoming) continue;
    TVarSin peer;
    const TSocket client = SockAccept(listener_, peer);
    if (client == INVALID_SOCKET) continue;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
      connected_ = true;
      // Each connection matches rules only against its own bytes; `received_` and `arrivals_` keep
      // everything.
      unmatched_.clear();
    }
    changed_.notify_all();
    switch (onAccept_) {
      case OnAccept::SendAndFin:
        SendAll(client, greeting_);
        Close(client, false);
        break;
      case OnAccept::Serve: Serve(client); break;
    }
    {
      std::lock_guard lock(mutex_);
      connected_ = false;
    }
    changed_.notify_all();
  }
}

void LoopbackServer::Close(TSocket client, bool reset) {
  // Linger on with a timeout of 0 makes the close discard unsent data and send RST instead of FIN.
  if (reset) SockSetLinger(client, true, 0);  // an abortive close: RST
  SockClose(client);
}

// Serves until the client closes, a command ends the connection or the server stops.
void LoopbackServer::Serve(TSocket client) {
  for (;;) {
    std::deque<Command> commands;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      // All pending commands are taken at once, so the lock is not held while sending.
      commands.swap(commands_);
    }
    for (const Command& c : commands) {
      if (c.action == Action::Send) {
        SendAll(client, c.bytes);
        continue;
      }
      if (c.action == Action::HalfClose) {
        SockShutdownSend(client);
        continue;
      }
      // A Fin or a Reset ends the connection. Commands after it in this batch go out of scope
      // unrun.
      Close(client, c.action == Action::Reset);
      return;
    }
    bool readable = false, woken = false;
    if (!WaitReadable(client, wake_[0], readable, woken)) break;
    if (woken) Drain(wake_[0]);
    if (!readable) continue;
    char buffer[65536];
    const int n = SockRecv(client, buffer, sizeof buffer, false);
    // 0 is the client's FIN, a negative value an error; either way the connection is closed below.
    if (n <= 0) break;
    Take(client, buffer, static_cast<size_t>(n));
  }
  SockClose(client);
}

void LoopbackServer::Take(TSocket client, const char* data, size_t size) {
  std::string answer;
  {
    std::lock_guard lock(mutex_);
    received_.append(data, size);
    arrivals_.push_back({Clock::now(), std::string(data, size)});
    unmatched_.append(data, size);
    // Rules are tried in the order they were added, and the first one `unmatched_` ends with wins.
    // For example, bytes "abPING" match a rule "PING" and clear `unmatched_`.
    for (const auto& [request, reply] : rules_) {
      if (unmatched_.size() >= request.size() &&
          unmatched_.compare(unmatched_.size() - request.size(), request.size(), request) == 0) {
        answer = reply;
        unmatched_.clear();
        break;
      }
    }
  }
  changed_.notify_all();
  // The answer goes out after the lock is released, so a slow send does not block the test's
  // readers.
  if (!answer.empty()) SendAll(client, answer);
}

// A bound socket that never listens holds the port, so connects to it are refused and no other
// program can take it.
ClosedPort::ClosedPort() { socket_ = BoundSocket(LoopbackFamily::IPv4, port_); }

ClosedPort::~ClosedPort() { SockClose(socket_); }

FullBacklogListener::FullBacklogListener() {
  listener_ = BoundSocket(LoopbackFamily::IPv4, port_);
  // A backlog of 0 lets the queue fill after very few connects.
  if (SockListen(listener_, 0) != 0) Fail("listen");
  const TVarSin to = LoopbackAddress(LoopbackFamily::IPv4, port_);
  for (int i = 0; i < kMaxFillers && !full_; ++i) {
    const TSocket s = SockCreate(TSocketFamily::SF_IP4, SOCK_TYPE_STREAM, PROTOCOL_TCP);
    if (s == INVALID_SOCKET || SockSetNonBlocking(s, true) != 0) Fail("socket");
    fillers_.push_back(s);
    // A connect that completes at once was queued; the loop goes on to the next filler.
    if (SockConnect(s, to) == 0) continue;
    if (LastSocketError() != WSAEWOULDBLOCK && LastSocketError() != WSAEINPROGRESS) Fail("connect");
    // An attempt the queue took completes at once on loopback; one still pending after this
    // long was dropped, so the queue is full.
    full_ = SockWaitOne(s, true, kFillerWaitMs) == 0;
  }
}

FullBacklogListener::~FullBacklogListener() {
  // The fillers close before the listener; each holds its own socket.
  for (TSocket s : fillers_) SockClose(s);
  SockClose(listener_);
}

}  // namespace balvira::test
