#include "io/blockserial.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <thread>

#include "io/byte_order.h"
#include "util/decimal.h"
#include "util/lines.h"
#include "util/tick.h"

namespace balvira {
namespace {

constexpr int kStreamPiece = 8192;
constexpr int kRtsToggleDrainMs = 255;
const ByteString kCrLf = "\r\n";

uint32_t NonNegativeMs(int ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0u; }

ByteString ReadRest(std::istream& in) {
  return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ESerialError::ESerialError(int32_t code, const std::string& text)
    : EDEDeException("Communication error " + std::to_string(code) + ": " + text),
      ErrorCode(code),
      ErrorMessage(text) {}

// Holds ExceptCheck back while an operation that must finish its bookkeeping runs (a line
// read puts back what it gathered, a close releases the port); the operation raises after.
class TBlockSerial::DeferRaise {
 public:
  explicit DeferRaise(TBlockSerial& owner) : owner_(owner) { ++owner_.FRaiseDeferred; }
  ~DeferRaise() { --owner_.FRaiseDeferred; }
  DeferRaise(const DeferRaise&) = delete;
  DeferRaise& operator=(const DeferRaise&) = delete;

 private:
  TBlockSerial& owner_;
};

TBlockSerial::TBlockSerial() : TBlockSerial(NewSerialPortOs()) {}

TBlockSerial::TBlockSerial(std::unique_ptr<SerialPortOs> os) : FOs(std::move(os)) {}

// The port closes without a status call: whoever installed the callback may already be
// partly destroyed (its members go before the object that owns this port, or after it).
TBlockSerial::~TBlockSerial() {
  FRaiseExcept = false;
  FOnStatus = nullptr;
  try {
    CloseSocket();
  } catch (...) {
    // Nothing is left to tell about a failure while the object goes away.
  }
}

std::string TBlockSerial::GetErrorDesc(int32_t ErrorCode) { return SerialErrorText(ErrorCode); }

std::string TBlockSerial::GetVersion() const { return "Balvira TBlockSerial 1.0"; }

std::intptr_t TBlockSerial::Handle() const { return FOs->Handle(); }

// ---- Error bookkeeping ----

void TBlockSerial::SetSerialError(int32_t ErrNumber) {
  FLastError = ErrNumber;
  FLastErrorDesc = GetErrorDesc(ErrNumber);
}

void TBlockSerial::SetSerialErrorWithHint(int32_t code, const std::string& hint) {
  SetSerialError(code);
  if (code != ErrSerialOk) FLastErrorDesc += hint;
}

int32_t TBlockSerial::SerialCheck(int SerialResult) {
  const int32_t code = SerialResult == -1 ? LastOsErrorCode() : ErrSerialOk;
  SetSerialError(code);
  return code;
}

void TBlockSerial::ExceptCheck() {
  if (FRaiseDeferred > 0) return;
  if (FRaiseExcept && FLastError != ErrSerialOk) throw ESerialError(FLastError, FLastErrorDesc);
}

void TBlockSerial::RaiseSerialError(int32_t ErrNumber) {
  SetSerialError(ErrNumber);
  ExceptCheck();
}

void TBlockSerial::MapCommErrors(uint32_t flags) {
  const int32_t code = CommErrorsCode(flags);
  if (code != ErrSerialOk) SetSerialError(code);
}

// Flags found by WaitingData belong to the bytes it counted; they are reported by the
// transfer that delivers those bytes, not cleared unseen.
void TBlockSerial::ReportCommErrors() {
  uint32_t in = 0, out = 0, flags = 0;
  if (FOs->QueueState(in, out, flags) == ErrSerialOk) RecordCommErrors(flags);
  const uint32_t pending = FPendingCommErrors;
  FPendingCommErrors = 0;
  if (pending != 0) MapCommErrors(pending);
}

// ---- Small protected operations ----

uint16_t TBlockSerial::LegacyPortAddress() { return 0; }

bool TBlockSerial::LegacyTxEmpty() { return true; }

void TBlockSerial::ApplyRecvBufferSize(int value) {
  if (FOs->IsOpen()) {
    GetCommState();
    FDCB.XonLim = FDCB.XoffLim = static_cast<uint16_t>(std::clamp(value / 4, 0, 0xFFFF));
    SetCommState();
  }
  FRecvBuffer = value;
}

bool TBlockSerial::ReadDSR() { return (ModemStatus() & msDsrOn) != 0; }
bool TBlockSerial::ReadCTS() { return (ModemStatus() & msCtsOn) != 0; }
bool TBlockSerial::ReadCarrier() { return (ModemStatus() & msRlsdOn) != 0; }
bool TBlockSerial::ReadRing() { return (ModemStatus() & msRingOn) != 0; }
void TBlockSerial::WriteDTR(bool value) { FOs->SetLine(TModemLine::DTR, value); }
void TBlockSerial::WriteRTS(bool value) { FOs->SetLine(TModemLine::RTS, value); }

void TBlockSerial::NotifyStatus(THookSerialReason Reason, const std::string& Value) {
  if (FOnStatus) FOnStatus(*this, Reason, Value);
}

void TBlockSerial::ParsePortNumber(const std::string& name) {
  FComNr = -1;
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper.rfind("COM", 0) == 0) {
    const int64_t n = LeInteiro(std::string_view(name).substr(3)).value_or(0);
    FComNr = static_cast<int>(std::max<int64_t>(n - 1, INT_MIN));
  } else if (upper.rfind("/DEV/TTYS", 0) == 0) {
    FComNr = LeInteiro(std::string_view(name).substr(9)).value_or(-2);
  }
}

bool TBlockSerial::RefuseIfNotReady() {
  if (!FInstanceActive || !FOs->IsOpen()) {
    RaiseSerialError(ErrPortNotOpen);
    return true;
  }
  if (!LinesReady()) {
    RaiseSerialError(ErrNoDeviceAnswer);
    return true;
  }
  return false;
}

bool TBlockSerial::LinesReady() {
  if (FTestDSR && !ReadDSR()) return false;
  if (FTestCTS && !ReadCTS()) return false;
  return true;
}

void TBlockSerial::ThrottleBandwidth(int length, int max, TBandwidthThrottle& next) {
  if (max <= 0) return;
  const uint32_t wait = next.DelayAt(MillisecondTick());
  if (wait > 0) {
    NotifyStatus(THookSerialReason::HR_Wait, std::to_string(wait));
    DormeMs(wait);
  }
  next.Schedule(MillisecondTick(), length, max);
}

void TBlockSerial::ApplyMaxBandwidth(int value) {
  FMaxSendBandwidth = value;
  FMaxRecvBandwidth = value;
}

// ---- Opening and closing ----

void TBlockSerial::Connect(const std::string& comport) {
  if (FOs->IsOpen()) {
    RaiseSerialError(ErrAlreadyInUse);
    return;
  }
  FBuffer.clear();
  FPendingCommErrors = 0;
  FLastCR = FLastLF = false;
  FDevice = comport;
  ParsePortNumber(comport);

  std::string hint;
  int32_t code = ErrFileNotFound;
  if (const auto path = SerialDevicePath(comport)) {
    FDevice = *path;
    code = FOs->Open(*path, hint);
  }
  SetSerialErrorWithHint(code, hint);
  ExceptCheck();

  // Only an opened port is set up: a failed open keeps its own error and stays closed.
  if (FLastError == ErrSerialOk) {
    try {
      FPortAddr = LegacyPortAddress();
      SetSerialError(ErrSerialOk);
      if (!LinesReady()) {
        SetSerialError(ErrNoDeviceAnswer);
        FOs->Close();
        FComNr = -1;
      } else {
        FInstanceActive = true;
        WriteRTS(true);
        WriteDTR(true);
        Purge();
      }
    } catch (...) {
      if (!FInstanceActive) FOs->Close();
      throw;
    }
  }
  ExceptCheck();
  NotifyStatus(THookSerialReason::HR_Connect, FDevice);
}

// The port is released whatever fails on the way; the first failure is reported afterwards.
void TBlockSerial::CloseSocket() {
  int32_t firstError = ErrSerialOk;
  if (FOs->IsOpen()) {
    DeferRaise defer(*this);
    Purge();
    firstError = FLastError;
    WriteRTS(false);
    WriteDTR(false);
    FOs->Close();
  }
  FInstanceActive = false;
  FComNr = -1;
  SetSerialError(firstError);
  NotifyStatus(THookSerialReason::HR_SerialClose, FDevice);
  ExceptCheck();
}

void TBlockSerial::Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow) {
  FDCB = TSerialDCB{};
  GetCommState();
  if (FLastError != ErrSerialOk) return;
  FDCB.DCBlength = 28;
  FDCB.BaudRate = static_cast<uint32_t>(std::max(baud, 0));
  FDCB.ByteSize = static_cast<uint8_t>(std::clamp(bits, 0, 255));
  switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'N': FDCB.Parity = dcbParityNone; break;
    case 'O': FDCB.Parity = dcbParityOdd; break;
    case 'E': FDCB.Parity = dcbParityEven; break;
    case 'M': FDCB.Parity = dcbParityMark; break;
    case 'S': FDCB.Parity = dcbParitySpace; break;
    default: break;  // the port's current parity stays
  }
  FDCB.StopBits = static_cast<uint8_t>(std::clamp(stop, 0, 255));
  FDCB.XonChar = 0x11;
  FDCB.XoffChar = 0x13;
  FDCB.XonLim = FDCB.XoffLim = static_cast<uint16_t>(std::clamp(FRecvBuffer / 4, 0, 0xFFFF));

