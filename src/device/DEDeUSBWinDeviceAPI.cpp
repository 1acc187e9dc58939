/*
 * Searches sysfs through ProcuraUSB for the class each known GUID maps to, turns every device
 * found into a record of a device list, then opens one record's interface path and moves bytes
 * through the descriptor with time-outs. Every device read goes through LePacote, and the three
 * receive methods keep whatever arrives beyond their answer in FInternalBuffer, which
 * ReceivePacket hands out first and Purge empties. Connect runs FindUSBPrinters when the list is
 * empty, so a caller may connect by name without searching first. Errors are raised through Falha,
 * and each log line goes to the OnLog handler before the log file.
 */
#include "device/DEDeUSBWinDeviceAPI.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "device/DEDeSerialParams.h"
#include "device/usb_node.h"
#include "util/codepage.h"
#include "util/errors.h"
#include "util/logfile.h"
#include "util/oserror.h"
#include "util/text.h"
#include "util/tick.h"

namespace balvira {
namespace {

// The most bytes one LePacote asks for.
constexpr size_t kTamanhoLeitura = 1024;
// Logged as the "Err" of a read that was not immediate.
constexpr int32_t kErroPendente = 997;  // the read had to wait

[[noreturn]] void Falha(const std::string& texto) { throw EDEDeException(TextoNativo(texto)); }

std::string SemChaves(std::string_view guid) {
  // Braces are removed only as a matching pair; then trimming and upper case make "{a5dc...}" and
  // "A5DC..." compare equal.
  if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}') guid = guid.substr(1, guid.size() - 2);
  return Maiusculas(AparaControles(guid));
}

std::optional<TClasseUSB> ClasseDoGUID(const std::string& AGUID) {
  const std::string g = SemChaves(AGUID);
  // Two GUIDs map to the printer class; JaListado keeps the second search from listing the same
  // node again.
  if (g == SemChaves(kGUIDImpressoraUSB) || g == SemChaves(kGUIDClasseImpressoras)) return TClasseUSB::Impressoras;
  if (g == SemChaves(kGUIDClassePortas)) return TClasseUSB::Portas;
  if (g == SemChaves(kGUIDDispositivoUSB)) return TClasseUSB::Dispositivos;
  return std::nullopt;  // the Windows-only classes (the "\TM" one among them)
}

std::string FrendlyNameDe(const TUSBEncontrado& u) {
  std::string nome = AparaControles(u.Fabricante + " " + u.Produto);
  // A serial node's path joins the name, e.g. "Acme X1 (/dev/ttyUSB0)", which
  // MascaraPortaNaDescricao later masks; with neither maker nor product text the name is just
  // "(/dev/ttyUSB0)".
  if (u.NoSerial) nome += (nome.empty() ? "(" : " (") + u.No + ")";
  return nome;
}

// The same device node already in the list (printer interface and printer class name the
// same node; the whole-device search finds what the others found).
bool JaListado(TDEDeUSBWinDeviceList& lista, const TUSBEncontrado& u, const std::string& interfaceDoDispositivo) {
  // Both the sysfs directory and the interface path must match, so the same device with a
  // different suffix counts as new.
  for (int32_t i = 0; i < lista.Count(); ++i)
    if (lista[i].CaminhoSysfs() == u.CaminhoSysfs && lista[i].DeviceInterface() == interfaceDoDispositivo)
      return true;
  return false;
}

}  // namespace

// raizes.ArquivoIDs is read before raizes is moved, because FRaizes is declared after FDeviceList.
TDEDeUSBWinDeviceAPI::TDEDeUSBWinDeviceAPI(TRaizesUSB raizes)
    : FDeviceList(std::make_unique<TDEDeUSBWinDeviceList>(raizes.ArquivoIDs)),
      FUSBHandle(kUSBInvalido),
      FRaizes(std::move(raizes)) {}

TDEDeUSBWinDeviceAPI::~TDEDeUSBWinDeviceAPI() {
  // Closes directly rather than through Close, so a close error never leaves the destructor.
  if (Active()) FechaArquivoUSB(FUSBHandle);
  UnLoadAPI();
}

void TDEDeUSBWinDeviceAPI::SetRaizes(TRaizesUSB raizes) {
  // If Close raises, the list and roots stay as they were.
  Close();
  FDeviceIndex = -1;
  FDeviceList = std::make_unique<TDEDeUSBWinDeviceList>(raizes.ArquivoIDs);
  FRaizes = std::move(raizes);
}

