/*
 * Drives a serial port through a SerialPortOs that the object owns, adding error bookkeeping,
 * status callbacks, bandwidth limits, RTS toggling, buffered receiving and modem AT dialogs. Each
 * operation stores its outcome with SetSerialError in FLastError and FLastErrorDesc, then
 * ExceptCheck turns a failure into an ESerialError when FRaiseExcept is set and raising is not
 * deferred. Connect must succeed before any transfer, since SendBuffer, RecvBuffer and RecvPacket
 * refuse a port that is not active. Received bytes may wait in FBuffer, which the Ex variants and
 * RecvPacket read before the port. Line-status flags that the queue queries find are held back and
 * reported by the next transfer.
 */
#include "io/blockserial.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <istream>
#include <iterator>
#include <ostream>
#include <thread>

#include "io/byte_order.h"
#include "io/receive_core.h"
#include "util/decimal.h"
#include "util/tick.h"

namespace balvira {
namespace {

// The piece size for sending streams, also returned by RecvPiece.
constexpr int kStreamPiece = 8192;
// How long CanWrite may wait for the output queue to empty before RTS is dropped in toggle mode.
constexpr int kRtsToggleDrainMs = 255;
const ByteString kCrLf = "\r\n";

// Zero or negative time-outs reach the OS layer as 0.
uint32_t NonNegativeMs(int ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0u; }

// The whole rest of the stream is read, because the size prefix of SendSizedStream must be known
// before any data is sent.
ByteString ReadRest(std::istream& in) {
  return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The message joins code and text for display; ErrorCode and ErrorMessage keep them apart for
// callers.
ESerialError::ESerialError(int32_t code, const std::string& text)
    : EDEDeException("Communication error " + std::to_string(code) + ": " + text),
      ErrorCode(code),
      ErrorMessage(text) {}

TBlockSerial::TBlockSerial() : TBlockSerial(NewSerialPortOs()) {}

TBlockSerial::TBlockSerial(std::unique_ptr<SerialPortOs> os) : FOs(std::move(os)) {}

// The port closes without a status call: whoever installed the callback may already be
// partly destroyed (its members go before the object that owns this port, or after it).
TBlockSerial::~TBlockSerial() {
  // With FRaiseExcept off, the ExceptCheck at the end of CloseSocket cannot throw out of the
  // destructor.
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

size_t TBlockSerial::RecvPiece() { return kStreamPiece; }

// ---- Error bookkeeping ----

void TBlockSerial::SetSerialError(int32_t ErrNumber) {
  // Both fields are overwritten on every call, a success included, so they always describe the
  // latest operation.
  FLastError = ErrNumber;
  FLastErrorDesc = GetErrorDesc(ErrNumber);
}

void TBlockSerial::SetSerialErrorWithHint(int32_t code, const std::string& hint) {
  SetSerialError(code);
  // The hint from the open is appended only to a failure's text.
  if (code != ErrSerialOk) FLastErrorDesc += hint;
}

int32_t TBlockSerial::SerialCheck(int SerialResult) {
  // -1 means failure and takes the OS's last error code; any other result clears the error.
  const int32_t code = SerialResult == -1 ? LastOsErrorCode() : ErrSerialOk;
  SetSerialError(code);
  return code;
}

void TBlockSerial::ExceptCheck() {
  // While FRaiseDeferred is above zero nothing throws; the error stays in FLastError for a later
  // check.
  if (FRaiseDeferred > 0) return;
  if (FRaiseExcept && FLastError != ErrSerialOk) throw ESerialError(FLastError, FLastErrorDesc);
}

void TBlockSerial::RaiseSerialError(int32_t ErrNumber) {
  SetSerialError(ErrNumber);
  ExceptCheck();
}

void TBlockSerial::MapCommErrors(uint32_t flags) {
  // No flag gives ErrSerialOk, which leaves the current error untouched rather than clearing it.
  const int32_t code = CommErrorsCode(flags);
  if (code != ErrSerialOk) SetSerialError(code);
}

// Flags found by WaitingData belong to the bytes it counted; they are reported by the
// transfer that delivers those bytes, not cleared unseen.
void TBlockSerial::ReportCommErrors() {
  uint32_t in = 0, out = 0, flags = 0;
  // The flags read now go through RecordCommErrors, then FPendingCommErrors is taken and zeroed
  // before it is mapped, so one set of pending flags is mapped by one transfer only.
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
    // The XON and XOFF limits are a quarter of the receive buffer, clamped to 16 bits: 4096 gives
    // 1024. A closed port only stores the value, which Config uses later.
    FDCB.XonLim = FDCB.XoffLim = static_cast<uint16_t>(std::clamp(value / 4, 0, 0xFFFF));
    SetCommState();
  }
  FRecvBuffer = value;
}

// Each of these reads asks the port for a fresh modem status.
bool TBlockSerial::ReadDSR() { return (ModemStatus() & msDsrOn) != 0; }
bool TBlockSerial::ReadCTS() { return (ModemStatus() & msCtsOn) != 0; }
bool TBlockSerial::ReadCarrier() { return (ModemStatus() & msRlsdOn) != 0; }
bool TBlockSerial::ReadRing() { return (ModemStatus() & msRingOn) != 0; }
void TBlockSerial::WriteDTR(bool value) { FOs->SetLine(TModemLine::DTR, value); }
void TBlockSerial::WriteRTS(bool value) { FOs->SetLine(TModemLine::RTS, value); }

void TBlockSerial::NotifyStatus(THookSerialReason Reason, const std::string& Value) {
  if (FOnStatus) FOnStatus(*this, Reason, Value);
}

// COM names give a zero-based number, case ignored: COM3 gives 2 and an unreadable number gives
// -1. /dev/ttyS names keep theirs, /dev/ttyS0 gives 0, with -2 when unreadable. Any other name
// stays -1.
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
  // A closed port fails with ErrPortNotOpen, a missing DSR or CTS with ErrNoDeviceAnswer; true
  // tells the caller to return without a transfer. RaiseSerialError may already have thrown.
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
  // A line is checked only when its FTest flag is set; with both off the port is always ready.
  if (FTestDSR && !ReadDSR()) return false;
  if (FTestCTS && !ReadCTS()) return false;
  return true;
}

void TBlockSerial::ThrottleBandwidth(int length, int max, TBandwidthThrottle& next) {
  // A max of zero or less means no limit.
  if (max <= 0) return;
  const uint32_t wait = next.DelayAt(MillisecondTick());
  if (wait > 0) {
    NotifyStatus(THookSerialReason::HR_Wait, std::to_string(wait));
    // The wait DelayAt gives is reported with HR_Wait in milliseconds, then the next slot is
    // scheduled from this length and max.
    DormeMs(wait);
  }
  next.Schedule(MillisecondTick(), length, max);
}

void TBlockSerial::ApplyMaxBandwidth(int value) {
  // One value limits both directions.
  FMaxSendBandwidth = value;
  FMaxRecvBandwidth = value;
}

// ---- Opening and closing ----

void TBlockSerial::Connect(const std::string& comport) {
  if (FOs->IsOpen()) {
    // An open port is left as it is.
    RaiseSerialError(ErrAlreadyInUse);
    return;
  }
  // State left by an earlier session must not leak into this one.
  FBuffer.clear();
  FPendingCommErrors = 0;
  FLastCR = FLastLF = false;
  FDevice = comport;
  ParsePortNumber(comport);

  std::string hint;
  int32_t code = ErrFileNotFound;
  // When SerialDevicePath finds no path, Open is never called and the error stays ErrFileNotFound.
  if (const auto path = SerialDevicePath(comport)) {
    FDevice = *path;
    code = FOs->Open(*path, hint);
  }
  SetSerialErrorWithHint(code, hint);
  // A failed open may throw here, hint included.
  ExceptCheck();

  // Only an opened port is set up: a failed open keeps its own error and stays closed.
  if (FLastError == ErrSerialOk) {
    try {
      FPortAddr = LegacyPortAddress();
      SetSerialError(ErrSerialOk);
      // Lines that are not ready close the port again; ErrNoDeviceAnswer is reported by the
      // ExceptCheck below.
      if (!LinesReady()) {
        SetSerialError(ErrNoDeviceAnswer);
        FOs->Close();
        FComNr = -1;
      } else {
        // Set before the lines and purge, so a throw from them leaves the port open for
        // CloseSocket or the destructor instead of closing it in the catch.
        FInstanceActive = true;
        WriteRTS(true);
        WriteDTR(true);
        // Input that arrived before the open is dropped.
        Purge();
      }
    } catch (...) {
      if (!FInstanceActive) FOs->Close();
      throw;
    }
  }
  ExceptCheck();
  // Reached also after a failed open when exceptions are off, so HR_Connect alone does not prove
  // success.
  NotifyStatus(THookSerialReason::HR_Connect, FDevice);
}

// The port is released whatever fails on the way; the first failure is reported afterwards.
void TBlockSerial::CloseSocket() {
  int32_t firstError = ErrSerialOk;
  if (FOs->IsOpen()) {
    DeferRaise defer(*this);
    Purge();
    // Only Purge's outcome is kept; the line changes and the close do not overwrite it.
    firstError = FLastError;
    WriteRTS(false);
    WriteDTR(false);
    FOs->Close();
  }
  // The state is reset even when no port was open.
  FInstanceActive = false;
  FComNr = -1;
  SetSerialError(firstError);
  // HR_SerialClose is sent even when nothing was open.
  NotifyStatus(THookSerialReason::HR_SerialClose, FDevice);
  ExceptCheck();
}

void TBlockSerial::Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow) {
  FDCB = TSerialDCB{};
  GetCommState();
  // Starting from the port's current state lets an unknown parity letter keep the present one; a
  // failed read stops here.
  if (FLastError != ErrSerialOk) return;
  FDCB.DCBlength = 28;
  FDCB.BaudRate = static_cast<uint32_t>(std::max(baud, 0));
  FDCB.ByteSize = static_cast<uint8_t>(std::clamp(bits, 0, 255));
  // Parity letters are taken in either case.
  switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'N': FDCB.Parity = dcbParityNone; break;
    case 'O': FDCB.Parity = dcbParityOdd; break;
    case 'E': FDCB.Parity = dcbParityEven; break;
    case 'M': FDCB.Parity = dcbParityMark; break;
    case 'S': FDCB.Parity = dcbParitySpace; break;
    default: break;  // the port's current parity stays
  }
  FDCB.StopBits = static_cast<uint8_t>(std::clamp(stop, 0, 255));
  // The ASCII XON and XOFF control codes.
  FDCB.XonChar = 0x11;
  FDCB.XoffChar = 0x13;
  FDCB.XonLim = FDCB.XoffLim = static_cast<uint16_t>(std::clamp(FRecvBuffer / 4, 0, 0xFFFF));

