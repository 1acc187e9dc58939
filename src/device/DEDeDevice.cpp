/*
 * Builds one back end per device type up front and routes every connect, transfer, time-out and
 * search to one of them. SetPorta deduces a type from the name, and SetDeviceType points
 * fsDeviceAtivo at that type's back end. Most calls forward to fsDeviceAtivo after a log line;
 * searches and permission requests go to a fixed back end, some through a dynamic_cast to a search
 * interface. Port and type can change only while fsAtivo is false, so Ativar and Desativar bracket
 * the time a back end holds an open port. ImprimePos keeps a line and column cursor in fsPosImp;
 * its line goes back to 0 only through Eject or SetDefaultValues.
 */
#include "device/DEDeDevice.h"

#include <algorithm>
#include <limits>

#include "device/DEDeDeviceBlueTooth.h"
#include "device/DEDeDeviceHook.h"
#include "device/DEDeDeviceLPT.h"
#include "device/DEDeDevicePapeis.h"
#include "device/DEDeDeviceRaw.h"
#include "device/DEDeDeviceSerial.h"
#include "device/DEDeDeviceTCP.h"
#include "device/DEDeDeviceWinUSB.h"
#include "io/serial_os.h"
#include "util/codepage.h"
#include "util/logfile.h"
#include "util/text.h"

