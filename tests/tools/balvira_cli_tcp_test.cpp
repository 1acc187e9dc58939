// balvira-cli reaching a scale over TCP: the same read as on a serial port, through the
// port name "TCP:host:port".
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "executa_cli.h"
#include "support/loopback_server.h"

namespace balvira::test {
namespace {

using Clock = std::chrono::steady_clock;
using EndOfLink = void (LoopbackServer::*)();

const char* const kFrame125 = "\x02" "00125\x03";
constexpr int kMonitoringIntervalMs = 200;  // the component's default

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct Ending {
  const char* name;
  EndOfLink end;
};
const Ending kEndings[] = {
    {"FIN", &LoopbackServer::Fin}, {"RST", &LoopbackServer::Reset}, {"half-close", &LoopbackServer::HalfClose}};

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

// The scale sends frames, then drops the link at a moment the monitor cannot foresee: the
// monitor must stop within a tick and say why, as it does for a serial device that vanished.
TEST(CliPorTcp, MonitorNotaLigacaoQueCaiu) {
  std::mt19937 sorteio(std::random_device{}());
  for (const Ending& e : kEndings) {
    const int extraMs = std::uniform_int_distribution<int>(0, 600)(sorteio);
    SCOPED_TRACE(std::string(e.name) + " after " + std::to_string(extraMs) + " ms more");
    LoopbackServer balanca;
    CliEmExecucao cli({"read", "--monitor", "--model", "balFilizola", "--port", "TCP:" + balanca.Address()});
    // A frame every 50 ms until the monitor has printed a weight (the port is cleared when it
    // opens, so the first frames may be thrown away), then for the drawn time more.
    const auto umaLinha = [](const std::string& s) { return s.find('\n') != std::string::npos; };
    const Clock::time_point limite = Clock::now() + std::chrono::seconds(20);
    bool mostrou = false;
    while (!mostrou && Clock::now() < limite) {
      balanca.Send(kFrame125);
      mostrou = cli.EsperaSaida(umaLinha, 50);
    }
    ASSERT_TRUE(mostrou);
    const Clock::time_point fim = Clock::now() + std::chrono::milliseconds(extraMs);
    while (Clock::now() < fim) {
      balanca.Send(kFrame125);
      std::this_thread::sleep_until(std::min(fim, Clock::now() + std::chrono::milliseconds(50)));
    }
    (balanca.*e.end)();
    const Clock::time_point caiu = Clock::now();
    const ResultadoCli r = cli.Termina(20000);
    EXPECT_LT(MsSince(caiu), kMonitoringIntervalMs + 2000);
    EXPECT_EQ(r.Status, 3) << r.Erros;
    EXPECT_NE(r.Erros.find("TCP/IP Socket error 10054: Connection reset by peer"), std::string::npos) << r.Erros;
    EXPECT_EQ(r.Saida.rfind("Peso: 0.125 | Leitura OK !", 0), 0u) << r.Saida;
  }
}

// A single read whose link drops before the answer: the status of a failed read on the
// output, and the socket's reason on the error output.
TEST(CliPorTcp, LeituraDuranteAQuedaDizPorQue) {
  for (const Ending& e : {kEndings[0], kEndings[1]}) {
    SCOPED_TRACE(e.name);
    LoopbackServer balanca;
    CliEmExecucao cli({"read", "--model", "balFilizola", "--port", "TCP:" + balanca.Address(), "--timeout", "10000"});
    ASSERT_TRUE(balanca.WaitReceived(1, 20000));
    (balanca.*e.end)();
    const Clock::time_point caiu = Clock::now();
    const ResultadoCli r = cli.Termina(20000);
    EXPECT_LT(MsSince(caiu), 5000) << "the read must end with the link, not with its time-out";
    EXPECT_EQ(r.Status, 1) << r.Erros;
    EXPECT_EQ(r.Saida.rfind("Peso: -9.000", 0), 0u) << r.Saida;
    EXPECT_EQ(r.Erros, "TCP/IP Socket error 10054: Connection reset by peer\n");
  }
}

}  // namespace
}  // namespace balvira::test
