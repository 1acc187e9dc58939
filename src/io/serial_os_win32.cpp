// The serial port on Windows: the COM device opened for overlapped I/O, each transfer
// bounded by the port's own time-outs (COMMTIMEOUTS) and by a wait on its event.
#include "io/serial_errors.h"
#include "io/serial_os.h"
#include "util/tick.h"
#include "util/wide_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace balvira {
namespace {

// How often a queue is looked at while waiting for input to arrive or output to leave.
constexpr DWORD kPassoEsperaMs = 2;
// Beyond the port's own time-out, how long an overlapped transfer may take to end.
constexpr DWORD kFolgaMs = 1000;

int32_t Ultimo() { return static_cast<int32_t>(::GetLastError()); }

DWORD Restante(uint64_t prazo) {
  const uint64_t agora = MillisecondTick64();
  return agora >= prazo ? 0 : static_cast<DWORD>(std::min<uint64_t>(prazo - agora, 0x7FFFFFFF));
}

class Evento {
 public:
  Evento() : h_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Evento() {
    if (h_ != nullptr) ::CloseHandle(h_);
  }
  Evento(const Evento&) = delete;
  Evento& operator=(const Evento&) = delete;
  HANDLE h() const { return h_; }

 private:
  HANDLE h_;
};

class Win32SerialPort final : public SerialPortOs {
 public:
  ~Win32SerialPort() override { Close(); }

  int32_t Open(const std::string& path, std::string& /*hint*/) override {
    Close();
    // No sharing: a port another program holds answers ERROR_ACCESS_DENIED.
    HANDLE h = ::CreateFileW(Largo(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Ultimo();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) {  // a file or another device is no serial port
      ::CloseHandle(h);
      return ErrFileNotFound;
    }
    h_ = h;
    timeoutsValidos_ = false;
    return ErrSerialOk;
  }

  void Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

  bool IsOpen() const override { return h_ != INVALID_HANDLE_VALUE; }
  std::intptr_t Handle() const override { return reinterpret_cast<std::intptr_t>(h_); }

  int32_t GetState(TSerialDCB& d) override {
    if (!IsOpen()) return ErrInvalidHandle;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h_, &dcb)) return Ultimo();
    d.DCBlength = sizeof d;
    d.BaudRate = dcb.BaudRate;
    d.Flags = FlagsDe(dcb);
    d.XonLim = dcb.XonLim;
    d.XoffLim = dcb.XoffLim;
    d.ByteSize = dcb.ByteSize;
    d.Parity = dcb.Parity;
    d.StopBits = dcb.StopBits;
    d.XonChar = dcb.XonChar;
    d.XoffChar = dcb.XoffChar;
    return ErrSerialOk;
  }