  uint32_t flags = dcb_Binary;
  if (softflow) flags |= dcb_OutX | dcb_InX;
  flags |= hardflow ? (dcb_OutxCtsFlow | dcb_RtsControlHandshake) : dcb_RtsControlEnable;
  flags |= dcb_DtrControlEnable;
  if (FDCB.Parity != dcbParityNone) flags |= dcb_ParityCheck;
  FDCB.Flags = flags;
  SetCommState();
}

void TBlockSerial::SetCommState() {
  SetSerialError(ErrSerialOk);
  const int32_t code = FOs->SetState(FDCB);
  if (code != ErrSerialOk) SetSerialError(code);
  ExceptCheck();
}

void TBlockSerial::GetCommState() {
  SetSerialError(ErrSerialOk);
  const int32_t code = FOs->GetState(FDCB);
  if (code != ErrSerialOk) SetSerialError(code);
  ExceptCheck();
}

// ---- Writing ----

int TBlockSerial::SendBuffer(const void* buffer, int length) {
  if (RefuseIfNotReady()) return 0;
  length = buffer == nullptr ? 0 : std::max(length, 0);
  ThrottleBandwidth(length, FMaxSendBandwidth, FNextSend);
  if (FRTSToggle) {
    Flush();
    WriteRTS(true);
  }
  SetSerialError(ErrSerialOk);
  size_t done = 0;
  const int32_t code =
      FOs->Write(static_cast<const char*>(buffer), static_cast<size_t>(length), NonNegativeMs(FDeadlockTimeout), done);
  SetSerialError(code);
  ReportCommErrors();
  if (FRTSToggle) {
    // The line drops once the transmitter is empty; the write's own outcome is what counts.
    DeferRaise defer(*this);
    const int32_t writeResult = FLastError;
    Flush();
    CanWrite(kRtsToggleDrainMs);
    WriteRTS(false);
    if (writeResult != ErrSerialOk) SetSerialError(writeResult);
  }
  ExceptCheck();
  NotifyStatus(THookSerialReason::HR_WriteCount, std::to_string(done));
  return static_cast<int>(done);
}

