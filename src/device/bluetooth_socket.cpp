// The stream to a Bluetooth device, whatever opened it (RFCOMM on Linux, AF_BTH on Windows, a
// local pair in the tests): moved through the io layer's socket calls, so its errors are the
// Winsock numbers the TCP back end reports too.
#include "device/bluetooth_socket.h"

#include <algorithm>
#include <utility>

#include "io/socket_errors.h"
#include "io/socket_os.h"
#include "util/tick.h"

namespace balvira {
namespace {

constexpr int kPedacoLeitura = 4096;

bool ErroDeLinkPerdido(int32_t codigo) {
  switch (codigo) {
    case WSAECONNRESET:
    case WSAENOTCONN:
    case WSAECONNABORTED:
    case WSAETIMEDOUT:
    case WSAEHOSTDOWN:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAENETRESET:
    case WSAESHUTDOWN:
    case WSAENOTSOCK:
    case WSAEBADF:
      return true;
    default:
      return false;
  }
}

int Restante(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  return agora >= limite ? 0 : static_cast<int>(std::min<uint64_t>(limite - agora, INT32_MAX));
}

[[noreturn]] void FalhaEnvio(int32_t codigo) {
  throw EBlueToothError(codigo, SocketErrorText(codigo), ErroDeLinkPerdido(codigo));
}

}  // namespace

EBlueToothError::EBlueToothError(int codigo, const std::string& descricao, bool linkPerdido)
    : EDEDeException("Bluetooth socket error " + std::to_string(codigo) + ": " + descricao),
      fsCodigo(codigo),
      fsLinkPerdido(linkPerdido) {}

TBlueToothSocket::TBlueToothSocket(IBlueToothConector& conector, TBlueToothDispositivo dispositivo, std::string uuid)
    : fsConector(conector), fsDispositivo(std::move(dispositivo)), fsUuid(std::move(uuid)) {}

TBlueToothSocket::~TBlueToothSocket() { Close(); }

void TBlueToothSocket::Connect(int32_t timeoutMs) {
  Close();
  fsMotivo.clear();
  const TSocket s = fsConector.Conecta(fsDispositivo, fsUuid, std::max<int32_t>(timeoutMs, 0), fsMotivo);
  if (s == INVALID_SOCKET) return;
  // The waits below are the io layer's: the socket itself must never block.
  if (SockSetNonBlocking(s, true) < 0) {
    fsMotivo = SocketErrorText(LastSocketError());
    SockClose(s);
    return;
  }
  fsDescritor = s;
}

void TBlueToothSocket::Close() {
  if (fsDescritor == INVALID_SOCKET) return;
  SockClose(fsDescritor);
  fsDescritor = INVALID_SOCKET;
}

void TBlueToothSocket::SendData(const ByteString& dados, int32_t timeoutMs) {
  if (fsDescritor == INVALID_SOCKET) FalhaEnvio(WSAENOTCONN);
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(timeoutMs, 0));
  size_t enviados = 0;
  while (enviados < dados.size()) {
    const int pedaco = static_cast<int>(std::min<size_t>(dados.size() - enviados, INT32_MAX));
    const int n = SockSend(fsDescritor, dados.data() + enviados, pedaco);
    if (n > 0) {
      enviados += static_cast<size_t>(n);
      continue;
    }
    const int32_t codigo = n < 0 ? LastSocketError() : WSAECONNRESET;
    if (codigo != WSAEWOULDBLOCK) FalhaEnvio(codigo);
    const int pronto = SockWaitOne(fsDescritor, true, Restante(limite));
    if (pronto == 0)  // the device stopped taking bytes: not a lost link, it is still there
      throw EBlueToothError(WSAETIMEDOUT, "Timeout during send", false);
    if (pronto < 0) FalhaEnvio(LastSocketError());
  }
}

ByteString TBlueToothSocket::ReceiveData(int32_t timeoutMs) {
  if (fsDescritor == INVALID_SOCKET) return {};
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(timeoutMs, 0));
  for (;;) {
    if (SockWaitOne(fsDescritor, false, Restante(limite)) <= 0) return {};
    char buffer[kPedacoLeitura];
    const int n = SockRecv(fsDescritor, buffer, sizeof buffer, false);
    if (n > 0) return ByteString(buffer, static_cast<size_t>(n));
    if (n < 0 && LastSocketError() == WSAEWOULDBLOCK) {
      if (Restante(limite) == 0) return {};
      continue;
    }
    // The end of the stream or a failed link: nothing more will come on this socket.
    fsMotivo = n == 0 ? "o dispositivo fechou a conexão" : SocketErrorText(LastSocketError());
    Close();
    return {};
  }
}

}  // namespace balvira
