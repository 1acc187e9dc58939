#pragma once
// Between the socket classes' address (TVarSin) and the system's sockaddr and addrinfo. The
// same code on every platform: included by the socket_os_*.cpp files after their own socket
// headers (sockaddr_in6, htons, addrinfo... come from <netinet/in.h> and <netdb.h> on Linux,
// <ws2tcpip.h> on Windows).

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/socket_address.h"
#include "io/socket_errors.h"
#include "io/socket_os.h"

namespace balvira::sockaddr_conversion {

inline int FamilyOf(TSocketFamily family) {
  switch (family) {
    case TSocketFamily::SF_IP4: return AF_INET;
    case TSocketFamily::SF_IP6: return AF_INET6;
    default: return AF_UNSPEC;
  }
}

// Fills `out` and returns the length of the address in it.
inline int ToSockaddr(const TVarSin& sin, sockaddr_storage& out) {
  std::memset(&out, 0, sizeof out);
  if (sin.Family == TSocketFamily::SF_IP6) {
    auto& a = reinterpret_cast<sockaddr_in6&>(out);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(sin.Port);
    a.sin6_flowinfo = htonl(sin.FlowInfo);
    std::memcpy(&a.sin6_addr, sin.Addr.data(), 16);
    a.sin6_scope_id = sin.ScopeId;
    return sizeof a;
  }
  auto& a = reinterpret_cast<sockaddr_in&>(out);
  a.sin_family = AF_INET;
  a.sin_port = htons(sin.Port);
  std::memcpy(&a.sin_addr, sin.Addr.data(), 4);
  return sizeof a;
}

// An address of another family than IPv4 or IPv6 gives an empty TVarSin.
inline TVarSin FromSockaddr(const sockaddr* sa) {
  TVarSin sin;
  if (sa->sa_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(sa);
    sin.Family = TSocketFamily::SF_IP6;
    sin.Port = ntohs(a->sin6_port);
    sin.FlowInfo = ntohl(a->sin6_flowinfo);
    std::memcpy(sin.Addr.data(), &a->sin6_addr, 16);
    sin.ScopeId = a->sin6_scope_id;
  } else if (sa->sa_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(sa);
    sin.Family = TSocketFamily::SF_IP4;
    sin.Port = ntohs(a->sin_port);
    std::memcpy(sin.Addr.data(), &a->sin_addr, 4);
  }
  return sin;
}

// getaddrinfo's hints for a lookup of `how`. An address given as text needs no name service.
inline addrinfo HintsFor(TSocketFamily family, int type, int protocol, TResolveHost how, std::string_view host) {
  addrinfo hints{};
  hints.ai_family = FamilyOf(family);
  hints.ai_socktype = type;
  hints.ai_protocol = protocol;
  if (how == TResolveHost::Wildcard) hints.ai_flags |= AI_PASSIVE;
  if (how == TResolveHost::ByName && (IsIPv4Text(host) || IsIPv6Text(host))) hints.ai_flags |= AI_NUMERICHOST;
  return hints;
}

// The host getaddrinfo is given: none for the wildcard and loopback lookups.
inline const char* NodeFor(TResolveHost how, const std::string& host) {
  return how == TResolveHost::ByName ? host.c_str() : nullptr;
}

// The IPv4 and IPv6 addresses of `list` appended to `out`; WSANO_DATA when there were none.
inline int32_t CollectAddresses(const addrinfo* list, std::vector<TVarSin>& out) {
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next)
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6) out.push_back(FromSockaddr(a->ai_addr));
  return out.empty() ? WSANO_DATA : WSAOk;
}

}  // namespace balvira::sockaddr_conversion
