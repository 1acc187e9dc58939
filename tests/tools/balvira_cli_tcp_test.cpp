// balvira-cli reaching a scale over TCP: the same read as on a serial port, through the
// port name "TCP:host:port".
#include <gtest/gtest.h>

#include <string>

#include "executa_cli.h"
#include "support/loopback_server.h"

namespace balvira::test {
namespace {

TEST(CliPorTcp, LeituraDeUmaBalancaNaRede) {
  LoopbackServer balanca;
  balanca.Answer("\x05", "\x02" "00125\x03");
  const ResultadoCli r = ExecutaCli({"read", "--model", "balFilizola", "--port", "TCP:" + balanca.Address(),
                                     "--timeout", "2000", "--decimal-separator", ","});
  EXPECT_EQ(r.Status, 0) << r.Erros;
  EXPECT_EQ(r.Saida, "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3\n");
  EXPECT_EQ(balanca.Received(), "\x05");
}

TEST(CliPorTcp, PortaRecusadaNaoAtiva) {
  ClosedPort fechada;
  const ResultadoCli r = ExecutaCli({"read", "--model", "balFilizola", "--port",
                                     "TCP:127.0.0.1:" + std::to_string(fechada.Port())});
  EXPECT_EQ(r.Status, 3);
  EXPECT_NE(r.Erros.find("10061"), std::string::npos) << r.Erros;
}

}  // namespace
}  // namespace balvira::test
