#pragma once
// A blocking serial port: opens a port by name, applies the line settings, writes byte strings
// and reads them with millisecond time-outs.
//
// Errors: every transfer, wait, queue query and setting sets LastError and LastErrorDesc (0
// and "OK" when it went well; an OS error such as 6 for a device that vanished, 9994 for a
// port that is not open, 9997 for a time-out, 9999..10003 for line errors). ExceptCheck, at
// the end of each of them, raises ESerialError with that code when RaiseExcept is true; else
// the caller reads LastError. DeferRaise holds ExceptCheck back while an operation finishes
// its bookkeeping (a line read puts its partial line back into LineBuffer, a close releases
// the port, an RTS-toggled write drops the line); it raises afterwards, with the first error.
// Ownership: the object owns the OS handle (through SerialPortOs) and LineBuffer, the bytes
// received but not yet delivered; the OnStatus callback is the caller's, and the destructor
// closes the port without calling it.
// Threads: one thread at a time, the one that uses the port; nothing here is synchronised.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "io/serial_dcb.h"
#include "io/serial_errors.h"
#include "io/serial_os.h"
#include "io/throttle.h"
#include "util/bytes.h"
#include "util/errors.h"

namespace balvira {

class TBlockSerial;
template <class Port>
class TReceiveCore;
template <class Port>
class TDeferRaise;

enum class THookSerialReason {
  HR_SerialClose,  // value: the device
  HR_Connect,      // value: the device
  HR_CanRead,      // value: empty
  HR_CanWrite,     // value: empty
  HR_ReadCount,    // value: bytes read, decimal
  HR_WriteCount,   // value: bytes written, decimal
  HR_Wait,         // value: throttle pause in ms, decimal
};

using THookSerialStatus =
    std::function<void(TBlockSerial& Sender, THookSerialReason Reason, const std::string& Value)>;

// "Communication error %d: %s"; ErrorMessage is the text of ErrorCode.
class ESerialError : public EDEDeException {
 public:
  ESerialError(int32_t code, const std::string& text);
  const char* ClassName() const override { return "ESerialError"; }

  int32_t ErrorCode;
  std::string ErrorMessage;
};

class TBlockSerial {
 public:
  TBlockSerial();
  // The same object over another platform layer (tests, other systems).
  explicit TBlockSerial(std::unique_ptr<SerialPortOs> os);
  virtual ~TBlockSerial();  // closes the port; never raises, no OnStatus call
  TBlockSerial(const TBlockSerial&) = delete;
  TBlockSerial& operator=(const TBlockSerial&) = delete;

  static std::string GetErrorDesc(int32_t ErrorCode);
  virtual std::string GetVersion() const;

  // Port.
  virtual void Connect(const std::string& comport);
  virtual void CloseSocket();
  // parity: N O E M S (any other letter keeps the port's parity); stop: 0 one, 1 one and a
  // half, 2 two stop bits.
  virtual void Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow);
  virtual void SetCommState();  // writes DCB to the port
  virtual void GetCommState();  // reads the port's settings into DCB
  TSerialDCB& DCB() { return FDCB; }

  // Sending; each returns once the bytes have left (bounded by DeadlockTimeout).
  virtual int SendBuffer(const void* buffer, int length);
  virtual void SendByte(uint8_t data);
  virtual void SendString(const ByteString& data);
  virtual void SendInteger(int32_t Data);        // 4 bytes, least significant first
  virtual void SendBlock(const ByteString& Data);  // SendInteger of the length, then the data
  virtual void SendStreamRaw(std::istream& Stream);
  virtual void SendStream(std::istream& Stream);
  virtual void SendStreamBE(std::istream& Stream);