void TBlockSerial::SendByte(uint8_t data) { SendString(ByteString(1, static_cast<char>(data))); }

void TBlockSerial::SendString(const ByteString& data) {
  size_t from = 0;
  do {
    const size_t piece = std::min<size_t>(data.size() - from, INT_MAX);
    SendBuffer(data.data() + from, static_cast<int>(piece));
    from += piece;
  } while (from < data.size() && FLastError == ErrSerialOk);
}

void TBlockSerial::SendInteger(int32_t Data) { SendString(Int32Bytes(Data, false)); }

void TBlockSerial::SendBlock(const ByteString& Data) {
  SendInteger(static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX)));
  SendString(Data);
}

void TBlockSerial::SendStreamRaw(std::istream& Stream) {
  char piece[kStreamPiece];
  while (Stream.read(piece, sizeof piece) || Stream.gcount() > 0) {
    SendString(ByteString(piece, static_cast<size_t>(Stream.gcount())));
    if (FLastError != ErrSerialOk) return;
  }
}

void TBlockSerial::SendSizedStream(std::istream& Stream, bool bigEndian) {
  const ByteString data = ReadRest(Stream);
  SendString(Int32Bytes(static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX)), bigEndian));
  for (size_t from = 0; from < data.size() && FLastError == ErrSerialOk; from += kStreamPiece)
    SendString(data.substr(from, kStreamPiece));
}

