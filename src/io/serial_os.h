#pragma once
// What the serial port class needs of the operating system, one open port per object. Every
// operation answers 0 or a Windows error number (io/serial_errors.h), ErrTimeout included, so
// the logic above reads the same on every platform.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/serial_dcb.h"

namespace balvira {

enum class TModemLine { RTS, DTR };

// Purge masks, as Windows numbers them.
inline constexpr uint32_t purgeTxAbort = 0x0001;
inline constexpr uint32_t purgeRxAbort = 0x0002;
inline constexpr uint32_t purgeTxClear = 0x0004;
inline constexpr uint32_t purgeRxClear = 0x0008;

// Modem status bits, as Windows numbers them.
inline constexpr uint32_t msCtsOn = 0x0010;
inline constexpr uint32_t msDsrOn = 0x0020;
inline constexpr uint32_t msRingOn = 0x0040;
inline constexpr uint32_t msRlsdOn = 0x0080;

class SerialPortOs {
 public:
  virtual ~SerialPortOs() = default;

  // Opens `path` for exclusive use. On a refusal for lack of permission `hint` receives a
  // sentence telling the operator what to do.
  virtual int32_t Open(const std::string& path, std::string& hint) = 0;
  // Releases the port whatever its state; never fails.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual std::intptr_t Handle() const = 0;

  virtual int32_t GetState(TSerialDCB& dcb) = 0;
  // Writes the settings; the port never translates bytes, whatever it was before.
  virtual int32_t SetState(const TSerialDCB& dcb) = 0;

  // Bytes in the input and output queues, and the communication-error flags (ce*) raised
  // since the previous call, which this call clears.
  virtual int32_t QueueState(uint32_t& inQueue, uint32_t& outQueue, uint32_t& commErrors) = 0;

  // Reads up to `length` bytes, waiting at most `timeoutMs` for all of them; a time-out
  // answers ErrTimeout with `done` holding what came.
  virtual int32_t Read(char* buffer, size_t length, uint32_t timeoutMs, size_t& done) = 0;
  // Writes the bytes and waits until the port has sent them, both within `timeoutMs`; on a
  // time-out the unsent rest is discarded, the answer is ErrTimeout and `done` counts the
  // bytes that left.
  virtual int32_t Write(const char* buffer, size_t length, uint32_t timeoutMs, size_t& done) = 0;

  // Waits until input is waiting (`ready` true) or the time is up (`ready` false).
  virtual int32_t WaitReadable(uint32_t timeoutMs, bool& ready) = 0;
  // Waits until the output queue is empty.
  virtual int32_t WaitSent(uint32_t timeoutMs, bool& empty) = 0;

  virtual int32_t Purge(uint32_t purgeFlags) = 0;
  virtual int32_t ModemStatus(uint32_t& status) = 0;
  // Raises or drops an output line. Ports without modem lines ignore it.
  virtual void SetLine(TModemLine line, bool on) = 0;
  virtual int32_t SetBreak(bool on) = 0;
};

std::unique_ptr<SerialPortOs> NewSerialPortOs();

// The device a port name opens on this platform, nothing when the name cannot be a serial
// port here (reported as "not found").
std::optional<std::string> SerialDevicePath(std::string_view name);

// Whether `name` is a symbolic link outside /dev/ that resolves to a terminal device (a tty
// or a pty): a link a simulator or a udev rule made for a port is a serial port too.
bool IsLinkToTerminal(std::string_view name);

// n for "COMn" or "\\.\COMn" (letter case ignored, n from 1); nothing for other names.
std::optional<int32_t> ComPortNumber(std::string_view name);

// The calling thread's last OS error as a Windows error number.
int32_t LastOsErrorCode();

}  // namespace balvira
