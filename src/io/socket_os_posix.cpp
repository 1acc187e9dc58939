// The sockets on Linux: BSD sockets, poll() for every wait (select cannot hold descriptors
// above 1023), MSG_NOSIGNAL on every send.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/socket_errors.h"
#include "io/socket_os.h"
#include "io/socket_posix.h"
#include "io/sockaddr_conversion.h"
#include "util/tick.h"

namespace balvira {
namespace {

using sockaddr_conversion::CollectAddresses;
using sockaddr_conversion::FamilyOf;
using sockaddr_conversion::FromSockaddr;
using sockaddr_conversion::HintsFor;
using sockaddr_conversion::NodeFor;
using sockaddr_conversion::ToSockaddr;

// Per-thread Winsock number describing why the last call failed, read by LastSocketError. Because
// it is thread_local, socket calls on different threads never overwrite each other's reason. Every
// call that goes through Check or Fail sets it.
thread_local int32_t tLastError = 0;

// Records errno as a Winsock number and answers -1. Since -1 also equals INVALID_SOCKET, this one
// helper serves calls returning integers and calls returning sockets.
int Fail(int err) {
  tLastError = SocketCodeFromErrno(err);
  return -1;
}

// Must run directly after the system call, before anything else can change errno. A non-negative
// result passes through unchanged and clears the stored error, so a later LastSocketError reflects
// this call.
int Check(int result) {
  if (result < 0) return Fail(errno);
  tLastError = 0;
  return result;
}

int Fd(TSocket s) { return static_cast<int>(s); }

// What Winsock answers for a call on INVALID_SOCKET; poll() would only skip it.
bool NoSocket(TSocket s) {
  if (s != INVALID_SOCKET) return false;
  Fail(ENOTSOCK);
  return true;
}

int SetIntOption(TSocket s, int level, int name, int value) {
  return Check(::setsockopt(Fd(s), level, name, &value, sizeof value));
}

int GetIntOption(TSocket s, int level, int name, int& value) {
  socklen_t length = sizeof value;
  return Check(::getsockopt(Fd(s), level, name, &value, &length));
}

// Gives the milliseconds left until the deadline on the MillisecondTick64 clock, 0 once it has
// passed. The value is capped at 0x7FFFFFFF so it fits poll's int timeout. For example, a deadline
// 1500 ms ahead gives 1500, and one 200 ms past gives 0.
int RemainingMs(uint64_t deadline) {
  const uint64_t now = MillisecondTick64();
  return now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
}

}  // namespace

int32_t LastSocketError() { return tLastError; }

TSocket SockCreate(TSocketFamily family, int type, int protocol) {
  // SOCK_CLOEXEC makes the descriptor close in programs started by exec, and sets this atomically
  // with creation.
  const int fd = ::socket(FamilyOf(family), type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail(errno);
  tLastError = 0;
  return fd;
}

int SockClose(TSocket s) { return Check(::close(Fd(s))); }

int SockShutdownSend(TSocket s) {
  if (NoSocket(s)) return -1;
  return Check(::shutdown(Fd(s), SHUT_WR));
}

int SockConnect(TSocket s, const TVarSin& to) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a;
  const socklen_t length = ToSockaddr(to, a);
  return Check(::connect(Fd(s), reinterpret_cast<const sockaddr*>(&a), length));
}

int SockBind(TSocket s, const TVarSin& local) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a;
  const socklen_t length = ToSockaddr(local, a);
  return Check(::bind(Fd(s), reinterpret_cast<const sockaddr*>(&a), length));
}

int SockListen(TSocket s, int backlog) {
  if (NoSocket(s)) return -1;
  return Check(::listen(Fd(s), backlog));
}

TSocket SockAccept(TSocket s, TVarSin& peer) {
  if (NoSocket(s)) return INVALID_SOCKET;
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  int fd;
  // If a signal interrupts the wait before a connection arrives, accept is simply retried. The new
  // descriptor gets SOCK_CLOEXEC at the moment it is created.
  do fd = ::accept4(Fd(s), reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(errno);
  tLastError = 0;
  peer = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return fd;
}

int SockLocalAddress(TSocket s, TVarSin& sin) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  if (Check(::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&a), &length)) < 0) return -1;
  sin = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return 0;
}

int SockPeerAddress(TSocket s, TVarSin& sin) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  if (Check(::getpeername(Fd(s), reinterpret_cast<sockaddr*>(&a), &length)) < 0) return -1;
  sin = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return 0;
}