void TBlockSerial::SendStream(std::istream& Stream) { SendSizedStream(Stream, false); }

void TBlockSerial::SendStreamBE(std::istream& Stream) { SendSizedStream(Stream, true); }

void TBlockSerial::EnableRTSToggle(bool value) {
  // The Linux drivers have no RTS toggling of their own: the object raises RTS around every
  // write and drops it once the transmitter is empty.
  SetSerialError(ErrSerialOk);
  FRTSToggle = value;
  if (value) WriteRTS(false);
}

void TBlockSerial::Flush() {
  SetSerialError(ErrSerialOk);
  bool empty = false;
  const int32_t code = FOs->WaitSent(NonNegativeMs(FDeadlockTimeout), empty);
  if (code != ErrSerialOk)
    SetSerialError(code);
  else if (!empty)
    SetSerialError(ErrTimeout);
  ExceptCheck();
}

// ---- Queues and waits ----

int TBlockSerial::WaitingData() {
  uint32_t in = 0, out = 0, flags = 0;
  const int32_t code = FOs->QueueState(in, out, flags);
  int result = 0;
  if (code == ErrSerialOk) {
    RecordCommErrors(flags);
    SetSerialError(ErrSerialOk);
    result = static_cast<int>(std::min<uint32_t>(in, INT_MAX));
  } else {
    SetSerialError(code);
  }
  ExceptCheck();
  return result;
}

int TBlockSerial::WaitingDataEx() {
  if (!FBuffer.empty()) return static_cast<int>(std::min<size_t>(FBuffer.size(), INT_MAX));
  return WaitingData();
}

int TBlockSerial::SendingData() {
  SetSerialError(ErrSerialOk);
  uint32_t in = 0, out = 0, flags = 0;
  const int32_t code = FOs->QueueState(in, out, flags);
  if (code == ErrSerialOk)
    RecordCommErrors(flags);
  else
    SetSerialError(code);
  ExceptCheck();
  return static_cast<int>(std::min<uint32_t>(out, INT_MAX));
}

bool TBlockSerial::WaitForCommEvent(bool txEmpty, int Timeout) {
  SetSerialError(ErrSerialOk);
  if (!txEmpty) {
    if (WaitingData() > 0) return true;
    if (FLastError != ErrSerialOk) return false;
  }
  bool happened = false;
  const int32_t code = txEmpty ? FOs->WaitSent(NonNegativeMs(Timeout), happened)
                               : FOs->WaitReadable(NonNegativeMs(Timeout), happened);
  if (code != ErrSerialOk) SetSerialError(code);
  return happened;
}

bool TBlockSerial::CanRead(int Timeout) {
  bool result = WaitingData() > 0;
  if (!result && FLastError == ErrSerialOk) {
    result = WaitForCommEvent(false, Timeout);
    // Some virtual ports signal nothing: one more look at the queue. Not after a failed
    // wait, whose error must survive.
    if (!result && FLastError == ErrSerialOk) result = WaitingData() > 0;
  }
  if (result) NotifyStatus(THookSerialReason::HR_CanRead, "");
  return result;
}

