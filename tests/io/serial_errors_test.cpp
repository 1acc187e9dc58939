/*
 * Checks the error-code layer of the serial and socket library: the fixed texts for its own codes
 * and Windows-style texts for system codes, the single code chosen from a set of queue error
 * flags, and the mapping of errno values to Windows numbers, which depends on whether the port was
 * being opened or was already open. It also checks the text and class name carried by
 * ESerialError, and how a port name becomes a device path. Each table test runs its cases under
 * SCOPED_TRACE, so a failure names the case that broke.
 */
#include "io/serial_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "io/blockserial.h"
#include "io/serial_posix.h"

namespace balvira {
namespace {

// The table covers the library's own block 9991 to 10003, a few Windows system codes, and 10004,
// which is just past the block, has no text and falls back to "Unknown error (n)". The free
// function and the static GetErrorDesc must give the same text for each code.
TEST(SerialErrorText, FixedTextsAndWindowsTexts) {
  const std::pair<int32_t, const char*> casos[] = {
      {0, "OK"},
      {9991, "Port owned by other process"},
      {9992, "Instance already in use"},
      {9993, "Wrong parameter at call"},
      {9994, "Instance not yet connected"},
      {9995, "No device answer detected"},
      {9996, "Maximal buffer length exceeded"},
      {9997, "Timeout during operation"},
      {9998, "Reading of data failed"},
      {9999, "Receive framing error"},
      {10000, "Receive Overrun Error"},
      {10001, "Receive Queue overflow"},
      {10002, "Receive Parity Error"},
      {10003, "Tranceive Queue is full"},
      {1, "Incorrect function."},
      {2, "The system cannot find the file specified."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {13, "The data is invalid."},
      {87, "The parameter is incorrect."},
      {10004, "Unknown error (10004)"},
  };
  for (const auto& [code, text] : casos) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SerialErrorText(code), text);
    EXPECT_EQ(TBlockSerial::GetErrorDesc(code), text);
  }
  // An errno without a Windows counterpart keeps the system's own text.
  EXPECT_EQ(SerialErrorText(ErrCustomerBit | ELOOP), std::strerror(ELOOP));
}

// When several flags are set, the code of the flag checked last wins. The cases fix the order
// frame, overrun, receive overflow, parity, transmit full. For example,
// ceFrame|ceRxParity|ceRxOver gives ErrRxParity, because parity comes after overflow. No flags
// give 0.
TEST(CommErrorsCode, LastMatchingFlagWins) {
  EXPECT_EQ(CommErrorsCode(0), 0);
  EXPECT_EQ(CommErrorsCode(ceFrame), ErrFrame);
  EXPECT_EQ(CommErrorsCode(ceFrame | ceOverrun), ErrOverrun);
  EXPECT_EQ(CommErrorsCode(ceOverrun | ceRxOver), ErrRxOver);
  EXPECT_EQ(CommErrorsCode(ceFrame | ceRxParity | ceRxOver), ErrRxParity);
  EXPECT_EQ(CommErrorsCode(ceTxFull | ceFrame | ceRxParity), ErrTxFull);
}

// Each errno maps to two numbers, one while opening and one once the port is open. ENXIO, ENODEV,
// EIO and ENOTTY read as a missing file (2) while opening, but as 6 or 1 afterwards. An errno with
// no mapping is ORed with ErrCustomerBit, as ELOOP shows, and 0 stays 0.
TEST(SerialCodeFromErrno, WindowsNumbersWhereTheFailureHappens) {
  struct Caso {
    int err;
    int32_t opening, open;
  };
  const Caso casos[] = {
      {0, 0, 0},
      {ENOENT, 2, 2},
      {ENXIO, 2, 6},
      {ENODEV, 2, 6},
      {EIO, 2, 6},  // a node without hardware, or a device that vanished
      {ENOTTY, 2, 1},
      {ENOTDIR, 3, 3},
      {EMFILE, 4, 4},
      {EACCES, 5, 5},
      {EPERM, 5, 5},
      {EBUSY, 5, 5},
      {EWOULDBLOCK, 5, 5},
      {EBADF, 6, 6},
      {ENOMEM, 8, 8},
      {EINVAL, 87, 87},
      {ELOOP, ErrCustomerBit | ELOOP, ErrCustomerBit | ELOOP},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(SerialCodeFromErrno(c.err, ErrnoWhen::Opening), c.opening);
    EXPECT_EQ(SerialCodeFromErrno(c.err, ErrnoWhen::Open), c.open);
  }
  // EWOULDBLOCK maps to 5 like EACCES and EPERM, yet IsPermissionErrno keeps it apart from them.
  EXPECT_TRUE(IsPermissionErrno(EACCES));
  EXPECT_TRUE(IsPermissionErrno(EPERM));
  EXPECT_FALSE(IsPermissionErrno(EWOULDBLOCK));  // busy, not forbidden
}

// what() is built as "Communication error <code>: <text>", and ClassName still reports the derived
// name when read through an EDEDeException reference.
TEST(ESerialError, CarriesCodeTextAndClassName) {
  const ESerialError e(9997, "Timeout during operation");
  EXPECT_STREQ(e.what(), "Communication error 9997: Timeout during operation");
  EXPECT_EQ(e.ErrorCode, 9997);
  EXPECT_EQ(e.ErrorMessage, "Timeout during operation");
  EXPECT_STREQ(e.ClassName(), "ESerialError");
  const EDEDeException& base = e;
  EXPECT_STREQ(base.ClassName(), "ESerialError");
}

TEST(SerialDevicePath, ComNamesAreUartsAndOnlyDevicePathsOpenAsGiven) {
  const std::pair<const char*, std::optional<std::string>> casos[] = {
      {"COM1", "/dev/ttyS0"},
      {"com3", "/dev/ttyS2"},
      {"\\\\.\\COM12", "/dev/ttyS11"},
      {"\\\\.\\com2", "/dev/ttyS1"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/pts/7", "/dev/pts/7"},
      {"COM0", std::nullopt},
      {"COMX", std::nullopt},
      {"COM", std::nullopt},
      {"COM-1", std::nullopt},
      {"COM3:", std::nullopt},
      {"\\\\.\\COM0", std::nullopt},
      {"ttyS0", std::nullopt},  // relative: never a file of the working directory
      {"dev/ttyS0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, path] : casos) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SerialDevicePath(name), path);
  }
}

}  // namespace
}  // namespace balvira
