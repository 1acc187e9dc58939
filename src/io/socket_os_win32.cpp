// The sockets on Windows: Winsock 2, started once on first use; WSAPoll for every wait, so
// a wait holds any number of sockets. The error numbers are Winsock's own.
#include "io/socket_errors.h"
#include "io/socket_os.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "io/sockaddr_conversion.h"

#include <algorithm>
#include <cstring>

namespace balvira {
namespace {

using sockaddr_conversion::CollectAddresses;
using sockaddr_conversion::FamilyOf;
using sockaddr_conversion::FromSockaddr;
using sockaddr_conversion::HintsFor;
using sockaddr_conversion::NodeFor;
using sockaddr_conversion::ToSockaddr;

// Per-thread last error, holding Winsock's own numbers without any mapping; read by
// LastSocketError.
thread_local int32_t tLastError = 0;

// Winsock must be started before its first call; it stays started for the process.
int32_t StartWinsock() {
  // A function-local static is initialised once even when threads race, so WSAStartup runs at most
  // once per process. Its result, success or failure, is answered to every later caller.
  static const int32_t result = [] {
    WSADATA data;
    return static_cast<int32_t>(::WSAStartup(MAKEWORD(2, 2), &data));
  }();
  return result;
}

// Stores a code that is already a Winsock number and answers -1, which equals INVALID_SOCKET as a
// TSocket.
int Fail(int32_t code) {
  tLastError = code;
  return -1;
}

// SOCKET_ERROR is -1. WSAGetLastError must be read here, before any other Winsock call can replace
// the error.
int Check(int result) {
  if (result == SOCKET_ERROR) return Fail(::WSAGetLastError());
  tLastError = 0;
  return result;
}

SOCKET Fd(TSocket s) { return static_cast<SOCKET>(s); }

bool NoSocket(TSocket s) {
  // Here INVALID_SOCKET is Winsock's all-ones SOCKET; the cast makes it compare equal to TSocket's
  // -1.
  if (s != static_cast<TSocket>(INVALID_SOCKET)) return false;
  Fail(WSAENOTSOCK);
  return true;
}

int SetIntOption(TSocket s, int level, int name, int value) {
  return Check(::setsockopt(Fd(s), level, name, reinterpret_cast<const char*>(&value), sizeof value));
}

int GetIntOption(TSocket s, int level, int name, int& value) {
  int length = sizeof value;
  return Check(::getsockopt(Fd(s), level, name, reinterpret_cast<char*>(&value), &length));
}

}  // namespace

int32_t LastSocketError() { return tLastError; }

TSocket SockCreate(TSocketFamily family, int type, int protocol) {
  // Creation and the resolver calls start Winsock. The other calls take a socket, so they rely on
  // SockCreate or SockAccept having run after startup.
  if (const int32_t code = StartWinsock(); code != 0) return Fail(code);
  // Not inherited by the programs this one starts.
  const SOCKET fd = ::WSASocketW(FamilyOf(family), type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (fd == INVALID_SOCKET) return Fail(::WSAGetLastError());
  tLastError = 0;
  return static_cast<TSocket>(fd);
}

// A Winsock handle is released with closesocket, not close.
int SockClose(TSocket s) { return Check(::closesocket(Fd(s))); }

int SockShutdownSend(TSocket s) {
  if (NoSocket(s)) return -1;
  return Check(::shutdown(Fd(s), SD_SEND));
}

int SockConnect(TSocket s, const TVarSin& to) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a;
  const int length = ToSockaddr(to, a);
  return Check(::connect(Fd(s), reinterpret_cast<const sockaddr*>(&a), length));
}

int SockBind(TSocket s, const TVarSin& local) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a;
  const int length = ToSockaddr(local, a);
  return Check(::bind(Fd(s), reinterpret_cast<const sockaddr*>(&a), length));
}

int SockListen(TSocket s, int backlog) {
  if (NoSocket(s)) return -1;
  return Check(::listen(Fd(s), backlog));
}

