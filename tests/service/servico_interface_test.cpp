// The service's loopback HTTP interface, from outside: the Host check, methods, bodies and
// header limits, the fields of /status, reloads over HTTP and SIGHUP, a moved port.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"
#include "support/peer_process.h"

namespace balvira::test {
namespace {

constexpr int kLimite = 15000;

class Interface : public ServicoEmProcesso {
 protected:
  // Every test here starts with Service/MonitorarBalancaManual at N. Later EscreveConfig calls
  // repeat it, since each call resets default keys.
  void SetUp() override {
    EscreveConfig({{"Service/MonitorarBalancaManual", "N"}});
    Inicia();
  }
};

TEST_F(Interface, SoHostsLocaisSoGetSemCorpoCabecalhosLimitados) {
  const std::string p = std::to_string(portaServico);
  const std::pair<std::string, int> hosts[] = {
      {"localhost", 200},           {"localhost:" + p, 200},         {"127.0.0.1:" + p, 200},
      {"[::1]:" + p, 200},          {"LOCALHOST", 200},              {"evil.example", 403},
      {"evil.example:" + p, 403},   {"localhost.evil.example", 403}, {"127.0.0.1.nip.io:" + p, 403},
      {"", 403},
  };
  // Only local names pass, with or without the port and in any letter case. Names that merely
  // start or end like a local one get 403, and so does an empty Host.
  for (const auto& [host, status] : hosts) EXPECT_EQ(PedeAoServico(portaServico, "/status", host).Status, status) << host;

  EXPECT_EQ(PedeAoServico(portaServico, "/nada").Status, 404);
  // Only GET: HEAD too is refused, so that no method but the one the window uses reaches a route.
  const std::pair<std::string, std::string> outrosMetodos[] = {
      {"POST", "/paramupdate"}, {"HEAD", "/status"}, {"HEAD", "/paramupdate"}, {"DELETE", "/status"}, {"OPTIONS", "/status"},
  };
  for (const auto& [metodo, caminho] : outrosMetodos)
    EXPECT_EQ(PedeAoServico(portaServico, caminho, "localhost", metodo).Status, 405) << metodo << " " << caminho;
  // A body goes after an empty line inside extras. With a method other than GET the answer is
  // still 405; with GET it is 413.
  EXPECT_EQ(PedeAoServico(portaServico, "/status", "localhost", "PUT", "Content-Length: 2\r\n\r\nab").Status, 405);
  EXPECT_EQ(PedeAoServico(portaServico, "/status", "localhost", "GET", "Content-Length: 5\r\n\r\nabcde").Status, 413);
  const RespostaServico enorme =
      PedeAoServico(portaServico, "/status", "localhost", "GET", "X-Grande: " + std::string(1 << 20, 'a') + "\r\n");
  EXPECT_NE(enorme.Status, 200);
  EXPECT_EQ(PedeAoServico(portaServico, "/status").Status, 200) << "still serving";
}

TEST_F(Interface, StatusTemOsCamposSemOToken) {
  const RespostaServico r = PedeAoServico(portaServico, "/status");
  ASSERT_EQ(r.Status, 200);
  EXPECT_EQ(r.Corpo.find("token-secreto-123"), std::string::npos);
  const auto s = nlohmann::json::parse(r.Corpo);
  EXPECT_TRUE(s["versao"].is_string());
  EXPECT_TRUE(s["tempoAtivoSegundos"].is_number());
  EXPECT_EQ(s["config"], config);
  EXPECT_EQ(s["balanca"]["modelo"], "balFilizola");
  EXPECT_EQ(s["balanca"]["porta"], porta);
  EXPECT_TRUE(s["balanca"]["estado"].is_string());
  for (const char* campo : {"pendentes", "rejeitados", "recusados"}) EXPECT_TRUE(s["outbox"][campo].is_number()) << campo;
  EXPECT_TRUE(s["outbox"].contains("idadeMaisAntigoSegundos"));
  EXPECT_TRUE(s["outbox"].contains("ultimaEntrega"));
  EXPECT_TRUE(s.contains("ultimaLeitura"));
  EXPECT_TRUE(s.contains("ultimoErro"));

  // The pty now answers 0.125 kg. /peso reads the scale, and /status then shows that reading with
  // its raw answer in printable form.
  escala->Answer(kENQ, QuadroFilizola(0.125));
  ASSERT_EQ(PedeAoServico(portaServico, "/peso").Status, 200);
  const auto depois = Status();
  EXPECT_DOUBLE_EQ(depois["ultimaLeitura"]["valor"].get<double>(), 0.125);
  EXPECT_EQ(depois["ultimaLeitura"]["status"], "ok");
  EXPECT_EQ(depois["ultimaLeitura"]["resposta"], "#2 0 0 1 2 5 #3 ");
}

TEST_F(Interface, ConfigIlegivelDa500EFicaOQueEstava) {
  std::filesystem::remove(config);
  // A directory at the config path makes the file unreadable. The reload must fail with 500 and
  // keep the running settings.
  std::filesystem::create_directory(config);  // a folder where the file was
  const RespostaServico r = PedeAoServico(portaServico, "/paramupdate");
  EXPECT_EQ(r.Status, 500);
  EXPECT_NE(r.Corpo.find(config), std::string::npos) << r.Corpo;
  const auto s = Status();
  EXPECT_EQ(s["balanca"]["modelo"], "balFilizola");
  EXPECT_NE(s["ultimoErro"].get<std::string>().find(config), std::string::npos);
}

TEST_F(Interface, SighupRecarregaENovaPortaEscutaDepoisDaResposta) {
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}, {"Balanca/Modelo", "2"}});
  ::kill(servico->Pid(), SIGHUP);
  // Modelo 2 is reported as balToledo once SIGHUP reloads.
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["balanca"]["modelo"] == "balToledo"; }, kLimite));

  const uint16_t antiga = portaServico;
  const uint16_t nova = PeerProcess::FreePort();
  // Balanca/Modelo is left out here, so it returns to the default 1; the balFilizola check below
  // relies on that.
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}, {"Service/Porta", std::to_string(nova)}});
  // The old port still answers the reload that moves the service off it.
  EXPECT_EQ(PedeAoServico(antiga, "/paramupdate").Status, 200);
  ASSERT_TRUE(WaitUntil([&] { return PedeAoServico(nova, "/status").Status == 200; }, kLimite));
  // The new port is taken before the old one is let go, so the old one goes quiet just after.
  EXPECT_TRUE(WaitUntil([&] { return PedeAoServico(antiga, "/status").Status == 0; }, kLimite))
      << "the old port no longer listens";
  // Status() and the fixture's later calls use portaServico, so it must follow the service to its
  // new port.
  portaServico = nova;
  EXPECT_EQ(Status()["balanca"]["modelo"], "balFilizola");
  EXPECT_NE(TodosOsLogs().find("Parâmetros recarregados (SIGHUP): Modelo"), std::string::npos);
}

TEST_F(Interface, NovaPortaOcupadaMantemAAntiga) {
  ReceptorHttp ocupante;  // another program on the port asked for
  // A receiver already holds the requested port. The service must report it in ultimoErro and keep
  // listening on the old port.
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}, {"Service/Porta", std::to_string(ocupante.Porta())}});
  EXPECT_EQ(PedeAoServico(portaServico, "/paramupdate").Status, 200);
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["ultimoErro"].is_string(); }, kLimite));
  EXPECT_NE(Status()["ultimoErro"].get<std::string>().find(std::to_string(ocupante.Porta())), std::string::npos);
  // Nothing from the service reached the other program's port.
  EXPECT_TRUE(ocupante.Pedidos().empty());
}

TEST_F(Interface, SigtermParaLimpo) {
  const auto inicio = std::chrono::steady_clock::now();
  ::kill(servico->Pid(), SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return !servico->Running(); }, 10000));
  // The service stops within 5 s of SIGTERM, closes its port and logs that it stopped.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
  EXPECT_EQ(PedeAoServico(portaServico, "/status").Status, 0);
  EXPECT_NE(TodosOsLogs().find("INFO Parado"), std::string::npos);
}

}  // namespace
}  // namespace balvira::test
