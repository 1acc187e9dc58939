// The Bluetooth stream on both systems: the connector hands over a loopback TCP connection
// made with the io layer's socket calls, in place of an RFCOMM link, and the test holds its
// far end.
#include "device/bluetooth_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/socket_errors.h"
#include "io/socket_os.h"

namespace balvira {
namespace {

class ConectorLoopback final : public IBlueToothConector {
 public:
  ~ConectorLoopback() override { FechaPonta(); }

  TSocket Conecta(const TBlueToothDispositivo&, const std::string&, int32_t, std::string& motivo) override {
    std::vector<TVarSin> enderecos;
    if (ResolveAddresses("127.0.0.1", "0", TSocketFamily::SF_IP4, SOCK_TYPE_STREAM, PROTOCOL_TCP, TResolveHost::ByName,
                         enderecos) != 0 ||
        enderecos.empty())
      return Falha(motivo);
    const TSocket escuta = SockCreate(TSocketFamily::SF_IP4, SOCK_TYPE_STREAM, PROTOCOL_TCP);
    TVarSin local;
    if (escuta == INVALID_SOCKET || SockBind(escuta, enderecos[0]) < 0 || SockListen(escuta, 1) < 0 ||
        SockLocalAddress(escuta, local) < 0) {
      SockClose(escuta);
      return Falha(motivo);
    }
    const TSocket cliente = SockCreate(TSocketFamily::SF_IP4, SOCK_TYPE_STREAM, PROTOCOL_TCP);
    TVarSin par;
    if (cliente != INVALID_SOCKET && SockConnect(cliente, local) == 0) ponta_ = SockAccept(escuta, par);
    SockClose(escuta);
    if (ponta_ == INVALID_SOCKET) {
      SockClose(cliente);
      return Falha(motivo);
    }
    return cliente;
  }

  TSocket Ponta() const { return ponta_; }
  void FechaPonta() {
    if (ponta_ != INVALID_SOCKET) SockClose(ponta_);
    ponta_ = INVALID_SOCKET;
  }

 private:
  static TSocket Falha(std::string& motivo) {
    motivo = SocketErrorText(LastSocketError());
    return INVALID_SOCKET;
  }

  TSocket ponta_ = INVALID_SOCKET;
};

// What reaches the far end within a generous bound, up to `n` bytes.
ByteString LeDaPonta(TSocket ponta, size_t n) {
  ByteString lido;
  char buffer[4096];
  while (lido.size() < n && SockWaitOne(ponta, false, 5000) > 0) {
    const int r = SockRecv(ponta, buffer, static_cast<int>(std::min(sizeof buffer, n - lido.size())), false);
    if (r <= 0) break;
    lido.append(buffer, static_cast<size_t>(r));
  }
  return lido;
}

class SocketBlueTooth : public ::testing::Test {
 protected:
  void SetUp() override {
    socket.Connect(2000);
    ASSERT_TRUE(socket.Connected()) << socket.Motivo();
  }

  // The error the send raised; fails the test when it raised none.
  EBlueToothError ErroAoEnviar(const ByteString& dados, int32_t timeoutMs) {
    try {
      socket.SendData(dados, timeoutMs);
    } catch (const EBlueToothError& e) {
      return e;
    }
    ADD_FAILURE() << "sent";
    return EBlueToothError(0, "", false);
  }

  ConectorLoopback conector;
  TBlueToothSocket socket{conector, {"SCALE", "00:11:22:33:44:55", 0}, "{00001101-0000-1000-8000-00805F9B34FB}"};
};

TEST_F(SocketBlueTooth, BytesNosDoisSentidos) {
  const ByteString pedido("\x05\x00\xFF", 3);
  socket.SendData(pedido, 1000);
  EXPECT_EQ(LeDaPonta(conector.Ponta(), pedido.size()), pedido);
  const ByteString quadro =
      "\x02"
      "01250\x03";
  ASSERT_EQ(SockSend(conector.Ponta(), quadro.data(), static_cast<int>(quadro.size())), 7);
  ByteString recebido;
  for (int i = 0; i < 50 && recebido.size() < quadro.size(); ++i) recebido += socket.ReceiveData(200);
  EXPECT_EQ(recebido, quadro);
  EXPECT_EQ(socket.ReceiveData(50), "");  // nothing more: the wait ends, the link stays
  EXPECT_TRUE(socket.Connected());
}

TEST_F(SocketBlueTooth, FimDoOutroLadoFechaOSocket) {
  conector.FechaPonta();
  EXPECT_EQ(socket.ReceiveData(5000), "");
  EXPECT_FALSE(socket.Connected());
  EXPECT_EQ(socket.Motivo(), "o dispositivo fechou a conexão");
  const EBlueToothError e = ErroAoEnviar("x", 1000);
  EXPECT_TRUE(e.LinkPerdido());
  EXPECT_EQ(e.ErrorCode(), WSAENOTCONN);
}

// A reset link is lost (worth reconnecting); a device that stops taking bytes is not.
TEST_F(SocketBlueTooth, LinkResetadoPerdidoDispositivoCheioNao) {
  const EBlueToothError cheio = ErroAoEnviar(ByteString(64 << 20, 'x'), 300);
  EXPECT_FALSE(cheio.LinkPerdido());
  EXPECT_EQ(cheio.ErrorCode(), WSAETIMEDOUT);
  EXPECT_EQ(std::string(cheio.what()), "Bluetooth socket error 10060: Timeout during send");

  ASSERT_EQ(SockSetLinger(conector.Ponta(), true, 0), 0);  // closing now resets the link
  conector.FechaPonta();
  const EBlueToothError reset = ErroAoEnviar(ByteString(64 << 10, 'y'), 5000);
  EXPECT_TRUE(reset.LinkPerdido());
  EXPECT_EQ(reset.ErrorCode(), WSAECONNRESET);
}

}  // namespace
}  // namespace balvira