bool TBlockSerial::CanWrite(int Timeout) {
  const int queued = SendingData();
  bool result = queued == 0 && FLastError == ErrSerialOk;
  if (!result && FLastError == ErrSerialOk) result = WaitForCommEvent(true, Timeout);
  if (result) NotifyStatus(THookSerialReason::HR_CanWrite, "");
  return result;
}

bool TBlockSerial::CanReadEx(int Timeout) {
  if (!FBuffer.empty()) return true;
  return CanRead(Timeout);
}

void TBlockSerial::Purge() {
  SetSerialError(ErrSerialOk);
  // Input only: bytes already written may still be on their way (a pty peer that has not read
  // them yet), and a request must never be lost to a clear.
  const int32_t code = FOs->Purge(purgeRxAbort | purgeRxClear);
  if (code != ErrSerialOk) SetSerialError(code);
  FBuffer.clear();
  FPendingCommErrors = 0;
  ExceptCheck();
}

int TBlockSerial::ModemStatus() {
  SetSerialError(ErrSerialOk);
  uint32_t status = 0;
  const int32_t code = FOs->ModemStatus(status);
  if (code != ErrSerialOk) SetSerialError(code);
  ExceptCheck();
  FModemWord = static_cast<int>(status);
  return FModemWord;
}

void TBlockSerial::SetBreak(int Duration) {
  FOs->SetBreak(true);
  DormeMs(Duration);
  SetSerialError(ErrSerialOk);
  const int32_t code = FOs->SetBreak(false);
  if (code != ErrSerialOk) SetSerialError(code);
}

// ---- Reading ----

int TBlockSerial::RecvBuffer(void* buffer, int length) {
  if (RefuseIfNotReady()) return 0;
  length = buffer == nullptr ? 0 : std::max(length, 0);
  ThrottleBandwidth(length, FMaxRecvBandwidth, FNextRecv);
  SetSerialError(ErrSerialOk);
  size_t done = 0;
  const int32_t code =
      FOs->Read(static_cast<char*>(buffer), static_cast<size_t>(length), NonNegativeMs(FDeadlockTimeout), done);
  SetSerialError(code);
  ReportCommErrors();
  ExceptCheck();
  NotifyStatus(THookSerialReason::HR_ReadCount, std::to_string(done));
  return static_cast<int>(done);
}

// Everything that had arrived when the first byte was noticed; the time-out bounds only the
// wait for that first byte. A failure of the port (a vanished device) is reported as itself,
// never turned into a time-out.
ByteString TBlockSerial::RecvPacket(int Timeout) {
  ByteString result;
  if (RefuseIfNotReady()) return result;
  SetSerialError(ErrSerialOk);
  if (!FBuffer.empty()) {
    result.swap(FBuffer);
  } else {
    std::this_thread::yield();
    auto readWaiting = [this, &result](int count) {
      result.resize(static_cast<size_t>(count));
      result.resize(static_cast<size_t>(std::max(RecvBuffer(result.data(), count), 0)));
    };
    int waiting = WaitingData();
    if (FLastError == ErrSerialOk) {
      if (waiting > 0) {
        readWaiting(waiting);
      } else if (CanRead(Timeout)) {
        waiting = WaitingData();
        if (FLastError == ErrSerialOk) {
          if (waiting > 0)
            readWaiting(waiting);
          else
            SetSerialError(ErrTimeout);
        }
      } else if (FLastError == ErrSerialOk) {
        SetSerialError(ErrTimeout);
      }
    }
  }
  ExceptCheck();
  return result;
}

int TBlockSerial::RecvBufferEx(void* buffer, int length, int timeout) {
  if (RefuseIfNotReady()) return 0;
  SetSerialError(ErrSerialOk);
  if (buffer == nullptr || length <= 0) return 0;
  auto* out = static_cast<char*>(buffer);
  int copied = 0;
  ByteString s;
  for (;;) {
    const uint32_t start = MillisecondTick();
    s = RecvPacket(timeout);
    const int take = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(length - copied)));
    std::memcpy(out + copied, s.data(), static_cast<size_t>(take));
    copied += take;
    s.erase(0, static_cast<size_t>(take));
    if (FLastError != ErrSerialOk || copied >= length) break;
    if (!FInterPacketTimeout) {
      timeout = RemainingAfter(timeout, start);
      if (timeout <= 0) {
        SetSerialError(ErrTimeout);
        break;
      }
    }
  }
  FBuffer = s;
  ExceptCheck();  // the overall time-out too, not only the errors RecvPacket raised itself
  return copied;
}