int SockPendingError(TSocket s, int32_t& code) {
  if (NoSocket(s)) return -1;
  int err = 0;
  if (GetIntOption(s, SOL_SOCKET, SO_ERROR, err) < 0) return -1;
  // SO_ERROR hands back the errno that a non-blocking connect ended with, and the kernel clears it
  // on read. It is mapped here, so 0 yields WSAOk and a refused connect yields WSAECONNREFUSED.
  code = SocketCodeFromErrno(err);
  return 0;
}

int SockSend(TSocket s, const void* buffer, int length) {
  if (NoSocket(s)) return -1;
  ssize_t n;
  // A negative length is sent as 0 bytes. MSG_NOSIGNAL turns a write to a closed connection into
  // EPIPE instead of SIGPIPE. EINTR is retried, so a signal never surfaces as an error.
  do n = ::send(Fd(s), buffer, static_cast<size_t>(std::max(length, 0)), MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return Check(static_cast<int>(n));
}

int SockRecv(TSocket s, void* buffer, int length, bool peek) {
  if (NoSocket(s)) return -1;
  ssize_t n;
  // With peek the data stays queued for the next receive. A result of 0 bytes means the peer
  // closed, and Check passes it through as a success.
  do n = ::recv(Fd(s), buffer, static_cast<size_t>(std::max(length, 0)), peek ? MSG_PEEK : 0);
  while (n < 0 && errno == EINTR);
  return Check(static_cast<int>(n));
}

int SockSendTo(TSocket s, const void* buffer, int length, const TVarSin& to) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a;
  const socklen_t alength = ToSockaddr(to, a);
  ssize_t n;
  do n = ::sendto(Fd(s), buffer, static_cast<size_t>(std::max(length, 0)), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&a), alength);
  while (n < 0 && errno == EINTR);
  return Check(static_cast<int>(n));
}

int SockRecvFrom(TSocket s, void* buffer, int length, TVarSin& from) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a{};
  socklen_t alength = sizeof a;
  ssize_t n;
  do n = ::recvfrom(Fd(s), buffer, static_cast<size_t>(std::max(length, 0)), 0,
                    reinterpret_cast<sockaddr*>(&a), &alength);
  while (n < 0 && errno == EINTR);
  // The sender's address is written only on success; on failure, `from` keeps its old value.
  if (n >= 0) from = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return Check(static_cast<int>(n));
}

namespace {

// poll() until something is ready or the time is up, again after a signal; a descriptor
// that is not open is the caller's error, as select reports it.
int PollAll(pollfd* fds, size_t count, int timeoutMs) {
  // -1 waits without limit. Any other negative timeout counts as 0, which polls once without
  // waiting.
  const bool unlimited = timeoutMs == -1;
  // The deadline is fixed before the loop, so a retry after EINTR waits only for the remaining
  // time rather than the full timeout again.
  const uint64_t deadline = MillisecondTick64() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    const int r = ::poll(fds, count, unlimited ? -1 : RemainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Fail(errno);
    // poll marks a descriptor that is not open with POLLNVAL but still counts it as ready. This
    // check turns that into a WSAEBADF failure for the whole wait.
    for (size_t i = 0; i < count; ++i)
      if (fds[i].revents & POLLNVAL) return Fail(EBADF);
    tLastError = 0;
    return r;
  }
}

}  // namespace

int SockWait(const std::vector<TSocket>& sockets, bool writing, int timeoutMs, std::vector<bool>& ready) {
  // Every socket is checked before anything is polled, so a single INVALID_SOCKET fails the whole
  // call with WSAENOTSOCK.
  for (TSocket s : sockets)
    if (NoSocket(s)) return -1;
  std::vector<pollfd> fds;
  for (TSocket s : sockets) fds.push_back({Fd(s), static_cast<short>(writing ? POLLOUT : POLLIN), 0});
  const int r = PollAll(fds.data(), fds.size(), timeoutMs);
  ready.assign(sockets.size(), false);
  // Any revents bit counts as ready, including POLLERR and POLLHUP. After a timeout or a failure,
  // `ready` stays all false.
  for (size_t i = 0; r > 0 && i < fds.size(); ++i) ready[i] = fds[i].revents != 0;
  return r;
}

int SockWaitOne(TSocket s, bool writing, int timeoutMs) {
  if (NoSocket(s)) return -1;
  pollfd p{Fd(s), static_cast<short>(writing ? POLLOUT : POLLIN), 0};
  return PollAll(&p, 1, timeoutMs);
}

