#include <cerrno>

#include "io/serial_errors.h"
#include "io/serial_posix.h"

namespace balvira {

int32_t SerialCodeFromErrno(int err, ErrnoWhen when) {
  const bool opening = when == ErrnoWhen::Opening;
  switch (err) {
    case 0: return ErrSerialOk;
    case ENOENT: return ErrFileNotFound;
    // A node without a device behind it cannot be opened; once open, the same errors mean the
    // device went away (a USB adapter pulled, the other end of a pseudo-terminal closed).
    case ENXIO:
    case ENODEV:
    case EIO: return opening ? ErrFileNotFound : ErrInvalidHandle;
    // Opening something that is not a terminal finds no serial port by that name.
    case ENOTTY: return opening ? ErrFileNotFound : ErrInvalidFunction;
    case ENOTDIR: return ErrPathNotFound;
    case EMFILE:
    case ENFILE: return ErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK: return ErrAccessDenied;
    case EBADF: return ErrInvalidHandle;
    case ENOMEM: return ErrNotEnoughMemory;
    case EINVAL: return ErrInvalidParameter;
    default: return ErrCustomerBit | err;
  }
}

bool IsPermissionErrno(int err) { return err == EACCES || err == EPERM; }

}  // namespace balvira
