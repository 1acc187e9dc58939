#pragma once
// Shared by the POSIX files of the sockets; not part of the io layer's interface.

#include <cstdint>

namespace balvira {

// The Winsock number of an errno; 0 for 0. An errno without a counterpart is reported as
// 0x20000000 | errno (never 10000 + errno: the BSD and Linux numbers differ).
int32_t SocketCodeFromErrno(int err);

// The Winsock number of a getaddrinfo/getnameinfo result; `err` is errno, read for
// EAI_SYSTEM.
int32_t SocketCodeFromResolver(int eai, int err);

}  // namespace balvira
