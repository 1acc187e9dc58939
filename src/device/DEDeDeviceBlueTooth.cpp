/*
 * Connects to a paired Bluetooth device over its serial port profile, sends bytes with automatic
 * reconnection, and reads answers through a buffer of its own. Conectar finds the device by name
 * prefix, sets the socket time-out and opens the socket. EnviaString retries over a lost link
 * through Reconecta, and fsLinkPerdido records a link that could not be restored. The three
 * readers, by count, by terminator and by packet, all pull packets through RecebePacote under one
 * deadline. Bytes a read does not return stay in fsInternalBuffer for the next read, and Limpar
 * empties that buffer.
 */
#include "device/DEDeDeviceBlueTooth.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "device/DEDeDevice.h"
#include "device/DEDeSerialParams.h"
#include "util/text.h"
#include "util/tick.h"

namespace balvira {
namespace {

// LeString uses this wait whenever the caller's time-out is 0 or negative.
constexpr int32_t kLeituraPadraoMs = 5000;
// Number of reconnections EnviaString makes before it lets a lost-link error through.
constexpr int kReconexoes = 5;
constexpr int32_t kPausaReconexaoMs = 100;
constexpr int32_t kPausaMinimaEnvioMs = 100;
constexpr int64_t kBytesPorSegundo = 9600;
// Both class-of-device bits 0x200 and 0x400 must be set. A class of 0x200 alone is not a printer.
constexpr int32_t kClassePrinter = 0x600;


// A negative wait counts as 0, so the deadline is the current tick.
uint64_t LimiteDe(int32_t ms) { return MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(ms, 0)); }

int32_t Restante(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  // What is left of the deadline, clamped to INT32_MAX so the int32 time-out parameters never
  // overflow. It is 0 once the deadline has passed.
  return agora >= limite ? 0 : static_cast<int32_t>(std::min<uint64_t>(limite - agora, INT32_MAX));
}

// The time the bytes take at 9600 bytes per second, at least 100 ms: the device's buffer
// must drain before the next command.
int64_t PausaAposEnvio(size_t bytes) {
  // Worked example: 4800 bytes take 4800*1000/9600 = 500 ms, while 10 bytes give 1 ms and are
  // raised to 100 ms.
  return std::max<int64_t>(kPausaMinimaEnvioMs, static_cast<int64_t>(bytes) * 1000 / kBytesPorSegundo);
}

}  // namespace

TDEDeDeviceBlueTooth::TDEDeDeviceBlueTooth(TDEDeDevice* AOwner, std::unique_ptr<IBlueToothConector> conector)
    : TDEDeDeviceClass(AOwner), fsBluetooth(std::make_unique<TDEDeBlueTooth>(std::move(conector))) {}

TDEDeDeviceBlueTooth::~TDEDeDeviceBlueTooth() { Desconectar(true); }

bool TDEDeDeviceBlueTooth::PedirPermissoes() {
  fsTemPermissao = true;
  return true;
}

// Runs before every adapter access. It raises when permission is refused, then only logs, without
// raising, when the adapter is missing or will not switch on.
void TDEDeDeviceBlueTooth::Prepara() {
  if (!PedirPermissoes())
    DoException(EDEDeException(TextoNativo("Sem Permissão para acesso a Dispositivos BlueTooth")));
  if (fsBluetooth->Enabled()) return;
  if (!fsBluetooth->Presente()) {
    fpOwner.GravaLogTexto("  BlueTooth indisponível: " + fsBluetooth->Motivo());
    return;
  }
  GravaLog("  Ligando o adaptador BlueTooth");
  if (!fsBluetooth->SetEnabled(true))
    fpOwner.GravaLogTexto("  O adaptador BlueTooth não ligou: " + fsBluetooth->Motivo());
}

int32_t TDEDeDeviceBlueTooth::GetTimeOutMilissegundos() {
  Prepara();
  return fsBluetooth->SocketTimeout();
}

void TDEDeDeviceBlueTooth::SetTimeOutMilissegundos(int32_t value) {
  Prepara();
  fsBluetooth->SetSocketTimeout(value);
}

bool TDEDeDeviceBlueTooth::IsPrinterDevice(const TBlueToothDispositivo& ABluetoothDevice) {
  return (ABluetoothDevice.ClassDevice & kClassePrinter) == kClassePrinter;
}

