/*
 * Connects a blocking TCP socket to the host and port taken from a "TCP:" port name, and routes
 * the facade's send, read and purge calls to that socket. SeparaEnderecoTCP splits the name.
 * Conectar stores the parts in fsIP and fsPorta, closes any earlier connection, connects and then
 * purges. Sends are cut into chunks of the owner's SendBytesCount, with a pause of
 * SendBytesInterval after each chunk. Reads go through the shared LeDaPorta and LeByteDaPorta
 * helpers. The socket raises exceptions by default, and the close paths change that only around
 * CloseSocket and then turn it back on.
 */
#include "device/DEDeDeviceTCP.h"

#include <chrono>
#include <thread>

#include "device/DEDeDevice.h"

namespace balvira {
namespace {

// Longest line a terminator read gathers: a device that streams without ever sending the
// terminator ends the read with an error instead of filling the memory.
constexpr int kMaiorLinha = 4096;
// At most 255 characters after the prefix are parsed, and the port keeps at most 5 characters,
// which is enough for 65535.
constexpr size_t kMaiorNome = 255;
constexpr size_t kMaiorPorta = 5;
const char* const kPortaPadrao = "9100";

}  // namespace

TEnderecoTCP SeparaEnderecoTCP(const std::string& APorta) {
  // The first four characters are skipped without a check, as the "TCP:" prefix. A name of four
  // characters or fewer gives an empty host and the default port.
  const std::string R = APorta.size() > 4 ? APorta.substr(4, kMaiorNome) : std::string();
  TEnderecoTCP e;
  size_t depoisDoHost = std::string::npos;
  // Bracketed host: "[::1]:4001" gives fecha 4, IP "::1" and depoisDoHost 5, so the port is
  // "4001". A "[" with no "]" falls through to the colon split below.
  if (!R.empty() && R.front() == '[' && R.find(']') != std::string::npos) {
    const size_t fecha = R.find(']');
    e.IP = R.substr(1, fecha - 1);
    if (fecha + 1 < R.size() && R[fecha + 1] == ':') depoisDoHost = fecha + 1;
  } else {
    depoisDoHost = R.find(':');
    e.IP = R.substr(0, depoisDoHost);
  }
  if (depoisDoHost != std::string::npos) e.Porta = R.substr(depoisDoHost + 1, kMaiorPorta);
  // A name with no colon and a name ending in a colon ("host:") both end here with port 9100.
  if (e.Porta.empty()) e.Porta = kPortaPadrao;
  return e;
}

TDEDeDeviceTCP::TDEDeDeviceTCP(TDEDeDevice* AOwner)
    : TDEDeDeviceClass(AOwner), fsSocket(std::make_unique<TTCPBlockSocket>()) {
  fsSocket->SetRaiseExcept(true);
  fsSocket->SetMaxLineLength(kMaiorLinha);
}

TDEDeDeviceTCP::~TDEDeDeviceTCP() = default;

int32_t TDEDeDeviceTCP::GetMaxSendBandwidth() { return fsSocket->MaxSendBandwidth(); }
int32_t TDEDeDeviceTCP::GetTimeOutMilissegundos() { return fsSocket->ConnectionTimeout(); }
void TDEDeDeviceTCP::SetMaxSendBandwidth(int32_t value) { fsSocket->SetMaxSendBandwidth(value); }
void TDEDeDeviceTCP::SetTimeOutMilissegundos(int32_t value) { fsSocket->SetConnectionTimeout(value); }

void TDEDeDeviceTCP::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  const TEnderecoTCP endereco = SeparaEnderecoTCP(APorta);
  fsPorta = endereco.Porta;
  fsIP = endereco.IP;
  // Any earlier connection is closed with its errors ignored, so the connect below starts from a
  // closed socket.
  Desconectar(true);
  fpOwner.GravaLogTexto("  IP:" + fsIP + ", Porta:" + fsPorta + ")");
  // The caller's time-out replaces the socket's connection time-out, so GetTimeOutMilissegundos
  // reports it afterwards.
  fsSocket->SetConnectionTimeout(ATimeOutMilissegundos);
  try {
    RegistraErros([&] { fsSocket->Connect(fsIP, fsPorta); });
  } catch (...) {
    // The failed attempt's socket is released now, not at the next Conectar; the error
    // passes on unchanged.
    fsSocket->SetRaiseExcept(false);
    // Raising is off here so that a close error cannot replace the connect error that is being
    // rethrown.
    fsSocket->CloseSocket();
    fsSocket->SetRaiseExcept(true);
    throw;
  }
  // Reached only after a successful connect.
  Limpar();
}

void TDEDeDeviceTCP::Desconectar(bool IgnorarErros) {
  TDEDeDeviceClass::Desconectar(IgnorarErros);
  // With IgnorarErros the socket itself swallows close errors. Otherwise a close error raises, is
  // logged and is rethrown, and raising is turned back on in both paths.
  fsSocket->SetRaiseExcept(!IgnorarErros);
  try {
    fsSocket->CloseSocket();
  } catch (const std::exception& e) {
    fsSocket->SetRaiseExcept(true);
    GravaErro(e);
    throw;
  }
  fsSocket->SetRaiseExcept(true);
}

int32_t TDEDeDeviceTCP::BytesParaLer() {
  return RegistraErros([&] { return fsSocket->WaitingDataOrLost(); });
}

void TDEDeDeviceTCP::EnviaString(const ByteString& AString) {
  GravaLog("  TDEDeDeviceTCP.EnviaString");
  const size_t n = AString.size();
  // A SendBytesCount of 0 or less makes one chunk of the whole string. For example, 10 bytes with
  // a count of 4 go out as 4, 4 and 2 bytes, because substr clips the last chunk. An empty string
  // sends nothing.
  const size_t pedaco = fpOwner.SendBytesCount() > 0 ? static_cast<size_t>(fpOwner.SendBytesCount()) : n;
  for (size_t p = 0; p < n; p += pedaco) {
    if (fpOwner.TemArqLog()) GravaLog("  BytesToSend:" + std::to_string(pedaco));
    RegistraErros([&] { fsSocket->SendString(AString.substr(p, pedaco)); });
    if (const int32_t intervalo = fpOwner.SendBytesInterval(); intervalo > 0) {
      GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
    }
  }
}

void TDEDeDeviceTCP::EnviaByte(uint8_t AByte) {
  RegistraErros([&] { fsSocket->SendByte(AByte); });
}

ByteString TDEDeDeviceTCP::LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) {
  return LeDaPorta(*fsSocket, ATimeOutMilissegundos, NumBytes, Terminador);
}

uint8_t TDEDeDeviceTCP::LeByte(int32_t ATimeOutMilissegundos) {
  return LeByteDaPorta(*fsSocket, ATimeOutMilissegundos);
}

void TDEDeDeviceTCP::Limpar() { LimpaPorta(*fsSocket); }

}  // namespace balvira
