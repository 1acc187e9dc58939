#pragma once
// The device facade: the one object through which the scale drivers reach a scale. The port
// name decides the device type (DeduzirTipoPorta) and so the back end that every connect,
// send, read and clear goes to. The facade holds the time-outs, the serial parameters (kept
// by the serial back end whatever the type), the chunked-sending settings, the hook callbacks
// and an optional log file in which every call is written with a time stamp.
//
// Errors: always raised, never left in a status: EDEDeException for the facade's and the
// back ends' own refusals, the port object's ESerialError or ESocketError as it is (the back
// ends keep RaiseExcept on, so a read time-out raises too). Each is written to the log before
// it leaves, and UltimoErro keeps the message of the last one a back end raised.
// Ownership: the facade owns one back end per device type, created with it; the active one
// owns its port object (TBlockSerial, TTCPBlockSocket, ...). The hook callbacks and OnStatus
// are the caller's.
// Threads: one thread at a time; every call blocks until its back end returns.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/DEDeDeviceClass.h"
#include "device/DEDeDeviceTypes.h"
#include "device/DEDeSerialParams.h"
#include "io/blockserial.h"
#include "util/bytes.h"
#include "util/errors.h"

namespace balvira {

class TDEDeDeviceSerial;
class TDEDeUSBWinDeviceAPI;

// The hook back end's callbacks ("DLL" ports), which hand every operation to the application.
using TDEDeDeviceHookAtivar = std::function<void(const std::string& APort, const std::string& Params)>;
using TDEDeDeviceHookDesativar = std::function<void(const std::string& APort)>;
using TDEDeDeviceHookEnviaString = std::function<void(const ByteString& cmd)>;
using TDEDeDeviceHookLeString =
    std::function<void(int32_t NumBytes, int32_t ATimeOut, ByteString& Retorno)>;

// The print position of ImprimePos: X the line, Y the column.
struct TDEDePonto {
  int32_t X = 0;
  int32_t Y = 0;
};

class TDEDeDevice {
 public:
  TDEDeDevice();
  ~TDEDeDevice();  // logs "Destroy"; each back end releases its own port
  TDEDeDevice(const TDEDeDevice&) = delete;
  TDEDeDevice& operator=(const TDEDeDevice&) = delete;

  // Serial parameters back to their defaults and the print position to 0, 0.
  void SetDefaultValues();

  // Opening and closing; both do nothing when already in that state.
  void Ativar();
  void Desativar();
  bool Ativo() const { return fsAtivo; }
  void SetAtivo(bool value) { value ? Ativar() : Desativar(); }

  // The port name, stored trimmed (upper-cased when it begins with LPT or COM); setting it
  // sets the device type it deduces. Refused while active unless unchanged.
  const std::string& Porta() const { return fsPorta; }
  void SetPorta(const std::string& value);
  TDEDeDeviceType DeviceType() const { return fsDeviceType; }
  // Refused when the port name does not allow the type (a file and a serial port stand for
  // each other; dtNenhum and dtParallel go with any name), and while active.
  void SetDeviceType(TDEDeDeviceType value);
  // The type a port name selects, without changing anything.
  TDEDeDeviceType DeduzirTipoPorta(const std::string& APorta);

  // Time-outs: the milliseconds are the master value; TimeOut is its view in whole seconds
  // (at least 1), and writing it sets (at least 1) x 1000 ms.
  int32_t TimeOut() const;
  void SetTimeOut(int32_t value);
  int32_t TimeOutMilissegundos() const { return fsTimeOutMilissegundos; }
  void SetTimeOutMilissegundos(int32_t value);

  void EnviaString(const ByteString& AString);
  void EnviaByte(uint8_t AByte);
  // A time-out below 1 means TimeOutMilissegundos. NumBytes of 1 or more reads that many
  // bytes; otherwise a terminator reads up to it (not returned); otherwise the first bytes
  // that arrive. The serial back end raises its time-out error when nothing (enough) came.
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador);
  uint8_t LeByte(int32_t ATimeOutMilissegundos);
  void Limpar();
  int32_t BytesParaLer();
  bool EmLinha(int32_t ATimeOutSegundos);