void TDEDeDeviceBlueTooth::AcharPortasBlueTooth(std::vector<std::string>& AStringList, bool TodasPortas) {
  GravaLog("AcharPortasBlueTooth");
  Prepara();
  // Only a connected adapter lists devices. Otherwise the list is left unchanged.
  const bool conectado = fsBluetooth->ConnectionState() == TBlueToothConnectionState::Connected;
  GravaLog(conectado ? "BlueTooth Conectado!" : "BlueTooth Desconetado!");
  if (!conectado) return;
  const auto pareados = fsBluetooth->PairedDevices();
  if (!pareados) return;
  for (const auto& d : *pareados)
    if (TodasPortas || IsPrinterDevice(d)) AStringList.push_back("BTH:" + d.DeviceName);
}

std::optional<TBlueToothDispositivo> TDEDeDeviceBlueTooth::GetBluetoothDevice(const std::string& AName) {
  Prepara();
  const auto pareados = fsBluetooth->PairedDevices();
  if (!pareados) return std::nullopt;
  const std::string procurado = Maiusculas(AName);
  for (const auto& d : *pareados)
    if (Maiusculas(d.DeviceName.substr(0, AName.size())) == procurado) return d;
  return std::nullopt;
}

void TDEDeDeviceBlueTooth::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  // The base logs the call and stores fpPorta, which is read back a few lines below.
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  if (!PedirPermissoes())
    DoException(EDEDeException(TextoNativo("Sem Permissão para acesso a Dispositivos BlueTooth")));
  Prepara();
  std::string nome = fpPorta;
  // The "BTH:" prefix is dropped whatever its case. A name without it is used as it stands.
  if (Maiusculas(nome.substr(0, 4)) == "BTH:") nome.erase(0, 4);
  nome = AparaControles(nome);
  fsBlueToothDevice = GetBluetoothDevice(nome);
  if (!fsBlueToothDevice)
    DoException(EDEDeException(TextoNativo("Dispositivo [" + APorta + "] não encontrado ou não pareado")));
  // This must come before AbreSocket, which connects with the stack's SocketTimeout.
  SetTimeOutMilissegundos(ATimeOutMilissegundos);
  AbreSocket();
  fsLinkPerdido = false;
}

void TDEDeDeviceBlueTooth::ErroAoConectar() {
  DoException(EDEDeException(TextoNativo("Erro ao conectar com Dispositivo [" + fsBlueToothDevice->DeviceName + "]")));
}

void TDEDeDeviceBlueTooth::AbreSocket() {
  FechaSocket();
  // Any earlier socket is closed first, so a reopen never leaks one. A null socket goes to
  // ErroAoConectar, which does not return.
  fsBlueToothSocket = fsBluetooth->CreateClientSocket(*fsBlueToothDevice, kUuidPortaSerial, false);
  if (!fsBlueToothSocket) ErroAoConectar();
  fsBlueToothSocket->Connect(fsBluetooth->SocketTimeout());
  if (!fsBlueToothSocket->Connected()) {
    fpOwner.GravaLogTexto("  " + fsBlueToothSocket->Motivo());
    // Nothing half-open stays behind a failed connection.
    FechaSocket();
    ErroAoConectar();
  }
}

void TDEDeDeviceBlueTooth::FechaSocket() {
  if (!fsBlueToothSocket) return;
  fsBlueToothSocket->Close();
  fsBlueToothSocket.reset();
}

void TDEDeDeviceBlueTooth::Desconectar(bool) {
  FechaSocket();
  fsTemPermissao = false;
  fsLinkPerdido = false;
}

void TDEDeDeviceBlueTooth::Reconecta() {
  FechaSocket();
  DormeMs(kPausaReconexaoMs);
  // If AbreSocket raises, the flag stays true and no socket is left. Later sends then raise
  // instead of returning quietly.
  fsLinkPerdido = true;  // until the new link is up
  AbreSocket();
  fsLinkPerdido = false;
}

