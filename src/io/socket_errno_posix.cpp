/*
 * Translates POSIX failure reports into Winsock error numbers, so the socket layer reports one
 * numbering on every platform. SocketCodeFromErrno maps errno values left by socket calls.
 * SocketCodeFromResolver maps getaddrinfo and getnameinfo results, and hands over to
 * SocketCodeFromErrno when the resolver blames the system. Both are pure switches that keep no
 * state.
 */
#include <netdb.h>

#include <cerrno>

#include "io/socket_errors.h"
#include "io/socket_posix.h"

namespace balvira {
namespace {

// Windows leaves this bit of an error number to applications, as the serial port does.
constexpr int32_t kSocketCustomerBit = 0x20000000;

}  // namespace

// Accepts any int. Each listed errno has exactly one Winsock number, though several errnos can
// share the same number.
int32_t SocketCodeFromErrno(int err) {
  switch (err) {
    case 0: return WSAOk;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    // A non-blocking call that cannot proceed reports EAGAIN, which becomes the would-block code
    // that callers wait on.
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // Writing to a connection the peer closed is what Windows reports as a reset.
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    // Running out of kernel memory is reported as running out of buffers, the nearest Winsock
    // code.
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    // An unlisted errno keeps its value under the marker bit. For example, an errno of 5 becomes
    // 0x20000005, so masking the bit off recovers the errno.
    default: return kSocketCustomerBit | err;
  }
}

int32_t SocketCodeFromResolver(int eai, int err) {
  switch (eai) {
    case 0: return WSAOk;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_FAIL: return WSANO_RECOVERY;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return WSANO_DATA;
    case EAI_FAMILY: return WSAEAFNOSUPPORT;
    case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
    case EAI_BADFLAGS: return WSAEINVAL;
    case EAI_MEMORY: return WSAENOBUFS;
    case EAI_SERVICE: return WSATYPE_NOT_FOUND;
    // EAI_SYSTEM defers to errno; for example, with ECONNREFUSED it yields WSAECONNREFUSED. If
    // errno was 0 there is no better reason, so it falls back to a non-recoverable failure.
    case EAI_SYSTEM: return err != 0 ? SocketCodeFromErrno(err) : WSANO_RECOVERY;
    default: return WSANO_RECOVERY;
  }
}

}  // namespace balvira