  // Positioned printing: moves to the line (a form feed first when it lies above) and the
  // column with LF, CR and blanks, then sends the text.
  void ImprimePos(int32_t Linha, int32_t Coluna, const ByteString& AString);
  void Eject();
  TDEDePonto PosImp() const { return fsPosImp; }

  bool IsSerialPort() const { return fsDeviceType == TDEDeDeviceType::dtSerial; }
  bool IsParallelPort() const { return fsDeviceType == TDEDeDeviceType::dtParallel; }
  bool IsTXTFilePort() const { return fsDeviceType == TDEDeDeviceType::dtFile; }
  bool IsDLLPort() const { return fsDeviceType == TDEDeDeviceType::dtHook; }
  bool IsUSBPort() const { return fsDeviceType == TDEDeDeviceType::dtUSB; }
  bool IsTCPPort() const { return fsDeviceType == TDEDeDeviceType::dtTCP; }
  bool IsRawPort() const { return fsDeviceType == TDEDeDeviceType::dtRawPrinter; }

  // Port searches; each appends to the list and never clears it.
  void AcharPortas(std::vector<std::string>& AStringList);
  void AcharPortasSeriais(std::vector<std::string>& AStringList, int32_t UltimaPorta);
  void AcharPortasRAW(std::vector<std::string>& AStringList);
  void AcharPortasUSB(std::vector<std::string>& AStringList);
  void AcharPortasBlueTooth(std::vector<std::string>& AStringList, bool TodasPortas);

  bool PedirPermissoes();
  bool PedirPermissoesBlueTooth();
  // ProtocoloDEDe := 0; for a serial or USB port, the USB device behind it is looked up.
  void DetectarTipoEProtocoloDispositivoUSB(TDEDeUSBHardwareType& TipoHardware, int32_t& ProtocoloDEDe);

  // The serial parameter text, all items or only those off their defaults; logged.
  std::string DeviceToString(bool OnlyException);
  std::string ParamsString();
  void SetParamsString(const std::string& value);

  // Serial parameters, kept by the serial back end.
  int32_t Baud() const;
  void SetBaud(int32_t value);
  int32_t Data() const;
  void SetData(int32_t value);
  TDEDeSerialParity Parity() const;
  void SetParity(TDEDeSerialParity value);
  TDEDeSerialStop Stop() const;
  void SetStop(TDEDeSerialStop value);
  TDEDeHandShake HandShake() const;
  void SetHandShake(TDEDeHandShake value);
  bool SoftFlow() const;
  void SetSoftFlow(bool value);
  bool HardFlow() const;
  void SetHardFlow(bool value);

  // Sending settings. MaxBandwidth is the active back end's (0 where it keeps none);
  // SendBytesCount 0 or less sends the whole string at once; SendBytesInterval is the pause
  // in ms after each chunk.
  int32_t MaxBandwidth() const;
  void SetMaxBandwidth(int32_t value);
  int32_t SendBytesCount() const { return fsSendBytesCount; }
  void SetSendBytesCount(int32_t value) { fsSendBytesCount = value; }
  int32_t SendBytesInterval() const { return fsSendBytesInterval; }
  void SetSendBytesInterval(int32_t value) { fsSendBytesInterval = value; }

  // The name of printer queue jobs; "TDEDeDevice" when none was given.
  const std::string& NomeDocumento();
  void SetNomeDocumento(const std::string& value);
  bool ProcessMessages() const { return fProcessMessages; }
  void SetProcessMessages(bool value) { fProcessMessages = value; }

  const THookSerialStatus& OnStatus() const;
  void SetOnStatus(THookSerialStatus value);
  const TDEDeDeviceHookAtivar& HookAtivar() const { return fsHookAtivar; }
  void SetHookAtivar(TDEDeDeviceHookAtivar value) { fsHookAtivar = std::move(value); }
  const TDEDeDeviceHookDesativar& HookDesativar() const { return fsHookDesativar; }
  void SetHookDesativar(TDEDeDeviceHookDesativar value) { fsHookDesativar = std::move(value); }
  const TDEDeDeviceHookEnviaString& HookEnviaString() const { return fsHookEnviaString; }
  void SetHookEnviaString(TDEDeDeviceHookEnviaString value) { fsHookEnviaString = std::move(value); }
  const TDEDeDeviceHookLeString& HookLeString() const { return fsHookLeString; }
  void SetHookLeString(TDEDeDeviceHookLeString value) { fsHookLeString = std::move(value); }