  uint32_t flags = dcb_Binary;
  if (softflow) flags |= dcb_OutX | dcb_InX;
  // Example: Config(9600, 8, 'E', 1, false, true) gives Binary, OutxCtsFlow, RtsControlHandshake,
  // DtrControlEnable and ParityCheck. Without hardflow, RTS is simply enabled; DTR is enabled
  // either way.
  flags |= hardflow ? (dcb_OutxCtsFlow | dcb_RtsControlHandshake) : dcb_RtsControlEnable;
  flags |= dcb_DtrControlEnable;
  if (FDCB.Parity != dcbParityNone) flags |= dcb_ParityCheck;
  FDCB.Flags = flags;
  SetCommState();
}

void TBlockSerial::SetCommState() {
  // Cleared first so a success leaves ErrSerialOk; ExceptCheck may throw on failure.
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
  // A refused port gives 0 bytes.
  if (RefuseIfNotReady()) return 0;
  // A null buffer becomes a zero-length write, not a refusal.
  length = buffer == nullptr ? 0 : std::max(length, 0);
  ThrottleBandwidth(length, FMaxSendBandwidth, FNextSend);
  // Earlier bytes are sent before RTS goes up, so only this write goes out under the raised line.
  if (FRTSToggle) {
    Flush();
    WriteRTS(true);
  }
  SetSerialError(ErrSerialOk);
  size_t done = 0;
  // done counts bytes written even when the write fails or times out.
  const int32_t code =
      FOs->Write(static_cast<const char*>(buffer), static_cast<size_t>(length), NonNegativeMs(FDeadlockTimeout), done);
  SetSerialError(code);
  // A pending line error replaces a successful write's result.
  ReportCommErrors();
  if (FRTSToggle) {
    // The line drops once the transmitter is empty; the write's own outcome is what counts.
    DeferRaise defer(*this);
    const int32_t writeResult = FLastError;
    Flush();
    CanWrite(kRtsToggleDrainMs);
    WriteRTS(false);
    // A drain error survives only when the write itself succeeded.
    if (writeResult != ErrSerialOk) SetSerialError(writeResult);
  }
  ExceptCheck();
  NotifyStatus(THookSerialReason::HR_WriteCount, std::to_string(done));
  return static_cast<int>(done);
}

