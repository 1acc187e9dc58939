#pragma once
// Shared by the POSIX files of the serial port; not part of the io layer's interface.
// The termios2 calls live in a file of their own: <asm/termbits.h>, which has the arbitrary
// baud rates, cannot be included together with <termios.h>.

#include <cstdint>

#include "io/serial_dcb.h"

namespace balvira {

// Whether the failure happened while opening (a missing or unusable node: "not found") or
// on a port that was open (the device went away: "invalid handle").
enum class ErrnoWhen { Opening, Open };

// The Windows number of an errno (io/serial_errors.h); 0 for 0. EAGAIN and EINTR are not
// failures: callers handle them before asking.
int32_t SerialCodeFromErrno(int err, ErrnoWhen when);

// The port was refused for lack of permission rather than because it is busy.
bool IsPermissionErrno(int err);

// Switches off everything that would translate, echo or swallow bytes, keeping the speed,
// character size and parity. Fails on a file that is not a terminal.
int32_t ForceRawMode(int fd);

// The line settings in the DCB's terms, and back. Settings the line cannot take answer
// ErrInvalidParameter and leave the port as it was.
int32_t ReadTermiosState(int fd, TSerialDCB& dcb);
int32_t WriteTermiosState(int fd, const TSerialDCB& dcb);

// Discards received and/or unsent bytes.
int32_t FlushTty(int fd, bool input, bool output);

}  // namespace balvira
