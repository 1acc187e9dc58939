// A network scale read through the device facade: the "TCP:" port name selects the TCP back
// end, and the reading modes, the time-outs and the errors reach the caller as the drivers
// see them.
#include "device/DEDeDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "io/blocksocket.h"
#include "log_temporario.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

using test::ClosedPort;
using test::LogTemporario;
using test::LoopbackServer;
using Clock = std::chrono::steady_clock;

// Fixture: every test gets a fresh log, a facade that writes to it, and a loopback server whose
// scripted replies are set up before any test connects.
class TCPFachada : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.SetArqLOG(log.Arquivo());
    // Sending "\x05" gets back a 9-byte framed weight, and "L" gets two CR-ended readings in a
    // single reply, so a reader with a terminator has to split them.
    scale.Answer("\x05", "\x02" " 01.234" "\x03");
    scale.Answer("L", "12.5\r" "12.6\r");
  }
  std::string Porta() const { return "TCP:127.0.0.1:" + std::to_string(scale.Port()); }

  LogTemporario log;
  TDEDeDevice dev;
  LoopbackServer scale;
};

TEST_F(TCPFachada, PortaTCPAtivaOBackEndDeRede) {
  dev.SetPorta(Porta());
  EXPECT_EQ(dev.DeviceType(), TDEDeDeviceType::dtTCP);
  EXPECT_TRUE(dev.IsTCPPort());
  // The log is cleared just before Ativar, so the expected lines are only the ones activation
  // writes.
  log.Esvazia();
  dev.Ativar();
  EXPECT_TRUE(dev.Ativo());
  // The server sees a connection, which shows that Ativar opened a socket and did not just change
  // a flag.
  EXPECT_TRUE(scale.WaitConnections(1, 3000));
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{
                              "Ativar - Porta TCP: " + Porta(),
                              "   TDEDeDeviceTCP.Conectar(" + Porta() + ", 3000)",
                              "   TDEDeDeviceTCP.Desconectar(True)",
                              "  IP:127.0.0.1, Porta:" + std::to_string(scale.Port()) + ")",
                          }));
  dev.Desativar();
  EXPECT_FALSE(dev.Ativo());
  EXPECT_TRUE(scale.WaitClientGone(3000));
}

TEST_F(TCPFachada, BalancaLidaNosTresModos) {
  dev.SetPorta(Porta());
  dev.Ativar();

  // Limpar runs first so that nothing left over from connecting mixes into the first reply.
  dev.Limpar();
  dev.EnviaString("\x05");
  // With a count of 0 and no terminator, the read returns whatever one packet brought: all 9
  // bytes, framing included.
  EXPECT_EQ(dev.LeString(2000, 0, ""), "\x02" " 01.234" "\x03");  // packet

  dev.EnviaString("\x05");
  EXPECT_EQ(dev.LeString(2000, 0, "\x03"), "\x02" " 01.234");  // terminator

  dev.EnviaString("\x05");
  // A count of 4 returns exactly 4 bytes, and the other 9 - 4 = 5 stay buffered.
  EXPECT_EQ(dev.LeString(2000, 4, ""), "\x02" " 01");  // count
  EXPECT_EQ(dev.BytesParaLer(), 5);
  EXPECT_EQ(dev.LeByte(2000), '.');
  dev.Limpar();
  // Limpar also drops bytes that are already buffered, not only those still on the link.
  EXPECT_EQ(dev.BytesParaLer(), 0);

  dev.EnviaString("L");
  // Both readings came in one reply: the first read hands out up to the first CR and keeps the
  // rest for the second.
  EXPECT_EQ(dev.LeString(0, 0, "\r"), "12.5");  // 0: the facade's own time-out
  EXPECT_EQ(dev.LeString(0, 0, "\r"), "12.6");
}

TEST_F(TCPFachada, ConexaoRecusadaChegaComCodigoEMensagem) {
  ClosedPort fechada;
  dev.SetPorta("TCP:127.0.0.1:" + std::to_string(fechada.Port()));
  try {
    dev.Ativar();
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode, 10061);
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10061: Connection refused");
  }
  EXPECT_FALSE(dev.Ativo());
  const auto linhas = log.Linhas();
  ASSERT_FALSE(linhas.empty());
  // The failure is also logged, as the last line, with the exception class in front.
  EXPECT_EQ(linhas.back(), "ESocketError: TCP/IP Socket error 10061: Connection refused");
}

TEST_F(TCPFachada, BalancaMudaEsgotaOTempoCom10060) {
  dev.SetPorta(Porta());
  dev.Ativar();
  // A time-out of 0 in LeString uses this 400 ms value, set after Ativar.
  dev.SetTimeOutMilissegundos(400);
  const auto inicio = Clock::now();
  try {
    dev.LeString(0, 0, "");
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10060: Connection timed out");
  }
  // 380 rather than 400 leaves a margin for clock granularity.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - inicio).count(), 380);
  dev.SetMaxBandwidth(9600);
  EXPECT_EQ(dev.MaxBandwidth(), 9600);
}

// The facade keeps why the last read failed, and a later read that succeeds forgets it;
// polling the link for bytes notices a scale that hung up.
TEST_F(TCPFachada, UltimoErroDaLeituraEQuedaNotadaAoContarBytes) {
  dev.SetPorta(Porta());
  dev.Ativar();
  // Nothing was sent, so the server stays silent and the 200 ms read throws.
  EXPECT_THROW(dev.LeString(200, 0, ""), ESocketError);
  EXPECT_EQ(dev.UltimoErro(), "TCP/IP Socket error 10060: Connection timed out");
  dev.EnviaString("\x05");
  EXPECT_EQ(dev.LeString(3000, 9, ""), "\x02" " 01.234" "\x03");
  EXPECT_EQ(dev.UltimoErro(), "");
  // The server ends its side of the connection.
  scale.Fin();
  const auto inicio = Clock::now();
  try {
    // Polling stops when BytesParaLer throws, and the 5 s cap keeps the loop finite; if it never
    // throws, FAIL is reached.
    while (dev.BytesParaLer() == 0 && Clock::now() - inicio < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode, 10054);
  }
  const auto linhas = log.Linhas();
  const std::string logada = "ESocketError: TCP/IP Socket error 10054: Connection reset by peer";
  // The reset is logged somewhere in the log, not necessarily as the last line.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), logada), linhas.end());
}

}  // namespace
}  // namespace balvira