ByteString TBlockSerial::RecvBufferStr(int Length, int Timeout) {
  if (RefuseIfNotReady()) return {};
  SetSerialError(ErrSerialOk);
  if (Length < 1) return {};
  ByteString result(static_cast<size_t>(Length), '\0');
  const int count = RecvBufferEx(result.data(), Length, Timeout);
  if (FLastError != ErrSerialOk) return {};
  result.resize(static_cast<size_t>(std::max(count, 0)));
  return result;
}

ByteString TBlockSerial::TakeLine(ByteString& s, size_t found, size_t endLength) {
  ByteString line = s.substr(0, found - 1);
  s.erase(0, std::min(s.size(), found - 1 + endLength));
  return line;
}

// A line split over several packets is assembled; what follows the terminator, or the partial
// line when the read ends without one, stays in LineBuffer for the next read, also when the
// read ends in an exception.
ByteString TBlockSerial::RecvTerminated(int Timeout, const ByteString& Terminator) {
  if (RefuseIfNotReady()) return {};
  SetSerialError(ErrSerialOk);
  if (Terminator.empty()) return {};
  const bool mode = FConvertLineEnd && Terminator == kCrLf;
  ByteString s;
  std::ptrdiff_t found = 0;
  size_t endLength = Terminator.size();
  size_t scanned = 0;  // bytes of s already searched without finding a line end
  {
    DeferRaise defer(*this);
    for (;;) {
      const uint32_t start = MillisecondTick();
      s += RecvPacket(Timeout);
      if (FLastError != ErrSerialOk) break;
      found = 0;
      if (!s.empty()) {
        if (mode) {
          if (FLastCR && s[0] == LF) s.erase(0, 1);
          if (FLastLF && !s.empty() && s[0] == CR) s.erase(0, 1);
          FLastCR = FLastLF = false;
          scanned = std::min(scanned, s.size());
          ByteString ending;
          const std::ptrdiff_t at = FindLineEnd(std::string_view(s).substr(scanned), ending);
          if (at > 0) {
            found = at + static_cast<std::ptrdiff_t>(scanned);
            endLength = ending.size();
            FLastCR = ending == "\r";
            FLastLF = ending == "\n";
          } else {
            found = -1;
            // No CR or LF anywhere in s: the next round looks only at what it adds.
            scanned = s.size();
          }
        } else {
          const size_t from = scanned >= Terminator.size() ? scanned - (Terminator.size() - 1) : 0;
          const size_t p = s.find(Terminator, from);
          if (p != ByteString::npos) found = static_cast<std::ptrdiff_t>(p) + 1;
          scanned = s.size();
        }
      }
      // The bound is on one line: bytes after a complete line belong to the next one.
      const size_t lineLength = found > 0 ? static_cast<size_t>(found - 1) : s.size();
      if (FMaxLineLength > 0 && lineLength > static_cast<size_t>(FMaxLineLength)) {
        SetSerialError(ErrMaxBuffer);
        break;
      }
      if (found > 0) break;
      if (!FInterPacketTimeout) {
        Timeout = RemainingAfter(Timeout, start);
        if (Timeout <= 0) {
          SetSerialError(ErrTimeout);
          break;
        }
      }
    }
  }
  ByteString result;
  if (found > 0) result = TakeLine(s, static_cast<size_t>(found), endLength);
  FBuffer = s;
  ExceptCheck();
  return result;
}

ByteString TBlockSerial::Recvstring(int timeout) {
  ByteString line = RecvTerminated(timeout, kCrLf);
  return FLastError == ErrSerialOk ? line : ByteString();
}

uint8_t TBlockSerial::RecvByte(int timeout) {
  if (RefuseIfNotReady()) return 0;
  SetSerialError(ErrSerialOk);
  uint8_t result = 0;
  if (FBuffer.empty()) FBuffer = RecvPacket(timeout);
  if (FLastError == ErrSerialOk && !FBuffer.empty()) {
    result = static_cast<uint8_t>(FBuffer[0]);
    FBuffer.erase(0, 1);
  }
  ExceptCheck();
  return result;
}