  // Receiving; LineBuffer is delivered first. Time-outs in ms end in 9997.
  virtual int RecvBuffer(void* buffer, int length);
  virtual int RecvBufferEx(void* buffer, int length, int timeout);
  virtual ByteString RecvBufferStr(int Length, int Timeout);
  virtual ByteString RecvPacket(int Timeout);
  virtual uint8_t RecvByte(int timeout);
  virtual ByteString RecvTerminated(int Timeout, const ByteString& Terminator);
  virtual ByteString Recvstring(int timeout);
  virtual int32_t RecvInteger(int Timeout);
  virtual ByteString RecvBlock(int Timeout);
  virtual void RecvStreamRaw(std::ostream& Stream, int Timeout);
  virtual void RecvStreamSize(std::ostream& Stream, int Timeout, int Size);
  virtual void RecvStream(std::ostream& Stream, int Timeout);
  virtual void RecvStreamBE(std::ostream& Stream, int Timeout);

  // Queues and lines.
  virtual int WaitingData();
  virtual int WaitingDataEx();
  virtual int SendingData();
  virtual void EnableRTSToggle(bool value);
  virtual void Flush();
  virtual void Purge();
  virtual bool CanRead(int Timeout);
  virtual bool CanWrite(int Timeout);
  virtual bool CanReadEx(int Timeout);
  virtual int ModemStatus();
  virtual void SetBreak(int Duration);

  // Modem commands: the response lines, each followed by CR LF.
  virtual ByteString ATCommand(const ByteString& value);
  virtual ByteString ATConnect(const ByteString& value);

  // Error bookkeeping.
  virtual int32_t SerialCheck(int SerialResult);  // -1: the thread's last OS error
  virtual void ExceptCheck();
  virtual void SetSerialError(int32_t ErrNumber);
  virtual void RaiseSerialError(int32_t ErrNumber);

  // Properties.
  int Tag() const { return FTag; }
  void SetTag(int v) { FTag = v; }
  std::intptr_t Handle() const;
  const ByteString& LineBuffer() const { return FBuffer; }
  void SetLineBuffer(const ByteString& v) { FBuffer = v; }
  bool RaiseExcept() const { return FRaiseExcept; }
  void SetRaiseExcept(bool v) { FRaiseExcept = v; }
  const THookSerialStatus& OnStatus() const { return FOnStatus; }
  void SetOnStatus(THookSerialStatus v) { FOnStatus = std::move(v); }
  bool TestDSR() const { return FTestDSR; }
  void SetTestDSR(bool v) { FTestDSR = v; }
  bool TestCTS() const { return FTestCTS; }
  void SetTestCTS(bool v) { FTestCTS = v; }
  int MaxLineLength() const { return FMaxLineLength; }
  void SetMaxLineLength(int v) { FMaxLineLength = v; }
  int DeadlockTimeout() const { return FDeadlockTimeout; }
  void SetDeadlockTimeout(int v) { FDeadlockTimeout = v; }
  bool LinuxLock() const { return FLinuxLock; }
  void SetLinuxLock(bool v) { FLinuxLock = v; }
  bool ConvertLineEnd() const { return FConvertLineEnd; }
  void SetConvertLineEnd(bool v) { FConvertLineEnd = v; }
  int AtTimeout() const { return FAtTimeout; }
  void SetAtTimeout(int v) { FAtTimeout = v; }
  bool InterPacketTimeout() const { return FInterPacketTimeout; }
  void SetInterPacketTimeout(bool v) { FInterPacketTimeout = v; }