void TDEDeDeviceBlueTooth::EnviaString(const ByteString& AString) {
  GravaLog("  TDEDeDeviceBlueTooth.EnviaString");
  // Without a socket, a send before the first connection does nothing. After a failed reconnection
  // it raises.
  if (!fsBlueToothSocket) {
    if (fsLinkPerdido) ErroAoConectar();
    return;
  }
  for (int tentativas = 0;; ++tentativas) {
    try {
      fsBlueToothSocket->SendData(AString, fsBluetooth->SocketTimeout());
    } catch (const EBlueToothError& e) {
      // Each failure increments tentativas, so five reconnections are tried: up to six send
      // attempts in all. Errors other than a lost link go up at once, and an error raised by
      // Reconecta itself leaves the loop.
      if (!e.LinkPerdido() || tentativas >= kReconexoes) {
        GravaErro(e);
        throw;
      }
      fpOwner.GravaLogTexto("  " + std::string(e.what()) + " - reconectando");
      Reconecta();
      continue;
    }
    // Only a successful send pauses, so the device can drain before the next command.
    DormeMs(PausaAposEnvio(AString.size()));
    return;
  }
}

ByteString TDEDeDeviceBlueTooth::RecebePacote(int32_t ATimeOutMilissegundos) {
  const uint64_t limite = LimiteDe(ATimeOutMilissegundos);
  do {
    // The link is checked on every pass. An empty packet within the time-out loops again with the
    // shorter remaining wait.
    if (!fsBlueToothSocket || !fsBlueToothSocket->Connected()) return {};
    ByteString pacote = fsBlueToothSocket->ReceiveData(Restante(limite));
    if (!pacote.empty()) return pacote;
  } while (MillisecondTick64() < limite);
  return {};
}

ByteString TDEDeDeviceBlueTooth::LeQuantidade(int32_t ATimeOutMilissegundos, int32_t NumBytes) {
  if (NumBytes <= 0) return {};
  const auto n = static_cast<size_t>(NumBytes);
  const uint64_t limite = LimiteDe(ATimeOutMilissegundos);
  // Packets are gathered until n bytes are buffered, the deadline passes or the link closes.
  while (fsInternalBuffer.size() < n && MillisecondTick64() < limite) {
    const ByteString pacote = RecebePacote(Restante(limite));
    if (pacote.empty() && (!fsBlueToothSocket || !fsBlueToothSocket->Connected())) break;
    fsInternalBuffer += pacote;
  }
  // Surplus bytes stay buffered. Example: n = 4 with packets "AB" and "CDEF" returns "ABCD" and
  // keeps "EF". On a time-out, fewer than n bytes come back.
  ByteString lido = fsInternalBuffer.substr(0, n);
  fsInternalBuffer.erase(0, lido.size());
  return lido;
}

ByteString TDEDeDeviceBlueTooth::LeAteTerminador(int32_t ATimeOutMilissegundos, const ByteString& Terminador) {
  if (Terminador.empty()) return {};
  const uint64_t limite = LimiteDe(ATimeOutMilissegundos);
  size_t p;
  // Bytes already buffered are searched first, so a terminator from an earlier packet ends the
  // read at once.
  while ((p = fsInternalBuffer.find(Terminador)) == ByteString::npos && MillisecondTick64() < limite) {
    const ByteString pacote = RecebePacote(Restante(limite));
    if (pacote.empty() && (!fsBlueToothSocket || !fsBlueToothSocket->Connected())) break;
    fsInternalBuffer += pacote;
  }
  // Without a terminator, nothing is returned and the buffered bytes stay for the next read.
  if (p == ByteString::npos) return {};
  ByteString lido = fsInternalBuffer.substr(0, p);
  // The terminator is removed but not returned. Example: buffer "12.5\r\nX" with "\r\n" gives
  // "12.5" and leaves "X".
  fsInternalBuffer.erase(0, p + Terminador.size());
  return lido;
}

ByteString TDEDeDeviceBlueTooth::LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                                          const ByteString& Terminador) {
  // Count takes precedence over terminator, which takes precedence over a plain packet.
  const int32_t espera = ATimeOutMilissegundos > 0 ? ATimeOutMilissegundos : kLeituraPadraoMs;
  if (NumBytes > 0) return LeQuantidade(espera, NumBytes);
  if (!Terminador.empty()) return LeAteTerminador(espera, Terminador);
  // Bytes a count or terminator read left behind came first, and go out first.
  if (!fsInternalBuffer.empty()) return std::exchange(fsInternalBuffer, {});
  return RecebePacote(espera);
}

void TDEDeDeviceBlueTooth::Limpar() {
  // An answer left over from an earlier read would pass for the answer to the next request.
  fsInternalBuffer.clear();
  // The base drains by calling this class's LeString with no count or terminator. Since the buffer
  // is already empty, each pass is a 100 ms RecebePacote.
  TDEDeDeviceClass::Limpar();
}

}  // namespace balvira