bool TDEDeUSBWinDeviceAPI::Active() const { return FUSBHandle != kUSBInvalido; }

void TDEDeUSBWinDeviceAPI::SetDeviceIndex(int32_t value) {
  // A negative value sets -1 without closing the open device.
  if (value == FDeviceIndex) return;
  if (value < 0) {
    FDeviceIndex = -1;
    return;
  }
  if (value >= FDeviceList->Count()) Falha("Dispositivo USB num: " + std::to_string(value) + " não existe");
  Close();
  FDeviceIndex = value;
}

// ---- Searches ------------------------------------------------------------------------

int32_t TDEDeUSBWinDeviceAPI::FindUSBDevicesByGUID(const std::string& AGUID, TDEDeUSBWinDeviceList* ADeviceList,
                                                   const std::string& DeviceSufix) {
  LoadAPI();
  TDEDeUSBWinDeviceList& lista = ADeviceList != nullptr ? *ADeviceList : *FDeviceList;
  const auto classe = ClasseDoGUID(AGUID);
  // A class with no mapping appends nothing and returns 0.
  if (!classe) return 0;
  int32_t acrescentados = 0;
  for (const TUSBEncontrado& u : ProcuraUSB(*classe, FRaizes)) {
    // A node lacking either id is skipped.
    if (u.VendorID.empty() || u.ProductID.empty()) continue;
    const std::string interfaceDoDispositivo = u.No + DeviceSufix;
    if (JaListado(lista, u, interfaceDoDispositivo)) continue;
    TDEDeUSBWinDevice* novo = nullptr;
    try {
      novo = &lista.New(u.VendorID, u.ProductID);
    } catch (const EDEDeException& e) {
      // One device with broken ids must not hide the others from the operator.
      DoLog(TextoParaCp1252Aproximado("Dispositivo USB ignorado (" + u.Porta + "): " + e.what()));
      continue;
    }
    // Stored with braces whatever form the caller gave; SetClassGUID then lower-cases it.
    novo->SetClassGUID("{" + SemChaves(AGUID) + "}");
    novo->SetDeviceInterface(interfaceDoDispositivo);
    novo->SetUSBPort(u.Porta);
    // The serving driver's name goes into GUID; FindUSBKnownDevices keeps one device per value.
    novo->SetGUID(u.Driver);
    novo->SetFrendlyName(FrendlyNameDe(u));
    novo->SetHardwareID(u.Modalias);
    novo->SetCaminhoSysfs(u.CaminhoSysfs);
    ++acrescentados;
  }
  return acrescentados;
}

int32_t TDEDeUSBWinDeviceAPI::FindUSBPrinters(TDEDeUSBWinDeviceList* ADeviceList) {
  TDEDeUSBWinDeviceList& lista = ADeviceList != nullptr ? *ADeviceList : *FDeviceList;
  // Clearing first means JaListado sees only the records of this search.
  lista.Clear();
  int32_t total = FindUSBDevicesByGUID(kGUIDImpressoraUSB, &lista, "");
  total += FindUSBDevicesByGUID(kGUIDClassePortas, &lista, "");
  total += FindUSBDevicesByGUID(kGUIDClasseImpressoras, &lista, "");
  // kGUIDImpressoraTM matches none of ClasseDoGUID's classes, so this call appends nothing here.
  total += FindUSBDevicesByGUID(kGUIDImpressoraTM, &lista, "\\TM");
  total += FindUSBKnownDevices(&lista);
  return total;
}

int32_t TDEDeUSBWinDeviceAPI::FindUSBKnownDevices(TDEDeUSBWinDeviceList* ADeviceList) {
  TDEDeUSBWinDeviceList& lista = ADeviceList != nullptr ? *ADeviceList : *FDeviceList;
  // Only the records appended by this call are filtered; earlier ones stay.
  const int32_t inicio = lista.Count();
  FindUSBDevicesByGUID(kGUIDDispositivoUSB, &lista, "");
  int32_t mantidos = 0;
  // i advances only on a kept record, since Delete moves the next record into position i.
  for (int32_t i = inicio; i < lista.Count();) {
    TDEDeUSBWinDevice& d = lista[i];
    const bool doTipo = FHardwareType == TDEDeUSBHardwareType::htUnknown || FHardwareType == d.DeviceKind();
    // FindDeviceByGUID returns the first index with that GUID, so a later record of the same
    // driver is deleted, and so is one with an empty GUID, which gives -1. VendorName triggers the
    // database lookup.
    if (doTipo && !d.VendorName().empty() && lista.FindDeviceByGUID(d.GUID()) == i) {
      ++mantidos;
      ++i;
    } else {
      lista.Delete(i);
    }
  }
  return mantidos;
}