void TBlockSerial::SendByte(uint8_t data) { SendString(ByteString(1, static_cast<char>(data))); }

// The do-while makes even an empty string one zero-length SendBuffer call; pieces are capped at
// INT_MAX and the loop stops at the first error.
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
  // The count is capped at INT32_MAX while all of Data is still sent.
  SendInteger(static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX)));
  SendString(Data);
}

void TBlockSerial::SendStreamRaw(std::istream& Stream) {
  char piece[kStreamPiece];
  // The final short read still counts: gcount is above zero though read reports failure.
  while (Stream.read(piece, sizeof piece) || Stream.gcount() > 0) {
    SendString(ByteString(piece, static_cast<size_t>(Stream.gcount())));
    if (FLastError != ErrSerialOk) return;
  }
}

void TBlockSerial::SendSizedStream(std::istream& Stream, bool bigEndian) {
  const ByteString data = ReadRest(Stream);
  SendString(Int32Bytes(static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX)), bigEndian));
  // The data goes out in kStreamPiece pieces, stopping at the first error.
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
  // RTS goes low at once so the line rests low between writes.
  if (value) WriteRTS(false);
}

void TBlockSerial::Flush() {
  SetSerialError(ErrSerialOk);
  bool empty = false;
  // Waits up to FDeadlockTimeout for the output queue to empty; a queue still holding bytes
  // becomes ErrTimeout.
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
    // Counts above INT_MAX are capped.
    result = static_cast<int>(std::min<uint32_t>(in, INT_MAX));
  } else {
    SetSerialError(code);
  }
  ExceptCheck();
  return result;
}

