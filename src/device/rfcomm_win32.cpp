// RFCOMM through Winsock's Bluetooth sockets. Windows asks the device for the channel of
// the service itself (by its class id), so no discovery query is written here. The connect
// is non-blocking and waited for within the caller's time-out.
#include "device/bluetooth_socket.h"
#include "device/sdp.h"
#include "io/socket_errors.h"
#include "io/socket_os.h"

#include <winsock2.h>
#include <ws2bth.h>

namespace balvira {
namespace {

// The UUID bytes are read in big-endian order and assembled into Data1, Data2 and Data3 by shifts,
// so the GUID comes out the same on any host byte order. The last eight bytes are copied as they
// are.
GUID GuidDe(const sdp::Uuid& u) {
  GUID g{};
  g.Data1 = (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
  g.Data2 = static_cast<uint16_t>((u[4] << 8) | u[5]);
  g.Data3 = static_cast<uint16_t>((u[6] << 8) | u[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = u[8 + i];
  return g;
}

class TConectorRFCOMM final : public IBlueToothConector {
 public:
  TSocket Conecta(const TBlueToothDispositivo& dispositivo, const std::string& uuid, int32_t timeoutMs,
                  std::string& motivo) override {
    const auto bytes = sdp::EnderecoDoTexto(dispositivo.Endereco);
    const auto servico = sdp::UuidDoTexto(uuid);
    if (!bytes || !servico) {
      motivo = "endereço ou serviço inválido: " + dispositivo.Endereco + " " + uuid;
      return static_cast<TSocket>(INVALID_SOCKET);
    }
    SOCKADDR_BTH destino{};
    destino.addressFamily = AF_BTH;
    // Byte i lands at bit 8*i, so the first byte of `bytes` becomes the least significant byte of
    // btAddr.
    for (size_t i = 0; i < bytes->size(); ++i) destino.btAddr |= static_cast<BTH_ADDR>((*bytes)[i]) << (8 * i);
    destino.serviceClassId = GuidDe(*servico);
    // With BT_PORT_ANY and a serviceClassId, Windows finds the channel from the service id.
    destino.port = BT_PORT_ANY;

    // WSAStartup runs once per process, under thread-safe static initialisation. Its result is
    // kept, so a failure is reported on every later call without a retry.
    static const int iniciado = [] {
      WSADATA dados;
      return ::WSAStartup(MAKEWORD(2, 2), &dados);
    }();
    if (iniciado != 0) {
      motivo = SocketErrorText(iniciado);
      return static_cast<TSocket>(INVALID_SOCKET);
    }
    const SOCKET s = ::WSASocketW(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
      motivo = SocketErrorText(::WSAGetLastError());
      return static_cast<TSocket>(INVALID_SOCKET);
    }
    const auto t = static_cast<TSocket>(s);
    int32_t codigo = 0;
    // The socket is non-blocking so that connect returns WSAEWOULDBLOCK at once and the wait can
    // be bounded by timeoutMs.
    if (SockSetNonBlocking(t, true) < 0) {
      codigo = LastSocketError();
    } else if (::connect(s, reinterpret_cast<const sockaddr*>(&destino), sizeof destino) == SOCKET_ERROR &&
               ::WSAGetLastError() != WSAEWOULDBLOCK) {
      codigo = ::WSAGetLastError();
    } else {
      const int pronto = SockWaitOne(t, true, timeoutMs);
      // SockWaitOne returns 0 on a time-out. On a wait failure, or a pending connect error, codigo
      // keeps any error already found and otherwise takes the last socket error.
      if (pronto == 0) codigo = WSAETIMEDOUT;
      else if (pronto < 0 || SockPendingError(t, codigo) < 0) codigo = codigo ? codigo : LastSocketError();
    }
    // After a successful connect the socket is made blocking again; if that fails, it counts as a
    // connect failure.
    if (codigo == 0) codigo = SockSetNonBlocking(t, false) < 0 ? LastSocketError() : 0;
    if (codigo != 0) {
      motivo = SocketErrorText(codigo);
      // Every failure after the socket is created closes it, and the caller gets INVALID_SOCKET
      // with the reason in motivo.
      SockClose(t);
      return static_cast<TSocket>(INVALID_SOCKET);
    }
    return t;
  }
};

}  // namespace

std::unique_ptr<IBlueToothConector> ConectorRFCOMM() { return std::make_unique<TConectorRFCOMM>(); }

}  // namespace balvira