// ---- Opening and closing ---------------------------------------------------------------

void TDEDeUSBWinDeviceAPI::Connect(const std::string& AInterfaceName) {
  if (Active()) Close();
  std::string N = AparaControles(AInterfaceName);
  // Text that begins with "USB" in any letter case is cut from position 5 on through Copia and
  // trimmed again.
  if (Maiusculas(N.substr(0, 3)) == "USB") N = AparaControles(Copia(N, 5, static_cast<std::ptrdiff_t>(N.size())));
  // An existing list is reused; a search runs only when it is empty.
  if (FDeviceList->Count() == 0) FindUSBPrinters(nullptr);
  if (!N.empty()) {
    // A path starting with "\\" or "/" is opened as given, with no list lookup.
    if (N.starts_with("\\\\") || N.starts_with("/")) {
      FDeviceIndex = -1;  // a device path
    } else {
      FDeviceIndex = FDeviceList->FindDeviceByDescription(N);
      if (FDeviceIndex < 0) Falha("Erro, dispositivo [" + AInterfaceName + "] não encontrado");
    }
  } else {
    if (FDeviceList->Count() == 0) Falha("Nenhum dispositivo USB encontrado");
    FDeviceIndex = 0;
  }
  // A found record replaces N with its interface path.
  if (FDeviceIndex >= 0) N = (*FDeviceList)[FDeviceIndex].DeviceInterface();
  int32_t erro = 0;
  const TDescritorUSB fd = AbreArquivoUSB(N, erro);
  // On failure the handle stays invalid while FDeviceIndex keeps the index just found.
  if (fd == kUSBInvalido) Falha("Erro " + ErroEmHexa(static_cast<uint32_t>(erro)) + " ao abrir o Porta USB " + AInterfaceName);
  FUSBHandle = fd;
  FInterfaceName = AInterfaceName;
}

void TDEDeUSBWinDeviceAPI::Close() {
  if (!Active()) return;
  // The descriptor is released even when close reports an error: keeping it would only
  // lead to a second close of a number that may belong to another file by then.
  const int32_t erro = FechaArquivoUSB(FUSBHandle);
  FUSBHandle = kUSBInvalido;
  // The name is taken out before raising, so the message still holds it while the object already
  // shows no interface.
  const std::string nome = std::exchange(FInterfaceName, std::string());
  if (erro != 0) Falha("Erro " + ErroEmHexa(static_cast<uint32_t>(erro)) + " ao fechar a Porta USB " + nome);
}

void TDEDeUSBWinDeviceAPI::Purge() {
  DoLog("Purge");
  // What an earlier read left behind belongs to an earlier answer.
  FInternalBuffer.clear();
  if (!Active()) return;
  DoLog("  RX");
  DescartaEntradaUSB(FUSBHandle);
  DoLog("  TX");  // writes finish or fail before SendData returns: nothing is pending
}

void TDEDeUSBWinDeviceAPI::ExigeAberto() const {
  if (!Active()) Falha("Dispositivo USB não está aberto");
}

// ---- Transfers ---------------------------------------------------------------------------

int32_t TDEDeUSBWinDeviceAPI::SendData(const ByteString& AData, int32_t ATimeout) {
  ExigeAberto();
  const TEscritaUSB r = EscreveArquivoUSB(FUSBHandle, AData, TimeOutDe(ATimeout));
  // Any short write raises, even a partial one; the reason is "TimeOut" when the write flags it.
  if (r.Escritos == AData.size()) return static_cast<int32_t>(AData.size());
  const std::string motivo = r.TempoEsgotado ? "TimeOut" : ErroEmHexa(static_cast<uint32_t>(r.Erro));
  Falha("Erro " + motivo + ", ao enviar " + std::to_string(AData.size()) + " bytes para USB");
}