namespace balvira {
namespace {

using enum TDEDeDeviceType;

// The byte Eject sends to start a new page, after which ImprimePos counts lines from 0 again.
constexpr char kFormFeed = 0x0C;

// (the larger of s and 1) x 1000, saturated: a time-out typed in seconds never wraps.
int32_t SegundosEmMs(int32_t segundos) {
  // Widened to 64 bits before multiplying: 0 or a negative value becomes 1000, 5 becomes 5000, and
  // 3,000,000 (3e9 ms) clamps to 2147483647 instead of wrapping.
  const int64_t ms = static_cast<int64_t>(std::max<int32_t>(segundos, 1)) * 1000;
  return static_cast<int32_t>(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

// The names before the printer list: the rules that look at the name alone.
std::optional<TDEDeDeviceType> TipoPeloPrefixo(const std::string& P) {
  // Tried top to bottom and the first hit wins: "lpt1.txt" is a file, not a parallel port, because
  // the .TXT test comes before LPT. The Windows-style prefixes use the upper-cased copy, so they
  // match in any case; the device-node paths compare P itself and are case-sensitive.
  const std::string U = Maiusculas(P);
  // A lone asterisk, compared exactly, selects the raw printer back end.
  if (P == "*") return dtRawPrinter;
  if (U.starts_with("NULL")) return dtNenhum;
  if (U.starts_with("TCP:")) return dtTCP;
  if (U.starts_with("RAW:")) return dtRawPrinter;
  if (U.starts_with("BTH:")) return dtBlueTooth;
  if (U.ends_with(".TXT")) return dtFile;
  if (U.starts_with("FILE:")) return dtFile;
  if (U.starts_with("LPT")) return dtParallel;
  if (U.starts_with("COM")) return dtSerial;
  // Catches names like \\.\COM10, which the COM test above misses because they begin with
  // backslashes.
  if (P.starts_with("\\\\.\\")) return dtSerial;
  if (U.starts_with("DLL")) return dtHook;
  if (U.starts_with("USB")) return dtUSB;
  // Only the first seven characters are compared; substr on a shorter name takes the whole name
  // without throwing.
  if (Minusculas(P.substr(0, 7)) == "\\\\?\\usb") return dtUSB;
  // Linux device nodes, before the printer list so that a path never asks the spooler.
  if (P.starts_with("/dev/usb/lp")) return dtUSB;
  if (P.starts_with("/dev/lp") || P.starts_with("/dev/parport")) return dtParallel;
  // Catch-all for any other /dev/ node; it must stay after the usb/lp, lp and parport tests, or
  // those nodes would be taken as serial.
  if (P.starts_with("/dev/")) return dtSerial;
  // nullopt sends DeduzirTipoPorta on to the installed printer names and then to TipoPeloCaminho.
  return std::nullopt;
}

// The names after the printer list. A link to a terminal (a simulated scale's pty, a udev
// name) is a port wherever it lives.
TDEDeDeviceType TipoPeloCaminho(const std::string& P) {
  // Tested before the separator checks, so a path with slashes that links to a terminal is a
  // serial port, not a file.
  if (IsLinkToTerminal(P)) return dtSerial;
  // Any other name with a backslash or slash counts as a file path; a bare word that matched no
  // rule ends as dtNenhum.
  if (P.find('\\') != std::string::npos) return dtFile;
  if (P.find('/') != std::string::npos) return dtFile;
  return dtNenhum;
}

}  // namespace

// fsDeviceAtivo starts on the none back end, so calls made before a port is set still reach an
// object.
TDEDeDevice::TDEDeDevice()
    : fsDeviceNenhum(std::make_unique<TDEDeDeviceClass>(this)),
      fsDeviceSerial(std::make_unique<TDEDeDeviceSerial>(this)),
      fsDeviceTCP(std::make_unique<TDEDeDeviceTCP>(this)),
      fsDeviceLPT(std::make_unique<TDEDeDeviceLPT>(this)),
      fsDeviceHook(std::make_unique<TDEDeDeviceHook>(this)),
      fsDeviceRaw(std::make_unique<TDEDeDeviceRaw>(this)),
      fsDeviceWinUSB(std::make_unique<TDEDeDeviceWinUSB>(this)),
      fsDeviceBlueTooth(std::make_unique<TDEDeDeviceBlueTooth>(this)),
      fsDeviceAtivo(fsDeviceNenhum.get()) {
  // Runs in the body because it needs fsDeviceSerial built; fsArqLOG is still empty here, so its
  // log line is not written.
  SetDefaultValues();
}

TDEDeDevice::~TDEDeDevice() {
  GravaLog("Destroy");
  // The back ends go first, in reverse order of creation, while the fields they may still
  // log through are alive.
  fsDeviceAtivo = nullptr;
  fsDeviceBlueTooth.reset();
  fsDeviceWinUSB.reset();
  fsDeviceRaw.reset();
  fsDeviceHook.reset();
  fsDeviceLPT.reset();
  fsDeviceTCP.reset();
  fsDeviceSerial.reset();
  fsDeviceNenhum.reset();
}

void TDEDeDevice::SetDefaultValues() {
  GravaLog("SetDefaultValues");
  fsDeviceSerial->ValoresPadroes();
  fsPosImp = {};
}

// File and parallel share the LPT back end; dtNenhum and any value not listed get the none back
// end.
TDEDeDeviceClass& TDEDeDevice::BackEndDoTipo(TDEDeDeviceType tipo) const {
  switch (tipo) {
    case dtSerial: return *fsDeviceSerial;
    case dtTCP: return *fsDeviceTCP;
    case dtFile:
    case dtParallel: return *fsDeviceLPT;
    case dtHook: return *fsDeviceHook;
    case dtRawPrinter: return *fsDeviceRaw;
    case dtUSB: return *fsDeviceWinUSB;
    case dtBlueTooth: return *fsDeviceBlueTooth;
    default: return *fsDeviceNenhum;
  }
}

// ---- Port name and type ----------------------------------------------------------------

TDEDeDeviceType TDEDeDevice::DeduzirTipoPorta(const std::string& APorta) {
  GravaLogTexto("DeduzirTipoPorta(" + APorta + ")");
  TDEDeDeviceType tipo = dtNenhum;
  // Three stages in order: name rules, then a case-insensitive match with an installed printer
  // name, then path shape. "COM3" stops at the first stage without asking the printer list.
  if (auto peloPrefixo = TipoPeloPrefixo(APorta))
    tipo = *peloPrefixo;
  else if (NomeDeImpressora(APorta))
    tipo = dtRawPrinter;
  else
    tipo = TipoPeloCaminho(APorta);
  GravaLog("  " + NomeMembro(tipo));
  return tipo;
}

bool TDEDeDevice::NomeDeImpressora(const std::string& APorta) {
  if (APorta.empty()) return false;
  // When the RAW back end lacks the printer-list interface, no name counts as a printer.
  auto* impressoras = dynamic_cast<IDEDeImpressoras*>(fsDeviceRaw.get());
  if (impressoras == nullptr) return false;
  const std::string procurado = Maiusculas(APorta);
  for (const auto& nome : impressoras->ImpressorasInstaladas())
    if (Maiusculas(nome) == procurado) return true;
  return false;
}

void TDEDeDevice::SetPorta(const std::string& value) {
  // An unchanged value returns before the active check, so setting the same port again while
  // active is allowed.
  if (value == fsPorta) return;
  GravaLogTexto("SetPorta(" + value + ")");
  // DoException always throws, so nothing below runs while the device is active.
  if (fsAtivo) DoException(EDEDeException(TextoNativo("Não é possível mudar a Porta com o Dispositivo Ativo")));
  std::string nova = AparaControles(value);
  const std::string maiusculas = Maiusculas(nova);
  // Only LPT and COM names are upper-cased: "com3" is stored as "COM3", while a path or printer
  // name keeps its case.
  if (maiusculas.starts_with("LPT") || maiusculas.starts_with("COM")) nova = maiusculas;
  fsPorta = nova;
  // Setting the port always re-deduces the type and replaces any type chosen earlier;
  // PortaPermiteTipo accepts this type because it comes from the same name.
  SetDeviceType(DeduzirTipoPorta(fsPorta));
}

// Each call re-runs DeduzirTipoPorta and so may query the installed printers. A name deduced as
// file or serial accepts either of the two types.
bool TDEDeDevice::PortaPermiteTipo(TDEDeDeviceType tipo) {
  switch (tipo) {
    case dtNenhum:
    case dtParallel: return true;
    case dtFile:
    case dtSerial: {
      const TDEDeDeviceType daPorta = DeduzirTipoPorta(fsPorta);
      return daPorta == dtFile || daPorta == dtSerial;
    }
    default: return DeduzirTipoPorta(fsPorta) == tipo;
  }
}

void TDEDeDevice::SetDeviceType(TDEDeDeviceType value) {
  if (!MembroValido(value))
    DoException(EDEDeException(TextoNativo("Tipo de dispositivo inválido: " + NomeMembro(value))));
  // Same type returns before the active check, so it is accepted while active.
  if (value == fsDeviceType) return;
  GravaLog("SetDeviceType(" + NomeMembro(value) + ")");
  // The open port belongs to the current back end; switching it away would leave that port
  // open with nothing left to close it.
  if (fsAtivo)
    DoException(EDEDeException(TextoNativo("Não é possível mudar o Tipo de dispositivo com o Dispositivo Ativo")));
  if (!PortaPermiteTipo(value))
    DoException(EDEDeException(TextoNativo("Tipo de dispositivo informado não condiz com o valor da Porta")));
  fsDeviceType = value;
  // Outside construction and destruction, fsDeviceAtivo changes only here, after every check
  // passed, so a refused call leaves type and back end as they were.
  fsDeviceAtivo = &BackEndDoTipo(value);
}

// ---- Activation ------------------------------------------------------------------------

void TDEDeDevice::Ativar() {
  if (fsAtivo) return;
  GravaLogTexto("Ativar - Porta " + NomeMembro(fsDeviceType).substr(2) + ": " + fsPorta);
  // With dtNenhum the port counts as unset unless its name begins with NULL in any case: "null"
  // activates the none back end, while a bare word that deduced to dtNenhum raises.
  const bool semPorta = fsPorta.empty() ||
                        (fsDeviceType == dtNenhum && Maiusculas(fsPorta.substr(0, 4)) != "NULL");
  if (semPorta) DoException(EDEDeException(TextoNativo("Porta não definida")));
  fsDeviceAtivo->Conectar(fsPorta, fsTimeOutMilissegundos);
  // Set only after Conectar returns, so a connect that throws leaves the facade inactive and
  // Ativar can be tried again.
  fsAtivo = true;
}

void TDEDeDevice::Desativar() {
  if (!fsAtivo) return;
  GravaLog("Desativar");
  // Cleared before Desconectar, so the facade counts as inactive even if disconnecting throws.
  fsAtivo = false;
  fsDeviceAtivo->Desconectar(true);
}

// ---- Time-outs ---------------------------------------------------------------------------

int32_t TDEDeDevice::TimeOut() const { return std::max<int32_t>(1, fsTimeOutMilissegundos / 1000); }

void TDEDeDevice::SetTimeOut(int32_t value) {
  // Converted before comparing: after SetTimeOut(0), SetTimeOut(1) finds 1000 ms already set and
  // does nothing.
  const int32_t ms = SegundosEmMs(value);
  if (ms == fsTimeOutMilissegundos) return;
  GravaLog("SetTimeOut(" + std::to_string(value) + ")");
  fsTimeOutMilissegundos = ms;
  fsDeviceAtivo->SetTimeOutMilissegundos(ms);
}

// Taken as is, with no floor of 1000 as in SetTimeOut.
void TDEDeDevice::SetTimeOutMilissegundos(int32_t value) {
  if (value == fsTimeOutMilissegundos) return;
  GravaLog("SetTimeOutMilissegundos(" + std::to_string(value) + ")");
  fsTimeOutMilissegundos = value;
  fsDeviceAtivo->SetTimeOutMilissegundos(value);
}

// ---- Transfers ---------------------------------------------------------------------------

void TDEDeDevice::EnviaString(const ByteString& AString) {
  GravaLog("EnviaString(" + AString + ")", true);
  fsDeviceAtivo->EnviaString(AString);
}

void TDEDeDevice::EnviaByte(uint8_t AByte) {
  GravaLog("EnviaByte(" + std::to_string(AByte) + ")");
  fsDeviceAtivo->EnviaByte(AByte);
}

ByteString TDEDeDevice::LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) {
  fsUltimoErro.clear();
  // LeString(0, 5, "") waits fsTimeOutMilissegundos, 3000 unless changed.
  const int32_t espera = ATimeOutMilissegundos >= 1 ? ATimeOutMilissegundos : fsTimeOutMilissegundos;
  GravaLog("LeString(" + std::to_string(espera) + ", " + std::to_string(NumBytes) + ", " + Terminador + ")", true);
  ByteString lido = fsDeviceAtivo->LeString(espera, NumBytes, Terminador);
  // Reached only when the back end returns, so a read that throws leaves no result line in the
  // log.
  GravaLog("  " + lido, true);
  return lido;
}

uint8_t TDEDeDevice::LeByte(int32_t ATimeOutMilissegundos) {
  fsUltimoErro.clear();
  const int32_t espera = ATimeOutMilissegundos >= 1 ? ATimeOutMilissegundos : fsTimeOutMilissegundos;
  GravaLog("LeByte(" + std::to_string(espera) + ")");
  const uint8_t lido = fsDeviceAtivo->LeByte(espera);
  GravaLog("  " + std::to_string(lido));
  return lido;
}

void TDEDeDevice::Limpar() {
  GravaLog("Limpar");
  fsDeviceAtivo->Limpar();
}

int32_t TDEDeDevice::BytesParaLer() {
  const int32_t n = fsDeviceAtivo->BytesParaLer();
  GravaLog("BytesParaLer: " + std::to_string(n));
  return n;
}

void TDEDeDevice::AnotaErro(const std::exception& e) {
  fsUltimoErro = e.what();
  GravaLogTexto(NomeDaClasse(e) + ": " + fsUltimoErro);
}

void TDEDeDevice::GravaResposta(bool valor) { GravaLog(valor ? "  True" : "  False"); }

bool TDEDeDevice::EmLinha(int32_t ATimeOutSegundos) {
  GravaLog("EmLinha(" + std::to_string(ATimeOutSegundos) + ")");
  // The same floor of one second applies: EmLinha(0) waits 1000 ms.
  const bool pronto = fsDeviceAtivo->EmLinha(SegundosEmMs(ATimeOutSegundos));
  GravaResposta(pronto);
  return pronto;
}

// ---- Positioned printing -----------------------------------------------------------------

void TDEDeDevice::ImprimePos(int32_t Linha, int32_t Coluna, const ByteString& AString) {
  // Empty text or a negative position sends nothing and leaves the position unchanged.
  if (AString.empty() || Linha < 0 || Coluna < 0) return;
  // LF only moves down, so a line above the current one needs a new page. From (5, 10),
  // ImprimePos(2, 3, "AB") sends a form feed, then two LF, CR and three blanks before "AB", ending
  // at (2, 5).
  if (Linha < fsPosImp.X) Eject();
  ByteString prefixo;
  if (fsPosImp.X < Linha) {
    prefixo.append(static_cast<size_t>(Linha - fsPosImp.X), LF);
    fsPosImp.X = Linha;
  }
  if (Coluna < fsPosImp.Y) {
    prefixo += CR;
    fsPosImp.Y = 0;
  }
  if (fsPosImp.Y < Coluna) {
    prefixo.append(static_cast<size_t>(Coluna - fsPosImp.Y), ' ');
    fsPosImp.Y = Coluna;
  }
  EnviaString(prefixo + AString);
  // The column advances by the text's byte length, widened and clamped so it cannot overflow.
  const int64_t coluna = static_cast<int64_t>(fsPosImp.Y) + static_cast<int64_t>(AString.size());
  fsPosImp.Y = static_cast<int32_t>(std::min<int64_t>(coluna, std::numeric_limits<int32_t>::max()));
}

void TDEDeDevice::Eject() {
  EnviaString(ByteString(1, kFormFeed));
  fsPosImp.X = 0;
}

// ---- Port searches -----------------------------------------------------------------------

void TDEDeDevice::AcharPortas(std::vector<std::string>& AStringList) {
  // Each search appends, so the list holds USB ports, then serial ports (64 as UltimaPorta), then
  // RAW printers, then all Bluetooth ports.
  AcharPortasUSB(AStringList);
  AcharPortasSeriais(AStringList, 64);
  AcharPortasRAW(AStringList);
  AcharPortasBlueTooth(AStringList, true);
}

void TDEDeDevice::AcharPortasSeriais(std::vector<std::string>& AStringList, int32_t UltimaPorta) {
  fsDeviceSerial->AcharPortasSeriais(AStringList, UltimaPorta);
}

void TDEDeDevice::AcharPortasRAW(std::vector<std::string>& AStringList) {
  // When the back end lacks the search interface, nothing is added.
  if (auto* impressoras = dynamic_cast<IDEDeImpressoras*>(fsDeviceRaw.get()))
    impressoras->AcharPortasRAW(AStringList);
}

void TDEDeDevice::AcharPortasUSB(std::vector<std::string>& AStringList) {
  if (auto* usb = dynamic_cast<IDEDeBuscaUSB*>(fsDeviceWinUSB.get())) usb->AcharPortasUSB(AStringList);
}

void TDEDeDevice::AcharPortasBlueTooth(std::vector<std::string>& AStringList, bool TodasPortas) {
  if (auto* bt = dynamic_cast<IDEDeBuscaBlueTooth*>(fsDeviceBlueTooth.get()))
    bt->AcharPortasBlueTooth(AStringList, TodasPortas);
}

bool TDEDeDevice::PedirPermissoes() {
  GravaLog("PedirPermissoes");
  const bool permitido = fsDeviceAtivo->PedirPermissoes();
  GravaResposta(permitido);
  return permitido;
}

bool TDEDeDevice::PedirPermissoesBlueTooth() {
  GravaLog("PedirPermissoesBlueTooth");
  // Always the Bluetooth back end, whatever the active type.
  const bool permitido = fsDeviceBlueTooth->PedirPermissoes();
  GravaResposta(permitido);
  return permitido;
}

void TDEDeDevice::DetectarTipoEProtocoloDispositivoUSB(TDEDeUSBHardwareType& TipoHardware, int32_t& ProtocoloDEDe) {
  // Set before any check, so another device type or a back end without the USB interface reports 0
  // and leaves TipoHardware untouched.
  ProtocoloDEDe = 0;
  if (fsDeviceType != dtSerial && fsDeviceType != dtUSB) return;
  if (auto* usb = dynamic_cast<IDEDeBuscaUSB*>(fsDeviceWinUSB.get()))
    usb->DetectarTipoEProtocoloDispositivoUSB(fsPorta, TipoHardware, ProtocoloDEDe);
}

// ---- Parameters --------------------------------------------------------------------------

std::string TDEDeDevice::DeviceToString(bool OnlyException) {
  // Always the serial back end's parameters, whatever the active type.
  std::string texto = fsDeviceSerial->ParametrosSerial(OnlyException);
  GravaLog("  DeviceToString: " + texto);
  return texto;
}

std::string TDEDeDevice::ParamsString() { return fsDeviceSerial->ParamsString(); }
void TDEDeDevice::SetParamsString(const std::string& value) { fsDeviceSerial->SetParamsString(value); }

int32_t TDEDeDevice::Baud() const { return fsDeviceSerial->Baud(); }
void TDEDeDevice::SetBaud(int32_t value) { fsDeviceSerial->SetBaud(value); }
int32_t TDEDeDevice::Data() const { return fsDeviceSerial->Data(); }
void TDEDeDevice::SetData(int32_t value) { fsDeviceSerial->SetData(value); }
TDEDeSerialParity TDEDeDevice::Parity() const { return fsDeviceSerial->Parity(); }
void TDEDeDevice::SetParity(TDEDeSerialParity value) { fsDeviceSerial->SetParity(value); }
TDEDeSerialStop TDEDeDevice::Stop() const { return fsDeviceSerial->Stop(); }
void TDEDeDevice::SetStop(TDEDeSerialStop value) { fsDeviceSerial->SetStop(value); }
TDEDeHandShake TDEDeDevice::HandShake() const { return fsDeviceSerial->HandShake(); }
void TDEDeDevice::SetHandShake(TDEDeHandShake value) { fsDeviceSerial->SetHandShake(value); }
bool TDEDeDevice::SoftFlow() const { return fsDeviceSerial->SoftFlow(); }
void TDEDeDevice::SetSoftFlow(bool value) { fsDeviceSerial->SetSoftFlow(value); }
bool TDEDeDevice::HardFlow() const { return fsDeviceSerial->HardFlow(); }
void TDEDeDevice::SetHardFlow(bool value) { fsDeviceSerial->SetHardFlow(value); }

// Read from the active back end, so the value follows the current device type.
int32_t TDEDeDevice::MaxBandwidth() const { return fsDeviceAtivo->GetMaxSendBandwidth(); }

void TDEDeDevice::SetMaxBandwidth(int32_t value) {
  GravaLog("SetMaxBandwidth(" + std::to_string(value) + ")");
  fsDeviceAtivo->SetMaxSendBandwidth(value);
}

const std::string& TDEDeDevice::NomeDocumento() {
  // Filled on first read, and again whenever it was set empty.
  if (fsNomeDocumento.empty()) fsNomeDocumento = "TDEDeDevice";
  return fsNomeDocumento;
}

void TDEDeDevice::SetNomeDocumento(const std::string& value) {
  GravaLogTexto("SetNomeDocumento(" + value + ")");
  fsNomeDocumento = AparaControles(value);
}

const THookSerialStatus& TDEDeDevice::OnStatus() const { return fsDeviceSerial->OnStatus(); }
void TDEDeDevice::SetOnStatus(THookSerialStatus value) { fsDeviceSerial->SetOnStatus(std::move(value)); }

TBlockSerial& TDEDeDevice::Serial() { return fsDeviceSerial->Serial(); }

// The constructor builds this back end as a TDEDeDeviceWinUSB, so the reference cast holds.
TDEDeUSBWinDeviceAPI& TDEDeDevice::WinUSB() { return dynamic_cast<TDEDeDeviceWinUSB&>(*fsDeviceWinUSB).WinUSB(); }

// ---- Log and errors ----------------------------------------------------------------------

void TDEDeDevice::SetArqLOG(const std::string& value) {
  if (value == fsArqLOG) return;
  fsArqLOG = value;
  // The same file name goes to the USB back end when it offers the search interface.
  if (auto* usb = dynamic_cast<IDEDeBuscaUSB*>(fsDeviceWinUSB.get())) usb->DefineArqLog(value);
}

void TDEDeDevice::GravaLog(const ByteString& AString, bool Traduz) {
  // An empty file name switches logging off before any formatting is done.
  if (fsArqLOG.empty()) return;
  const std::string texto = Traduz ? TraduzNaoImprimiveis(AString) : AString;
  AnexaLinhaLog(fsArqLOG, "-- " + CarimboDeTempo("dd/mm hh:nn:ss:zzz") + " " + texto, false);
}

void TDEDeDevice::GravaLogTexto(const std::string& texto) {
  // Checked before the code-page conversion, so nothing is converted while logging is off.
  if (fsArqLOG.empty()) return;
  GravaLog(TextoParaCp1252Aproximado(texto));
}

void TDEDeDevice::Assign(const TDEDeDevice& Source) {
  // Goes through the setters, so serial values land in the serial back end and MaxBandwidth in
  // this facade's active back end, with its own log line; the chunk settings are copied straight
  // as fields.
  SetBaud(Source.Baud());
  SetData(Source.Data());
  SetParity(Source.Parity());
  SetStop(Source.Stop());
  SetMaxBandwidth(Source.MaxBandwidth());
  fsSendBytesCount = Source.fsSendBytesCount;
  fsSendBytesInterval = Source.fsSendBytesInterval;
  SetHandShake(Source.HandShake());
  SetSoftFlow(Source.SoftFlow());
  SetHardFlow(Source.HardFlow());
  SetProcessMessages(Source.ProcessMessages());
  SetOnStatus(Source.OnStatus());
  SetHookEnviaString(Source.HookEnviaString());
  SetHookLeString(Source.HookLeString());
  SetHookAtivar(Source.HookAtivar());
  SetHookDesativar(Source.HookDesativar());
}

}  // namespace balvira
