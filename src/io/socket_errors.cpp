/*
 * Turns a Winsock error number into English text for messages. SocketErrorText answers an empty
 * string for success, the fixed text from ListedText for the numbers it knows, and a generic text
 * carrying the number for all others, so every code yields something. No state is kept, and all
 * texts are string literals.
 */
#include "io/socket_errors.h"

namespace balvira {
namespace {

// Answers a string literal with static lifetime, or nullptr when the number is not listed. That
// nullptr is what lets SocketErrorText fall through to its generic text.
const char* ListedText(int32_t code) {
  switch (code) {
    case WSAEINTR: return "Interrupted system call";
    case WSAEBADF: return "Bad file number";
    case WSAEACCES: return "Permission denied";
    case WSAEFAULT: return "Bad address";
    case WSAEINVAL: return "Invalid argument";
    case WSAEMFILE: return "Too many open files";
    case WSAEWOULDBLOCK: return "Operation would block";
    case WSAEINPROGRESS: return "Operation now in progress";
    case WSAEALREADY: return "Operation already in progress";
    case WSAENOTSOCK: return "Socket operation on nonsocket";
    case WSAEDESTADDRREQ: return "Destination address required";
    case WSAEMSGSIZE: return "Message too long";
    case WSAEPROTOTYPE: return "Protocol wrong type for Socket";
    case WSAENOPROTOOPT: return "Protocol not available";
    case WSAEPROTONOSUPPORT: return "Protocol not supported";
    case WSAESOCKTNOSUPPORT: return "Socket not supported";
    case WSAEOPNOTSUPP: return "Operation not supported on Socket";
    case WSAEPFNOSUPPORT: return "Protocol family not supported";
    case WSAEAFNOSUPPORT: return "Address family not supported";
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEADDRNOTAVAIL: return "Can't assign requested address";
    case WSAENETDOWN: return "Network is down";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAENETRESET: return "Network dropped connection on reset";
    case WSAECONNABORTED: return "Software caused connection abort";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAENOBUFS: return "No Buffer space available";
    case WSAEISCONN: return "Socket is already connected";
    case WSAENOTCONN: return "Socket is not connected";
    case WSAESHUTDOWN: return "Can't send after Socket shutdown";
    case WSAETOOMANYREFS: return "Too many references:can't splice";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAECONNREFUSED: return "Connection refused";
    case WSAELOOP: return "Too many levels of symbolic links";
    case WSAENAMETOOLONG: return "File name is too long";
    case WSAEHOSTDOWN: return "Host is down";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSAENOTEMPTY: return "Directory is not empty";
    case WSAEPROCLIM: return "Too many processes";
    case WSAEUSERS: return "Too many users";
    case WSAEDQUOT: return "Disk quota exceeded";
    case WSAESTALE: return "Stale NFS file handle";
    case WSAEREMOTE: return "Too many levels of remote in path";
    // Startup and resolver codes are listed as well: the Windows layer passes Winsock's own
    // numbers through unmapped, and the resolver mappings produce the host lookup codes below.
    case WSASYSNOTREADY: return "Network subsystem is unusable";
    case WSAVERNOTSUPPORTED: return "Winsock DLL cannot support this application";
    case WSANOTINITIALISED: return "Winsock not initialized";
    case WSAEDISCON: return "Disconnect";
    case WSAHOST_NOT_FOUND: return "Host not found";
    case WSATRY_AGAIN: return "Non authoritative - host not found";
    case WSANO_RECOVERY: return "Non recoverable error";
    case WSANO_DATA: return "Valid name, no data record of requested type";
    default: return nullptr;
  }
}

}  // namespace

std::string SocketErrorText(int32_t code) {
  // Success yields an empty string rather than a text, so callers can test for "no error" by
  // checking for emptiness.
  if (code == WSAOk) return {};
  if (const char* text = ListedText(code)) return text;
  // Unlisted codes still get a text that carries the decimal number. For example, the POSIX marker
  // code 0x20000005 shows as "Other Winsock error (536870917)".
  return "Other Winsock error (" + std::to_string(code) + ")";
}

}  // namespace balvira