  // The serial back end's port object and the back end itself.
  TBlockSerial& Serial();
  TDEDeDeviceSerial& DeviceSerial() { return *fsDeviceSerial; }
  // The USB back end's device access object (its searches, its log, its time-out).
  TDEDeUSBWinDeviceAPI& WinUSB();

  // The device log: empty switches it off. Each line is "-- dd/mm hh:nn:ss:zzz " + text,
  // ended by CR LF; with Traduz the control bytes of the text are written by name.
  const std::string& ArqLOG() const { return fsArqLOG; }
  void SetArqLOG(const std::string& value);
  bool TemArqLog() const { return !fsArqLOG.empty(); }
  void GravaLog(const ByteString& AString, bool Traduz = false);
  // Logs a UTF-8 text, written to the file in the system code page.
  void GravaLogTexto(const std::string& texto);
  // Logs "ClassName: message" and raises `e` (pass the object itself, not a base reference).
  template <std::derived_from<EDEDeException> E>
  [[noreturn]] void DoException(const E& e) {
    GravaLogTexto(std::string(e.ClassName()) + ": " + e.what());
    throw e;
  }

  // The message of the last error a back end raised. Each read (LeString, LeByte) starts it
  // empty, so after a read that a driver turned into a status it tells why the read failed.
  const std::string& UltimoErro() const { return fsUltimoErro; }

  // Copies the communication settings of another facade (not its port, time-outs, document
  // name or log file).
  void Assign(const TDEDeDevice& Source);

 private:
  TDEDeDeviceClass& BackEndDoTipo(TDEDeDeviceType tipo) const;
  bool PortaPermiteTipo(TDEDeDeviceType tipo);
  bool NomeDeImpressora(const std::string& APorta);
  void GravaResposta(bool valor);
  // Logs an error a back end raised and keeps its message as UltimoErro.
  friend class TDEDeDeviceClass;
  void AnotaErro(const std::exception& e);

  // Declared in the order they are created (none, serial, TCP, parallel/file, hook, RAW,
  // USB, Bluetooth), so they are freed in the reverse order.
  std::unique_ptr<TDEDeDeviceClass> fsDeviceNenhum;
  std::unique_ptr<TDEDeDeviceSerial> fsDeviceSerial;
  std::unique_ptr<TDEDeDeviceClass> fsDeviceTCP;
  std::unique_ptr<TDEDeDeviceClass> fsDeviceLPT;
  std::unique_ptr<TDEDeDeviceClass> fsDeviceHook;
  std::unique_ptr<TDEDeDeviceClass> fsDeviceRaw;
  std::unique_ptr<TDEDeDeviceClass> fsDeviceWinUSB;
  std::unique_ptr<TDEDeDeviceClass> fsDeviceBlueTooth;
  TDEDeDeviceClass* fsDeviceAtivo = nullptr;  // never null once constructed

  TDEDePonto fsPosImp;
  std::string fsPorta;
  std::string fsNomeDocumento;
  TDEDeDeviceType fsDeviceType = TDEDeDeviceType::dtNenhum;
  int32_t fsTimeOutMilissegundos = 3000;
  bool fsAtivo = false;
  int32_t fsSendBytesCount = 0;
  int32_t fsSendBytesInterval = 0;
  bool fProcessMessages = true;
  std::string fsArqLOG;
  std::string fsUltimoErro;

  // Kept here for the hook back end, which reads them from its owner.
  TDEDeDeviceHookAtivar fsHookAtivar;
  TDEDeDeviceHookDesativar fsHookDesativar;
  TDEDeDeviceHookEnviaString fsHookEnviaString;
  TDEDeDeviceHookLeString fsHookLeString;
};

}  // namespace balvira
