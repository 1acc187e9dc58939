#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace balvira::test {
namespace {

constexpr int kFillerWaitMs = 500;
constexpr int kMaxFillers = 16;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// A socket bound to the loopback address of the family on a free port.
int BoundSocket(LoopbackFamily family, uint16_t& port) {
  const bool v6 = family == LoopbackFamily::IPv6;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  sockaddr_storage a{};
  socklen_t length;
  if (v6) {
    auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
    a6.sin6_family = AF_INET6;
    a6.sin6_addr = in6addr_loopback;
    length = sizeof a6;
  } else {
    auto& a4 = reinterpret_cast<sockaddr_in&>(a);
    a4.sin_family = AF_INET;
    a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof a4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0) {
    ::close(fd);
    Fail("bind");
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Drain(int fd) {
  char sink[64];
  while (::read(fd, sink, sizeof sink) > 0) {
  }
}

}  // namespace

LoopbackServer::LoopbackServer(LoopbackFamily family, OnAccept onAccept, std::string greeting)
    : family_(family), onAccept_(onAccept), greeting_(std::move(greeting)) {
  listener_ = BoundSocket(family, port_);
  if (::listen(listener_, 16) != 0) Fail("listen");
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe2");
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string LoopbackServer::Address() const {
  return family_ == LoopbackFamily::IPv4 ? "127.0.0.1:" + std::to_string(port_) : "[::1]:" + std::to_string(port_);
}

void LoopbackServer::Answer(std::string request, std::string answer) {
  std::lock_guard lock(mutex_);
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
  (void)!::write(wake_[1], "x", 1);
}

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
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

bool LoopbackServer::WaitConnections(size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections_ >= count; });
}

bool LoopbackServer::WaitClientGone(int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return connections_ > 0 && !connected_; });
}

void LoopbackServer::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) Drain(wake_[0]);
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
      connected_ = true;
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

void LoopbackServer::Close(int client, bool reset) {
  if (reset) {
    const linger abortive{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  ::close(client);
}

// Serves until the client closes, a command ends the connection or the server stops.
void LoopbackServer::Serve(int client) {
  for (;;) {
    std::deque<Command> commands;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      commands.swap(commands_);
    }
    for (const Command& c : commands) {
      if (c.action == Action::Send) {
        SendAll(client, c.bytes);
        continue;
      }
      if (c.action == Action::HalfClose) {
        ::shutdown(client, SHUT_WR);
        continue;
      }
      Close(client, c.action == Action::Reset);
      return;
    }
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) Drain(wake_[0]);
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Take(client, buffer, static_cast<size_t>(n));
  }
  ::close(client);
}

void LoopbackServer::Take(int client, const char* data, size_t size) {
  std::string answer;
  {
    std::lock_guard lock(mutex_);
    received_.append(data, size);
    arrivals_.push_back({Clock::now(), std::string(data, size)});
    unmatched_.append(data, size);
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
  if (!answer.empty()) SendAll(client, answer);
}

ClosedPort::ClosedPort() { fd_ = BoundSocket(LoopbackFamily::IPv4, port_); }

ClosedPort::~ClosedPort() { ::close(fd_); }

FullBacklogListener::FullBacklogListener() {
  listener_ = BoundSocket(LoopbackFamily::IPv4, port_);
  if (::listen(listener_, 0) != 0) Fail("listen");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port_);
  for (int i = 0; i < kMaxFillers && !full_; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) Fail("socket");
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) continue;
    if (errno != EINPROGRESS) Fail("connect");
    pollfd p{fd, POLLOUT, 0};
    // An attempt the queue took completes at once on loopback; one still pending after this
    // long was dropped, so the queue is full.
    full_ = ::poll(&p, 1, kFillerWaitMs) == 0;
  }
}

FullBacklogListener::~FullBacklogListener() {
  for (int fd : fillers_) ::close(fd);
  ::close(listener_);
}

}  // namespace balvira::test
