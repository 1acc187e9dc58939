// The scale's state as the service sees it and posts it: silence, a port that disappears and
// comes back (balvira-sim as the scale), a port held by another program.

#include <gtest/gtest.h>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

// Upper bound, in milliseconds, for every wait in this file.
constexpr int kLimite = 15000;

class EstadoDaBalanca : public ServicoEmProcesso {
 protected:
  // Returns the status field of each body posted to /api/status, in arrival order. This keeps
  // transitions that the service's own /status may already have left.
  std::vector<std::string> StatusPostados() const {
    std::vector<std::string> estados;
    for (const auto& c : Corpos("/api/status")) estados.push_back(c["status"].get<std::string>());
    return estados;
  }
  bool EsperaEstado(const std::string& estado) {
    return EsperaStatus([&](const auto& s) { return s["balanca"]["estado"] == estado; }, kLimite);
  }
};

TEST_F(EstadoDaBalanca, SilencioViraSemRespostaEVoltaAOnline) {
  UsaSimulador();
  EscreveConfig();
  Inicia();
  ASSERT_TRUE(EsperaCorpos("/api/status", 1, kLimite));
  // Typing s toggles the simulator's silence: the first leads to a sem_resposta post, the second
  // back to online.
  simulador->Digita("s");
  ASSERT_TRUE(EsperaCorpos("/api/status", 2, kLimite));
  // Still silent through several new attempts (the port reopens every 300 ms): no flapping.
  ASSERT_TRUE(EsperaPerguntas(6, kLimite));
  // Exactly two posts: the failed attempts awaited just above do not post sem_resposta again.
  EXPECT_EQ(StatusPostados(), (std::vector<std::string>{"online", "sem_resposta"}));
  simulador->Digita("s");
  ASSERT_TRUE(EsperaCorpos("/api/status", 3, kLimite));
  EXPECT_EQ(StatusPostados(), (std::vector<std::string>{"online", "sem_resposta", "online"}));
  const auto corpos = Corpos("/api/status");
  // This id is the Balanca/IdBalanca default that EscreveConfig writes.
  EXPECT_EQ(corpos[1]["idBalanca"], "balanca-7");
  EXPECT_FALSE(corpos[1]["mensagem"].get<std::string>().empty());
  EXPECT_LT(corpos[0]["sequencia"].get<int64_t>(), corpos[1]["sequencia"].get<int64_t>());
}

TEST_F(EstadoDaBalanca, PortaQueSomeEVoltaELidaDeNovoSemReiniciar) {
  UsaSimulador();
  EscreveConfig();
  Inicia();
  ASSERT_TRUE(EsperaEstado("online"));
  // Stops the simulator and removes the link, so the configured port path no longer exists.
  RemoveBalanca();
  ASSERT_TRUE(EsperaEstado("porta_indisponivel")) << Status().dump();
  EXPECT_FALSE(Status()["balanca"]["mensagem"].get<std::string>().empty());
  // Because UsaSimulador is in effect, this starts a new simulator at the same link path. The
  // posted 0.9 kg shows that the service reopened it without a restart.
  TrocaBalanca();
  simulador->Digita("w 0.9");
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite)) << Status().dump();
  EXPECT_DOUBLE_EQ(Corpos("/api/pesos")[0]["peso"].get<double>(), 0.9);
  ASSERT_TRUE(EsperaCorpos("/api/status", 3, kLimite));
  const auto estados = StatusPostados();
  EXPECT_EQ(estados.front(), "online");
  EXPECT_EQ(estados.back(), "online");
  EXPECT_NE(std::find(estados.begin(), estados.end(), "porta_indisponivel"), estados.end());
}

TEST_F(EstadoDaBalanca, PortaOcupadaComAMensagemDoDispositivo) {
  // Takes an exclusive flock on the fixture's pty scale before the service starts.
  PortaOcupada outro(porta);
  ASSERT_TRUE(outro.Ocupada());
  EscreveConfig();
  Inicia();
  ASSERT_TRUE(EsperaEstado("porta_indisponivel"));
  const auto s = Status();
  EXPECT_FALSE(s["balanca"]["mensagem"].get<std::string>().empty()) << s.dump();
  const RespostaServico peso = PedeAoServico(portaServico, "/peso");
  // The scale's port is unavailable, so an on-demand read answers 409 instead of a weight.
  EXPECT_EQ(peso.Status, 409) << peso.Corpo;
  ASSERT_TRUE(EsperaCorpos("/api/status", 1, kLimite));
  EXPECT_EQ(Corpos("/api/status")[0]["mensagem"], s["balanca"]["mensagem"]);
}

TEST_F(EstadoDaBalanca, SemModeloDesativada) {
  EscreveConfig({{"Balanca/Modelo", "0"}});
  Inicia();
  ASSERT_TRUE(EsperaEstado("desativada"));
  // With no model the service never writes to the pty, so the pty received nothing.
  EXPECT_EQ(PedeAoServico(portaServico, "/peso").Status, 409);
  EXPECT_EQ(escala->Received(), "");
}

}  // namespace
}  // namespace balvira::test
