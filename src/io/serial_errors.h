#pragma once
// The error numbers of the serial port and their texts. The numbers are the Windows ones on
// every platform: callers (the port search, the device log) compare them, so an errno is
// translated where it happens and never stored as it is.

#include <cstdint>
#include <string>

namespace balvira {

inline constexpr int32_t ErrSerialOk = 0;
inline constexpr int32_t ErrInvalidFunction = 1;
inline constexpr int32_t ErrFileNotFound = 2;
inline constexpr int32_t ErrPathNotFound = 3;
inline constexpr int32_t ErrTooManyOpenFiles = 4;
inline constexpr int32_t ErrAccessDenied = 5;
inline constexpr int32_t ErrInvalidHandle = 6;
inline constexpr int32_t ErrNotEnoughMemory = 8;
inline constexpr int32_t ErrInvalidData = 13;
inline constexpr int32_t ErrGenFailure = 31;
inline constexpr int32_t ErrInvalidParameter = 87;

inline constexpr int32_t ErrAlreadyOwned = 9991;
inline constexpr int32_t ErrAlreadyInUse = 9992;
inline constexpr int32_t ErrWrongParameter = 9993;
inline constexpr int32_t ErrPortNotOpen = 9994;
inline constexpr int32_t ErrNoDeviceAnswer = 9995;
inline constexpr int32_t ErrMaxBuffer = 9996;
inline constexpr int32_t ErrTimeout = 9997;
inline constexpr int32_t ErrNotRead = 9998;
inline constexpr int32_t ErrFrame = 9999;
inline constexpr int32_t ErrOverrun = 10000;
inline constexpr int32_t ErrRxOver = 10001;
inline constexpr int32_t ErrRxParity = 10002;
inline constexpr int32_t ErrTxFull = 10003;

// Windows leaves this bit of an error number to applications: an OS failure that has no
// Windows counterpart is reported as this bit with the errno in the low bits.
inline constexpr int32_t ErrCustomerBit = 0x20000000;

// The communication-error flags of a port, as Windows reports them.
inline constexpr uint32_t ceRxOver = 0x0001;
inline constexpr uint32_t ceOverrun = 0x0002;
inline constexpr uint32_t ceRxParity = 0x0004;
inline constexpr uint32_t ceFrame = 0x0008;
inline constexpr uint32_t ceTxFull = 0x0100;

// "OK", the fixed texts of 9991..10003, the English Windows text of an OS error number, the
// system's text for a customer-bit number; "Unknown error (N)" for anything else.
std::string SerialErrorText(int32_t code);

// The code the port reports for a set of communication-error flags; when several are set the
// last of frame, overrun, queue overflow, parity, transmit full wins. 0 for none.
int32_t CommErrorsCode(uint32_t flags);

// Appended to "Access is denied." when the system refused the port for lack of permission,
// which on Linux nearly always means a user outside the dialout group.
inline constexpr const char* PermissionHint =
    " The user must belong to the group dialout (usermod -a -G dialout <user>, then log in again).";

}  // namespace balvira