int TBlockSerial::WaitingDataEx() {
  // Buffered bytes answer without asking the port.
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
  // On a failed query out is still 0, so 0 is returned.
  return static_cast<int>(std::min<uint32_t>(out, INT_MAX));
}

bool TBlockSerial::WaitForCommEvent(bool txEmpty, int Timeout) {
  SetSerialError(ErrSerialOk);
  if (!txEmpty) {
    // For reads, bytes already queued answer at once; a failing queue query ends the wait with
    // false.
    if (WaitingData() > 0) return true;
    if (FLastError != ErrSerialOk) return false;
  }
  bool happened = false;
  const int32_t code = txEmpty ? FOs->WaitSent(NonNegativeMs(Timeout), happened)
                               : FOs->WaitReadable(NonNegativeMs(Timeout), happened);
  // Errors are recorded but not raised here; callers decide.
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
  // Nothing queued answers at once; otherwise it waits for the transmitter to empty.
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
  // Flags recorded before the purge belong to dropped bytes and are discarded with them.
  FPendingCommErrors = 0;
  ExceptCheck();
}

int TBlockSerial::ModemStatus() {
  SetSerialError(ErrSerialOk);
  uint32_t status = 0;
  const int32_t code = FOs->ModemStatus(status);
  if (code != ErrSerialOk) SetSerialError(code);
  ExceptCheck();
  // On failure status stays 0, which is what FModemWord keeps.
  FModemWord = static_cast<int>(status);
  return FModemWord;
}

void TBlockSerial::SetBreak(int Duration) {
  FOs->SetBreak(true);
  DormeMs(Duration);
  SetSerialError(ErrSerialOk);
  // Only clearing the break is checked, and nothing is raised here.
  const int32_t code = FOs->SetBreak(false);
  if (code != ErrSerialOk) SetSerialError(code);
}

// ---- Reading ----