TSocket SockAccept(TSocket s, TVarSin& peer) {
  if (NoSocket(s)) return INVALID_SOCKET;
  sockaddr_storage a{};
  int length = sizeof a;
  const SOCKET fd = ::accept(Fd(s), reinterpret_cast<sockaddr*>(&a), &length);
  if (fd == INVALID_SOCKET) return Fail(::WSAGetLastError());
  tLastError = 0;
  peer = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return static_cast<TSocket>(fd);
}

int SockLocalAddress(TSocket s, TVarSin& sin) {
  sockaddr_storage a{};
  int length = sizeof a;
  if (Check(::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&a), &length)) < 0) return -1;
  sin = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return 0;
}

int SockPeerAddress(TSocket s, TVarSin& sin) {
  sockaddr_storage a{};
  int length = sizeof a;
  if (Check(::getpeername(Fd(s), reinterpret_cast<sockaddr*>(&a), &length)) < 0) return -1;
  sin = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return 0;
}

int SockPendingError(TSocket s, int32_t& code) {
  if (NoSocket(s)) return -1;
  int err = 0;
  if (GetIntOption(s, SOL_SOCKET, SO_ERROR, err) < 0) return -1;
  // SO_ERROR already holds a Winsock number, so unlike on POSIX no mapping is needed.
  code = err;
  return 0;
}

int SockSend(TSocket s, const void* buffer, int length) {
  if (NoSocket(s)) return -1;
  // Winsock raises no signal for a closed connection, so no flag is passed. A negative length is
  // sent as 0 bytes.
  return Check(::send(Fd(s), static_cast<const char*>(buffer), std::max(length, 0), 0));
}

int SockRecv(TSocket s, void* buffer, int length, bool peek) {
  if (NoSocket(s)) return -1;
  return Check(::recv(Fd(s), static_cast<char*>(buffer), std::max(length, 0), peek ? MSG_PEEK : 0));
}

int SockSendTo(TSocket s, const void* buffer, int length, const TVarSin& to) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a;
  const int alength = ToSockaddr(to, a);
  return Check(::sendto(Fd(s), static_cast<const char*>(buffer), std::max(length, 0), 0,
                        reinterpret_cast<const sockaddr*>(&a), alength));
}

int SockRecvFrom(TSocket s, void* buffer, int length, TVarSin& from) {
  if (NoSocket(s)) return -1;
  sockaddr_storage a{};
  int alength = sizeof a;
  const int n = ::recvfrom(Fd(s), static_cast<char*>(buffer), std::max(length, 0), 0,
                           reinterpret_cast<sockaddr*>(&a), &alength);
  // The sender's address is filled in only when a datagram was received.
  if (n >= 0) from = FromSockaddr(reinterpret_cast<const sockaddr*>(&a));
  return Check(n);
}

namespace {

// WSAPoll until something is ready or the time is up; a socket that is not open is the
// caller's error, as select reports it.
int PollAll(WSAPOLLFD* fds, size_t count, int timeoutMs) {
  // Any negative timeout other than -1 polls once without waiting. There is no deadline loop here.
  const int r = ::WSAPoll(fds, static_cast<ULONG>(count), timeoutMs == -1 ? -1 : std::max(timeoutMs, 0));
  if (r == SOCKET_ERROR) return Fail(::WSAGetLastError());
  for (size_t i = 0; i < count; ++i)
    if (fds[i].revents & POLLNVAL) return Fail(WSAENOTSOCK);
  tLastError = 0;
  return r;
}

}  // namespace

int SockWait(const std::vector<TSocket>& sockets, bool writing, int timeoutMs, std::vector<bool>& ready) {
  // A single INVALID_SOCKET fails the whole call before WSAPoll runs.
  for (TSocket s : sockets)
    if (NoSocket(s)) return -1;
  std::vector<WSAPOLLFD> fds;
  // Reading waits on POLLRDNORM (normal data). A closed or failed connection still sets POLLHUP or
  // POLLERR in revents, and the loop below counts that as ready.
  for (TSocket s : sockets) fds.push_back({Fd(s), static_cast<short>(writing ? POLLOUT : POLLRDNORM), 0});
  const int r = PollAll(fds.data(), fds.size(), timeoutMs);
  ready.assign(sockets.size(), false);
  // Every mark stays false when the wait timed out or failed.
  for (size_t i = 0; r > 0 && i < fds.size(); ++i) ready[i] = fds[i].revents != 0;
  return r;
}

