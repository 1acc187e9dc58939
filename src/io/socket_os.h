#pragma once
// What the socket classes need of the operating system. A call that can fail answers -1 (or
// INVALID_SOCKET) and leaves the reason, as a Winsock number (io/socket_errors.h), in
// LastSocketError() of the calling thread; the resolver calls answer the number themselves.
// Nothing here ever raises a signal: sending to a closed connection is an error, not SIGPIPE.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/socket_address.h"

namespace balvira {

using TSocket = std::intptr_t;
inline constexpr TSocket INVALID_SOCKET = -1;

// Socket types and protocols, as both Winsock and BSD number them.
inline constexpr int SOCK_TYPE_STREAM = 1;
inline constexpr int SOCK_TYPE_DGRAM = 2;
inline constexpr int PROTOCOL_TCP = 6;
inline constexpr int PROTOCOL_UDP = 17;

// The calling thread's last socket error.
int32_t LastSocketError();

TSocket SockCreate(TSocketFamily family, int type, int protocol);
int SockClose(TSocket s);
int SockShutdownSend(TSocket s);
int SockConnect(TSocket s, const TVarSin& to);
int SockBind(TSocket s, const TVarSin& local);
int SockListen(TSocket s, int backlog);
TSocket SockAccept(TSocket s, TVarSin& peer);
int SockLocalAddress(TSocket s, TVarSin& sin);
int SockPeerAddress(TSocket s, TVarSin& sin);
// The error a non-blocking connect ended with (0: connected).
int SockPendingError(TSocket s, int32_t& code);

// Counts of bytes moved; a receive of 0 bytes means the peer closed the connection.
int SockSend(TSocket s, const void* buffer, int length);
int SockRecv(TSocket s, void* buffer, int length, bool peek);
int SockSendTo(TSocket s, const void* buffer, int length, const TVarSin& to);
int SockRecvFrom(TSocket s, void* buffer, int length, TVarSin& from);

// Waits up to `timeoutMs` (-1: without limit) until sockets are readable (or writable);
// a closed or failed connection counts as ready, as it does for select. Answers how many
// are ready and marks them in `ready`.
int SockWait(const std::vector<TSocket>& sockets, bool writing, int timeoutMs, std::vector<bool>& ready);
// The same for one socket: 1 ready, 0 not in time, -1 failed.
int SockWaitOne(TSocket s, bool writing, int timeoutMs);

int SockSetNonBlocking(TSocket s, bool on);
int SockBytesWaiting(TSocket s, int& count);

int SockSetLinger(TSocket s, bool on, int seconds);
int SockSetBufferSize(TSocket s, bool receiving, int bytes);
int SockGetBufferSize(TSocket s, bool receiving, int& bytes);
int SockSetTimeout(TSocket s, bool receiving, int ms);
int SockSetReuse(TSocket s, bool on);
int SockSetBroadcast(TSocket s, bool on);
int SockSetTTL(TSocket s, bool ipv6, int ttl);
int SockGetTTL(TSocket s, bool ipv6, int& ttl);
int SockSetMulticastTTL(TSocket s, bool ipv6, int ttl);
int SockSetMulticastLoop(TSocket s, bool ipv6, bool on);

// Which address a host text stands for: a name (or numeric text) to resolve, the wildcard
// address of the family, or its loopback address.
enum class TResolveHost { ByName, Wildcard, Loopback };

// The addresses of host and port for a family (SF_Any: whatever the resolver gives), in the
// resolver's order. Answers 0 or the resolver's failure as a Winsock number.
int32_t ResolveAddresses(std::string_view host, std::string_view port, TSocketFamily family, int type,
                         int protocol, TResolveHost how, std::vector<TVarSin>& out);
// The host name of an address; an error when it has none.
int32_t ResolveAddressName(const TVarSin& sin, std::string& name);
std::string LocalHostName();

}  // namespace balvira