int TBlockSerial::RecvBuffer(void* buffer, int length) {
  // Same guards and bookkeeping as SendBuffer, in the other direction.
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
    // Buffered bytes are handed over whole, leaving FBuffer empty.
    result.swap(FBuffer);
  } else {
    std::this_thread::yield();
    auto readWaiting = [this, &result](int count) {
      result.resize(static_cast<size_t>(count));
      // The result shrinks to the bytes actually read; a negative count counts as none.
      result.resize(static_cast<size_t>(std::max(RecvBuffer(result.data(), count), 0)));
    };
    // Example: five queued bytes are read at once. An empty queue waits in CanRead; if it signals
    // yet the queue is still empty, or times out without an error, the result is ErrTimeout, while
    // a failed wait keeps its own error.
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
  // Each receive helper below hands this object to TReceiveCore<TBlockSerial>.
  return TReceiveCore<TBlockSerial>::BufferEx(*this, buffer, length, timeout);
}

ByteString TBlockSerial::RecvBufferStr(int Length, int Timeout) {
  return TReceiveCore<TBlockSerial>::BufferStr(*this, Length, Timeout);
}

ByteString TBlockSerial::RecvTerminated(int Timeout, const ByteString& Terminator) {
  return TReceiveCore<TBlockSerial>::Terminated(*this, Timeout, Terminator);
}

ByteString TBlockSerial::Recvstring(int timeout) { return TReceiveCore<TBlockSerial>::Line(*this, timeout); }

uint8_t TBlockSerial::RecvByte(int timeout) { return TReceiveCore<TBlockSerial>::Byte(*this, timeout); }

int32_t TBlockSerial::RecvInteger(int Timeout) { return TReceiveCore<TBlockSerial>::Integer(*this, Timeout, false); }

ByteString TBlockSerial::RecvBlock(int Timeout) { return TReceiveCore<TBlockSerial>::Block(*this, Timeout); }

void TBlockSerial::RecvStreamRaw(std::ostream& Stream, int Timeout) {
  TReceiveCore<TBlockSerial>::StreamRaw(*this, Stream, Timeout);
}

void TBlockSerial::RecvStreamSize(std::ostream& Stream, int Timeout, int Size) {
  TReceiveCore<TBlockSerial>::StreamSize(*this, Stream, Timeout, Size);
}

void TBlockSerial::RecvStream(std::ostream& Stream, int Timeout) {
  TReceiveCore<TBlockSerial>::Stream(*this, Stream, Timeout, false);
}

void TBlockSerial::RecvStreamBE(std::ostream& Stream, int Timeout) {
  TReceiveCore<TBlockSerial>::Stream(*this, Stream, Timeout, true);
}

// ---- Modem commands ----

ByteString TBlockSerial::ModemDialog(const ByteString& command, int lineTimeout, bool dialing) {
  // FATResult stays false unless a success line arrives.
  FATResult = false;
  struct RestoreLineEnd {
    TBlockSerial& owner;
    bool saved;
    ~RestoreLineEnd() { owner.FConvertLineEnd = saved; }
  } restore{*this, FConvertLineEnd};
  FConvertLineEnd = true;

  ByteString result;
  SendString(command + "\r");
  // A failed send gives an empty answer.
  if (FLastError != ErrSerialOk) return result;
  for (;;) {
    const ByteString line = Recvstring(lineTimeout);
    // A receive error or time-out ends the dialog, keeping the lines gathered so far.
    if (FLastError != ErrSerialOk) break;
    if (line != command) result += line + kCrLf;  // the modem's echo is not an answer
    if (dialing) {
      if (line == "NO CARRIER" || line == "ERROR" || line == "BUSY" || line == "NO DIALTONE") break;
      // Any line starting with CONNECT counts, for example CONNECT 9600.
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

// Each answer line may take FAtTimeout.
ByteString TBlockSerial::ATCommand(const ByteString& value) { return ModemDialog(value, FAtTimeout, false); }

ByteString TBlockSerial::ATConnect(const ByteString& value) {
  // Dialing allows 90 times FAtTimeout per line, computed in 64 bits and capped at INT_MAX: 1000
  // gives 90000.
  const int64_t perLine = static_cast<int64_t>(FAtTimeout) * 90;
  return ModemDialog(value, static_cast<int>(std::min<int64_t>(perLine, INT_MAX)), true);
}

}  // namespace balvira