  int32_t SetState(const TSerialDCB& d) override {
    if (!IsOpen()) return ErrInvalidHandle;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h_, &dcb)) return Ultimo();
    dcb.BaudRate = d.BaudRate;
    dcb.fBinary = TRUE;  // never translate: no EOF character, no error replacement
    dcb.fParity = (d.Flags & dcb_ParityCheck) != 0;
    dcb.fOutxCtsFlow = (d.Flags & dcb_OutxCtsFlow) != 0;
    dcb.fOutxDsrFlow = (d.Flags & dcb_OutxDsrFlow) != 0;
    dcb.fDtrControl = (d.Flags & dcb_DtrControlMask) >> 4;
    dcb.fDsrSensitivity = (d.Flags & dcb_DsrSensivity) != 0;
    dcb.fOutX = (d.Flags & dcb_OutX) != 0;
    dcb.fInX = (d.Flags & dcb_InX) != 0;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = (d.Flags & dcb_RtsControlMask) >> 12;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = d.XonLim;
    dcb.XoffLim = d.XoffLim;
    dcb.ByteSize = d.ByteSize;
    dcb.Parity = d.Parity;
    dcb.StopBits = d.StopBits;
    dcb.XonChar = d.XonChar;
    dcb.XoffChar = d.XoffChar;
    return ::SetCommState(h_, &dcb) ? ErrSerialOk : Ultimo();
  }

  int32_t QueueState(uint32_t& inQueue, uint32_t& outQueue, uint32_t& commErrors) override {
    inQueue = outQueue = commErrors = 0;
    if (!IsOpen()) return ErrInvalidHandle;
    DWORD erros = 0;
    COMSTAT estado{};
    if (!::ClearCommError(h_, &erros, &estado)) return Ultimo();
    inQueue = estado.cbInQue;
    outQueue = estado.cbOutQue;
    commErrors = erros;  // CE_* are the ce* numbers
    return ErrSerialOk;
  }

  int32_t Read(char* buffer, size_t length, uint32_t timeoutMs, size_t& done) override {
    done = 0;
    if (!IsOpen()) return ErrInvalidHandle;
    if (length == 0) return ErrSerialOk;
    COMMTIMEOUTS t = atuais_;
    t.ReadIntervalTimeout = timeoutMs == 0 ? MAXDWORD : 0;  // 0 ms: what is there, at once
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = timeoutMs;
    if (const int32_t code = DefineTempos(t); code != ErrSerialOk) return code;
    DWORD n = 0;
    const int32_t code = Transfere(false, buffer, length, timeoutMs, n);
    done = n;
    if (code != ErrSerialOk) return code;
    return done < length ? ErrTimeout : ErrSerialOk;
  }

  int32_t Write(const char* buffer, size_t length, uint32_t timeoutMs, size_t& done) override {
    done = 0;
    if (!IsOpen()) return ErrInvalidHandle;
    if (length == 0) return ErrSerialOk;
    COMMTIMEOUTS t = atuais_;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = std::max<DWORD>(timeoutMs, 1);  // 0 would mean "no limit"
    if (const int32_t code = DefineTempos(t); code != ErrSerialOk) return code;
    DWORD n = 0;
    const int32_t code = Transfere(true, const_cast<char*>(buffer), length, timeoutMs, n);
    done = n;
    if (code != ErrSerialOk && code != ErrTimeout) return code;
    if (done < length) {
      // The time is up: what did not leave is dropped, as the interface promises.
      ::PurgeComm(h_, PURGE_TXABORT | PURGE_TXCLEAR);
      return ErrTimeout;
    }
    return ErrSerialOk;
  }

  int32_t WaitReadable(uint32_t timeoutMs, bool& ready) override {
    return EsperaFila(timeoutMs, ready, [](const COMSTAT& s) { return s.cbInQue > 0; });
  }

  int32_t WaitSent(uint32_t timeoutMs, bool& empty) override {
    return EsperaFila(timeoutMs, empty, [](const COMSTAT& s) { return s.cbOutQue == 0; });
  }

  // Input only: a write has ended when its call returns, so the output queue holds nothing
  // this program could still want dropped, and an emulated port may still hold bytes the
  // other side has not read.
  int32_t Purge(uint32_t purgeFlags) override {
    if (!IsOpen()) return ErrInvalidHandle;
    DWORD flags = 0;
    if (purgeFlags & purgeRxAbort) flags |= PURGE_RXABORT;
    if (purgeFlags & purgeRxClear) flags |= PURGE_RXCLEAR;
    if (flags == 0) return ErrSerialOk;
    if (!::PurgeComm(h_, flags)) return Ultimo();
    DWORD erros = 0;
    ::ClearCommError(h_, &erros, nullptr);  // errors of discarded bytes concern nobody any more
    return ErrSerialOk;
  }

  int32_t ModemStatus(uint32_t& status) override {
    status = 0;
    if (!IsOpen()) return ErrInvalidHandle;
    DWORD bits = 0;
    if (!::GetCommModemStatus(h_, &bits)) return Ultimo();
    status = bits;  // MS_*_ON are the ms* numbers
    return ErrSerialOk;
  }

  void SetLine(TModemLine line, bool on) override {
    if (!IsOpen()) return;
    const DWORD funcao = line == TModemLine::RTS ? (on ? SETRTS : CLRRTS) : (on ? SETDTR : CLRDTR);
    ::EscapeCommFunction(h_, funcao);
  }

  int32_t SetBreak(bool on) override {
    if (!IsOpen()) return ErrInvalidHandle;
    return (on ? ::SetCommBreak(h_) : ::ClearCommBreak(h_)) ? ErrSerialOk : Ultimo();
  }

 private:
  static uint32_t FlagsDe(const DCB& dcb) {
    uint32_t f = 0;
    if (dcb.fBinary) f |= dcb_Binary;
    if (dcb.fParity) f |= dcb_ParityCheck;
    if (dcb.fOutxCtsFlow) f |= dcb_OutxCtsFlow;
    if (dcb.fOutxDsrFlow) f |= dcb_OutxDsrFlow;
    f |= static_cast<uint32_t>(dcb.fDtrControl) << 4;
    if (dcb.fDsrSensitivity) f |= dcb_DsrSensivity;
    if (dcb.fOutX) f |= dcb_OutX;
    if (dcb.fInX) f |= dcb_InX;
    f |= static_cast<uint32_t>(dcb.fRtsControl) << 12;
    return f;
  }

  int32_t DefineTempos(const COMMTIMEOUTS& t) {
    if (timeoutsValidos_ && std::memcmp(&t, &atuais_, sizeof t) == 0) return ErrSerialOk;
    if (!::SetCommTimeouts(h_, const_cast<COMMTIMEOUTS*>(&t))) return Ultimo();
    atuais_ = t;
    timeoutsValidos_ = true;
    return ErrSerialOk;
  }

  // One overlapped ReadFile or WriteFile that the port's time-outs end; should the driver
  // not end it in time, it is cancelled and counts as a time-out.
  int32_t Transfere(bool escrever, char* buffer, size_t length, uint32_t timeoutMs, DWORD& n) {
    Evento evento;
    if (evento.h() == nullptr) return Ultimo();
    OVERLAPPED ov{};
    ov.hEvent = evento.h();
    const auto tamanho = static_cast<DWORD>(std::min<size_t>(length, 0x7FFFFFFF));
    const BOOL ok = escrever ? ::WriteFile(h_, buffer, tamanho, nullptr, &ov)
                             : ::ReadFile(h_, buffer, tamanho, nullptr, &ov);
    if (!ok && ::GetLastError() != ERROR_IO_PENDING) return Ultimo();
    if (::WaitForSingleObject(evento.h(), timeoutMs + kFolgaMs) != WAIT_OBJECT_0) {
      ::CancelIoEx(h_, &ov);
      ::GetOverlappedResult(h_, &ov, &n, TRUE);
      return ErrTimeout;
    }
    if (::GetOverlappedResult(h_, &ov, &n, FALSE)) return ErrSerialOk;
    const DWORD erro = ::GetLastError();
    return erro == ERROR_SEM_TIMEOUT || erro == ERROR_TIMEOUT ? ErrTimeout : static_cast<int32_t>(erro);
  }

  template <typename Pronto>
  int32_t EsperaFila(uint32_t timeoutMs, bool& pronto, Pronto condicao) {
    pronto = false;
    if (!IsOpen()) return ErrInvalidHandle;
    const uint64_t prazo = MillisecondTick64() + timeoutMs;
    for (;;) {
      DWORD erros = 0;
      COMSTAT estado{};
      if (!::ClearCommError(h_, &erros, &estado)) return Ultimo();
      if (condicao(estado)) {
        pronto = true;
        return ErrSerialOk;
      }
      const DWORD resta = Restante(prazo);
      if (resta == 0) return ErrSerialOk;
      ::Sleep(std::min(resta, kPassoEsperaMs));
    }
  }

  HANDLE h_ = INVALID_HANDLE_VALUE;
  COMMTIMEOUTS atuais_{};  // as last given to the port
  bool timeoutsValidos_ = false;
};

}  // namespace

std::unique_ptr<SerialPortOs> NewSerialPortOs() { return std::make_unique<Win32SerialPort>(); }

// COMn and \\.\COMn are the device \\.\COMn (COM10 and above can only be opened so).
std::optional<std::string> SerialDevicePath(std::string_view name) {
  const auto n = ComPortNumber(name);
  if (!n) return std::nullopt;
  return "\\\\.\\COM" + std::to_string(*n);
}

// Serial ports on Windows are COM devices; a file-system link never names one.
bool IsLinkToTerminal(std::string_view) { return false; }

int32_t LastOsErrorCode() { return Ultimo(); }

}  // namespace balvira