  const std::string& Device() const { return FDevice; }
  int32_t LastError() const { return FLastError; }
  const std::string& LastErrorDesc() const { return FLastErrorDesc; }
  bool ATResult() const { return FATResult; }
  bool InstanceActive() const { return FInstanceActive; }
  void SetRTS(bool value) { WriteRTS(value); }
  void SetDTR(bool value) { WriteDTR(value); }
  bool CTS() { return ReadCTS(); }
  bool DSR() { return ReadDSR(); }
  bool Carrier() { return ReadCarrier(); }
  bool Ring() { return ReadRing(); }
  int MaxSendBandwidth() const { return FMaxSendBandwidth; }
  void SetMaxSendBandwidth(int v) { FMaxSendBandwidth = v; }
  int MaxRecvBandwidth() const { return FMaxRecvBandwidth; }
  void SetMaxRecvBandwidth(int v) { FMaxRecvBandwidth = v; }
  void SetMaxBandwidth(int v) { ApplyMaxBandwidth(v); }
  int SizeRecvBuffer() const { return FRecvBuffer; }
  void SetSizeRecvBuffer(int v) { ApplyRecvBufferSize(v); }

 protected:
  virtual void MapCommErrors(uint32_t flags);
  virtual uint16_t LegacyPortAddress();
  virtual bool LegacyTxEmpty();
  virtual void ApplyRecvBufferSize(int value);
  virtual bool ReadDSR();
  virtual void WriteDTR(bool value);
  virtual bool ReadCTS();
  virtual void WriteRTS(bool value);
  virtual bool ReadCarrier();
  virtual bool ReadRing();
  virtual void NotifyStatus(THookSerialReason Reason, const std::string& Value);
  virtual void ParsePortNumber(const std::string& name);
  virtual bool RefuseIfNotReady();  // true when the transfer may not go on
  virtual bool LinesReady();
  virtual void ThrottleBandwidth(int length, int max, TBandwidthThrottle& next);
  virtual void ApplyMaxBandwidth(int value);

 private:
  friend class TReceiveCore<TBlockSerial>;
  friend class TDeferRaise<TBlockSerial>;
  using DeferRaise = TDeferRaise<TBlockSerial>;

  // What the shared receive family needs of this class: its refusal, its codes, its pieces.
  static constexpr int32_t kRecvTimeout = ErrTimeout;
  static constexpr int32_t kRecvLineTooLong = ErrMaxBuffer;
  bool RecvRefused() { return RefuseIfNotReady(); }
  void RecvClearError() { SetSerialError(ErrSerialOk); }
  void RecvFail(int32_t code) { SetSerialError(code); }
  static size_t RecvPiece();

  void SetSerialErrorWithHint(int32_t code, const std::string& hint);
  bool WaitForCommEvent(bool txEmpty, int Timeout);
  void RecordCommErrors(uint32_t flags) { FPendingCommErrors |= flags; }
  void ReportCommErrors();
  ByteString ModemDialog(const ByteString& command, int lineTimeout, bool dialing);
  void SendSizedStream(std::istream& Stream, bool bigEndian);

  std::unique_ptr<SerialPortOs> FOs;  // holds the handle
  THookSerialStatus FOnStatus;
  int FTag = 0;
  std::string FDevice;
  int32_t FLastError = 0;
  std::string FLastErrorDesc = "OK";
  ByteString FBuffer;
  bool FRaiseExcept = false;
  int FRecvBuffer = 4096;
  int FModemWord = 0;
  bool FRTSToggle = false;
  int FDeadlockTimeout = 30000;
  bool FInstanceActive = false;
  bool FTestDSR = false;
  bool FTestCTS = false;
  bool FLastCR = false;
  bool FLastLF = false;
  int FMaxLineLength = 0;
  bool FLinuxLock = true;  // the port is always locked on Linux
  int FMaxSendBandwidth = 0;
  int FMaxRecvBandwidth = 0;
  TBandwidthThrottle FNextSend;
  TBandwidthThrottle FNextRecv;
  bool FConvertLineEnd = false;
  bool FATResult = false;
  int FAtTimeout = 1000;
  bool FInterPacketTimeout = true;
  int FComNr = -1;
  uint16_t FPortAddr = 0;
  TSerialDCB FDCB;
  // Error flags seen by a queue query and not yet reported by a transfer.
  uint32_t FPendingCommErrors = 0;
  int FRaiseDeferred = 0;
};

}  // namespace balvira