int SockSetNonBlocking(TSocket s, bool on) {
  // Reads the current flags first, so setting or clearing O_NONBLOCK leaves the other file status
  // flags unchanged.
  const int flags = ::fcntl(Fd(s), F_GETFL);
  if (flags < 0) return Fail(errno);
  return Check(::fcntl(Fd(s), F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

int SockBytesWaiting(TSocket s, int& count) {
  if (NoSocket(s)) return -1;
  int n = 0;
  if (Check(::ioctl(Fd(s), FIONREAD, &n)) < 0) return -1;
  count = n;
  return 0;
}

int SockSetLinger(TSocket s, bool on, int seconds) {
  // Negative seconds are treated as 0. With `on` set and 0 seconds, close discards unsent data and
  // resets the connection.
  const linger l{on ? 1 : 0, std::max(seconds, 0)};
  return Check(::setsockopt(Fd(s), SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

int SockSetBufferSize(TSocket s, bool receiving, int bytes) {
  return SetIntOption(s, SOL_SOCKET, receiving ? SO_RCVBUF : SO_SNDBUF, bytes);
}

int SockGetBufferSize(TSocket s, bool receiving, int& bytes) {
  return GetIntOption(s, SOL_SOCKET, receiving ? SO_RCVBUF : SO_SNDBUF, bytes);
}

int SockSetTimeout(TSocket s, bool receiving, int ms) {
  ms = std::max(ms, 0);
  // Converts milliseconds to a timeval: 2500 becomes 2 seconds and 500000 microseconds. Negative
  // values become 0, which for these options means no timeout.
  const timeval t{ms / 1000, static_cast<suseconds_t>(ms % 1000) * 1000};
  return Check(::setsockopt(Fd(s), SOL_SOCKET, receiving ? SO_RCVTIMEO : SO_SNDTIMEO, &t, sizeof t));
}

int SockSetReuse(TSocket s, bool on) { return SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }

int SockSetBroadcast(TSocket s, bool on) { return SetIntOption(s, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }

int SockSetTTL(TSocket s, bool ipv6, int ttl) {
  return ipv6 ? SetIntOption(s, IPPROTO_IPV6, IPV6_UNICAST_HOPS, ttl) : SetIntOption(s, IPPROTO_IP, IP_TTL, ttl);
}

int SockGetTTL(TSocket s, bool ipv6, int& ttl) {
  return ipv6 ? GetIntOption(s, IPPROTO_IPV6, IPV6_UNICAST_HOPS, ttl) : GetIntOption(s, IPPROTO_IP, IP_TTL, ttl);
}

int SockSetMulticastTTL(TSocket s, bool ipv6, int ttl) {
  return ipv6 ? SetIntOption(s, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, ttl)
              : SetIntOption(s, IPPROTO_IP, IP_MULTICAST_TTL, ttl);
}

int SockSetMulticastLoop(TSocket s, bool ipv6, bool on) {
  return ipv6 ? SetIntOption(s, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, on ? 1 : 0)
              : SetIntOption(s, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0);
}

int32_t ResolveAddresses(std::string_view host, std::string_view port, TSocketFamily family, int type,
                         int protocol, TResolveHost how, std::vector<TVarSin>& out) {
  out.clear();
  const addrinfo hints = HintsFor(family, type, protocol, how, host);
  // These copies provide the NUL-terminated texts that getaddrinfo needs. `node` may point into
  // hostText, which outlives the call.
  const std::string hostText(host), portText(port);
  const char* node = NodeFor(how, hostText);
  addrinfo* list = nullptr;
  // errno is cleared first so that, on EAI_SYSTEM, a stale errno from an earlier call is not taken
  // as the reason. An errno still at 0 then maps to WSANO_RECOVERY.
  errno = 0;
  // An empty port passes no service at all, so every result carries port 0.
  const int r = ::getaddrinfo(node, portText.empty() ? nullptr : portText.c_str(), &hints, &list);
  if (r != 0) return SocketCodeFromResolver(r, errno);
  const int32_t code = CollectAddresses(list, out);
  ::freeaddrinfo(list);
  return code;
}

int32_t ResolveAddressName(const TVarSin& sin, std::string& name) {
  sockaddr_storage a;
  const socklen_t length = ToSockaddr(sin, a);
  char host[NI_MAXHOST];
  errno = 0;
  const int r = ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), length, host, sizeof host, nullptr, 0,
                              NI_NAMEREQD);
  if (r != 0) return SocketCodeFromResolver(r, errno);
  name = host;
  return WSAOk;
}

std::string LocalHostName() {
  char name[256] = {};
  // One byte less than the zeroed buffer is offered, so the last byte stays NUL even if a long
  // name is truncated without a terminator. On failure the answer is an empty name.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace balvira
