// The socket classes on Winsock against Linux-side loopback peers that the test's wrapper
// (cli_peers.py --peers) starts: a scale that answers, one that stays silent, one that resets
// the connection, and a port that refuses. Their ports arrive in BALVIRA_PEER_<MODE>.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "io/blocksocket.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPedido = "\x05";
const std::string kPeso = "\x02" "00125\x03";

std::string PortaDoPar(const char* modo) {
  const char* porta = std::getenv((std::string("BALVIRA_PEER_") + modo).c_str());
  return porta != nullptr ? porta : "";
}

class SocketContraParesDoLinux : public ::testing::Test {
 protected:
  void Conecta(const char* modo) {
    const std::string porta = PortaDoPar(modo);
    ASSERT_FALSE(porta.empty()) << "run through cli_peers.py --peers";
    s.SetConnectionTimeout(5000);
    s.Connect("127.0.0.1", porta);
  }

  TTCPBlockSocket s;
};

TEST_F(SocketContraParesDoLinux, PedidoERespostaDaBalanca) {
  Conecta("ANSWERS");
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SendString(kPedido);
  EXPECT_EQ(s.LastError(), 0);
  std::string recebido;
  while (recebido.size() < kPeso.size() && s.LastError() == 0) recebido += s.RecvPacket(5000);
  EXPECT_EQ(recebido, kPeso);
  EXPECT_EQ(s.LastError(), 0) << s.LastErrorDesc();
}

TEST_F(SocketContraParesDoLinux, PortaSemServidorE10061) {
  Conecta("CLOSED");
  EXPECT_EQ(s.LastError(), 10061) << s.LastErrorDesc();
}

TEST_F(SocketContraParesDoLinux, SilencioE10060DepoisDoPrazo) {
  Conecta("SILENT");
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SendString(kPedido);
  const auto inicio = Clock::now();
  EXPECT_EQ(s.RecvPacket(500), "");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - inicio).count();
  EXPECT_EQ(s.LastError(), 10060);
  EXPECT_GE(ms, 450);
  EXPECT_LT(ms, 5000);
}

TEST_F(SocketContraParesDoLinux, ConexaoDerrubadaE10054) {
  Conecta("RESET");
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SendString(kPedido);
  EXPECT_EQ(s.RecvPacket(5000), "");
  EXPECT_EQ(s.LastError(), 10054) << s.LastErrorDesc();
}

}  // namespace
}  // namespace balvira