int32_t TBlockSerial::RecvIntegerOrdered(int Timeout, bool bigEndian) {
  const ByteString b = RecvBufferStr(4, Timeout);
  if (FLastError != ErrSerialOk || b.size() != 4) return 0;
  return BytesInt32(b, bigEndian);
}

int32_t TBlockSerial::RecvInteger(int Timeout) { return RecvIntegerOrdered(Timeout, false); }

// The length comes from the other side: the block grows as its bytes arrive instead of being
// allocated in full on the word of a 4-byte prefix.
ByteString TBlockSerial::RecvBlock(int Timeout) {
  const int32_t length = RecvInteger(Timeout);
  if (FLastError != ErrSerialOk || length < 1) return {};
  ByteString result;
  while (result.size() < static_cast<size_t>(length)) {
    const int piece = static_cast<int>(std::min<size_t>(kStreamPiece, static_cast<size_t>(length) - result.size()));
    const ByteString got = RecvBufferStr(piece, Timeout);
    if (FLastError != ErrSerialOk) return {};
    result += got;
  }
  return result;
}

void TBlockSerial::RecvStreamRaw(std::ostream& Stream, int Timeout) {
  for (;;) {
    const ByteString s = RecvPacket(Timeout);
    if (FLastError != ErrSerialOk) return;
    Stream.write(s.data(), static_cast<std::streamsize>(s.size()));
  }
}

void TBlockSerial::RecvStreamSize(std::ostream& Stream, int Timeout, int Size) {
  int left = std::max(Size, 0);
  while (left > 0) {
    const int piece = std::min(left, kStreamPiece);
    const ByteString s = RecvBufferStr(piece, Timeout);
    if (FLastError != ErrSerialOk) return;
    Stream.write(s.data(), static_cast<std::streamsize>(s.size()));
    left -= piece;
  }
}

void TBlockSerial::RecvStream(std::ostream& Stream, int Timeout) {
  const int32_t size = RecvIntegerOrdered(Timeout, false);
  if (FLastError == ErrSerialOk) RecvStreamSize(Stream, Timeout, size);
}

void TBlockSerial::RecvStreamBE(std::ostream& Stream, int Timeout) {
  const int32_t size = RecvIntegerOrdered(Timeout, true);
  if (FLastError == ErrSerialOk) RecvStreamSize(Stream, Timeout, size);
}

// ---- Modem commands ----

ByteString TBlockSerial::ModemDialog(const ByteString& command, int lineTimeout, bool dialing) {
  FATResult = false;
  struct RestoreLineEnd {
    TBlockSerial& owner;
    bool saved;
    ~RestoreLineEnd() { owner.FConvertLineEnd = saved; }
  } restore{*this, FConvertLineEnd};
  FConvertLineEnd = true;

  ByteString result;
  SendString(command + "\r");
  if (FLastError != ErrSerialOk) return result;
  for (;;) {
    const ByteString line = Recvstring(lineTimeout);
    if (FLastError != ErrSerialOk) break;
    if (line != command) result += line + kCrLf;  // the modem's echo is not an answer
    if (dialing) {
      if (line == "NO CARRIER" || line == "ERROR" || line == "BUSY" || line == "NO DIALTONE") break;
      if (line.starts_with("CONNECT")) {
        FATResult = true;
        break;
      }
    } else {
      if (line == "OK") {
        FATResult = true;
        break;
      }
      if (line == "ERROR") break;
    }
  }
  return result;
}

ByteString TBlockSerial::ATCommand(const ByteString& value) { return ModemDialog(value, FAtTimeout, false); }

ByteString TBlockSerial::ATConnect(const ByteString& value) {
  const int64_t perLine = static_cast<int64_t>(FAtTimeout) * 90;
  return ModemDialog(value, static_cast<int>(std::min<int64_t>(perLine, INT_MAX)), true);
}

}  // namespace balvira