ByteString TDEDeUSBWinDeviceAPI::LePacote(int32_t ATimeOut, bool& semFuturo) {
  ExigeAberto();
  const int32_t espera = TimeOutDe(ATimeOut);
  DoLog("ReceivePacket: TimeOut: " + std::to_string(espera));
  const TLeituraUSB r = LeArquivoUSB(FUSBHandle, kTamanhoLeitura, espera);
  // An error ends the waiting loops through semFuturo; a time-out is not an error and lets them
  // keep reading.
  semFuturo = r.Erro != 0;
  if (semFuturo) {
    DoLog("  ReadFile: Err: " + std::to_string(r.Erro));
    return {};
  }
  DoLog("  ReadFile: Err: " + std::to_string(r.Imediata ? 0 : kErroPendente));
  if (r.TempoEsgotado) {
    DoLog("  ReadFile: TimeOut");
    return {};
  }
  DoLog("  Err: 0, BytesReaded: " + std::to_string(r.Dados.size()));
  DoLog("  Buffer Lido: " + r.Dados, true);
  return r.Dados;
}

ByteString TDEDeUSBWinDeviceAPI::ReceivePacket(int32_t ATimeOut) {
  ExigeAberto();
  // Bytes an earlier read left over came first, so they go out first.
  if (!FInternalBuffer.empty()) return std::exchange(FInternalBuffer, ByteString());
  bool semFuturo = false;
  return LePacote(ATimeOut, semFuturo);
}

ByteString TDEDeUSBWinDeviceAPI::ReceiveNumBytes(int32_t BytesToRead, int32_t ATimeout) {
  // A count of zero or less returns empty without checking that a device is open.
  if (BytesToRead <= 0) return {};
  const int32_t espera = TimeOutDe(ATimeout);
  DoLog("ReceiveNumBytes: BytesToRead: " + std::to_string(BytesToRead) + ", TimeOut: " + std::to_string(espera));
  const auto n = static_cast<size_t>(BytesToRead);
  // The loop tests the deadline only before each read and each read may wait the full time-out, so
  // with 1000 ms a read starting at 999 ms can end near 2000 ms.
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max(espera, 0));
  // A buffer that already holds enough is served with the device closed, e.g. 10 bytes kept and 4
  // asked.
  if (FInternalBuffer.size() < n) ExigeAberto();
  bool semFuturo = false;
  while (FInternalBuffer.size() < n && MillisecondTick64() < limite && !semFuturo)
    FInternalBuffer += LePacote(espera, semFuturo);
  // Fewer than n bytes come back when time ran out; the surplus stays for the next read.
  ByteString resultado = FInternalBuffer.substr(0, n);
  FInternalBuffer.erase(0, resultado.size());
  return resultado;
}

ByteString TDEDeUSBWinDeviceAPI::ReceiveTerminated(const ByteString& ATerminator, int32_t ATimeOut) {
  // An empty terminator returns empty and leaves the buffer untouched.
  if (ATerminator.empty()) return {};
  const int32_t espera = TimeOutDe(ATimeOut);
  DoLog("ReceiveTerminated: Terminator: " + ATerminator + ", TimeOut: " + std::to_string(espera), true);
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max(espera, 0));
  if (FInternalBuffer.find(ATerminator) == ByteString::npos) ExigeAberto();
  bool semFuturo = false;
  while (FInternalBuffer.find(ATerminator) == ByteString::npos && MillisecondTick64() < limite && !semFuturo)
    FInternalBuffer += LePacote(espera, semFuturo);
  const size_t p = FInternalBuffer.find(ATerminator);
  // Without the terminator nothing is returned and everything read stays buffered.
  if (p == ByteString::npos) return {};
  ByteString resultado = FInternalBuffer.substr(0, p);
  // For buffer "12.5\r\nX" and terminator "\r\n" this returns "12.5" and leaves "X".
  FInternalBuffer.erase(0, p + ATerminator.size());
  return resultado;
}

// ---- Log -----------------------------------------------------------------------------------

void TDEDeUSBWinDeviceAPI::DoLog(const ByteString& AMessage, bool Translate, bool AddTimeStamp) {
  const std::string texto = Translate ? TraduzNaoImprimiveis(AMessage) : AMessage;
  bool tratado = false;
  if (FOnLog) FOnLog(texto, tratado);
  // A handler that sets tratado, or no log file, means nothing is written.
  if (tratado || FLogFile.empty()) return;
  const std::string linha = AddTimeStamp ? "-- " + CarimboDeTempo("dd/mm hh:nn:ss:zzz") + " - " + texto : texto;
  AnexaLinhaLog(FLogFile, linha, false);
}

}  // namespace balvira