int SockWaitOne(TSocket s, bool writing, int timeoutMs) {
  if (NoSocket(s)) return -1;
  WSAPOLLFD p{Fd(s), static_cast<short>(writing ? POLLOUT : POLLRDNORM), 0};
  return PollAll(&p, 1, timeoutMs);
}

int SockSetNonBlocking(TSocket s, bool on) {
  // FIONBIO sets the mode outright, so there are no earlier flags to read first as on POSIX.
  u_long mode = on ? 1 : 0;
  return Check(::ioctlsocket(Fd(s), FIONBIO, &mode));
}

int SockBytesWaiting(TSocket s, int& count) {
  if (NoSocket(s)) return -1;
  u_long n = 0;
  if (Check(::ioctlsocket(Fd(s), FIONREAD, &n)) < 0) return -1;
  // u_long can exceed int, so the count is capped at 0x7FFFFFFF instead of wrapping to a negative
  // value.
  count = static_cast<int>(std::min<u_long>(n, 0x7FFFFFFF));
  return 0;
}

int SockSetLinger(TSocket s, bool on, int seconds) {
  // Winsock's linger fields are u_short, so seconds are clamped to 0..65535. For example, 70000
  // becomes 65535 and -5 becomes 0.
  const linger l{static_cast<u_short>(on ? 1 : 0), static_cast<u_short>(std::clamp(seconds, 0, 0xFFFF))};
  return Check(::setsockopt(Fd(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l));
}

int SockSetBufferSize(TSocket s, bool receiving, int bytes) {
  return SetIntOption(s, SOL_SOCKET, receiving ? SO_RCVBUF : SO_SNDBUF, bytes);
}

int SockGetBufferSize(TSocket s, bool receiving, int& bytes) {
  return GetIntOption(s, SOL_SOCKET, receiving ? SO_RCVBUF : SO_SNDBUF, bytes);
}

int SockSetTimeout(TSocket s, bool receiving, int ms) {
  // Winsock takes these timeouts as a millisecond count, not a timeval. Negative values become 0,
  // which means no timeout.
  return SetIntOption(s, SOL_SOCKET, receiving ? SO_RCVTIMEO : SO_SNDTIMEO, std::max(ms, 0));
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
  const std::string hostText(host), portText(port);
  const char* node = NodeFor(how, hostText);
  // The resolver may be the first Winsock use, so it starts Winsock itself. A startup failure
  // answers its own code, not a resolver code.
  if (const int32_t code = StartWinsock(); code != 0) return code;
  addrinfo* list = nullptr;
  // An empty port passes no service, leaving port 0 in every result.
  const int r = ::getaddrinfo(node, portText.empty() ? nullptr : portText.c_str(), &hints, &list);
  if (r != 0) return r;  // EAI_* are Winsock numbers here
  const int32_t code = CollectAddresses(list, out);
  ::freeaddrinfo(list);
  return code;
}

int32_t ResolveAddressName(const TVarSin& sin, std::string& name) {
  sockaddr_storage a;
  const int length = ToSockaddr(sin, a);
  if (const int32_t code = StartWinsock(); code != 0) return code;
  char host[NI_MAXHOST];
  const int r = ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), length, host, sizeof host, nullptr, 0,
                              NI_NAMEREQD);
  // The result is already a Winsock number and is answered as it is. NI_NAMEREQD makes a missing
  // name count as a failure rather than producing numeric text.
  if (r != 0) return r;
  name = host;
  return WSAOk;
}

std::string LocalHostName() {
  // gethostname needs Winsock started. Both a startup failure and a failing gethostname answer an
  // empty name.
  if (StartWinsock() != 0) return {};
  char name[256] = {};
  // The last byte of the zeroed buffer is never offered to gethostname, so the name always stays
  // NUL-terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace balvira
