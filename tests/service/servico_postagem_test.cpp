// The built service against balvira-sim as the scale and a loopback API: which readings become
// posts, with what headers and fields, from both sources of readings.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "servico_em_processo.h"
#include "scale/quadros_simulados.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

// Time limit in milliseconds for each wait in these tests.
constexpr int kLimite = 15000;

class Postagem : public ServicoEmProcesso {};

// A product resting on the pan is posted once, even though the scale keeps reporting it. After a
// zero and an unstable reading, the same weight is posted again. A weight below the minimum is
// never posted. Both posts are then checked field by field and on the wire.
TEST_F(Postagem, ProdutoEmRepousoUmaVezDoisIguaisDuasVezesComCabecalhosECampos) {
  UsaSimulador();
  EscreveConfig();
  Inicia();
  // Three polls answered means the service loop is running before any weight is placed.
  ASSERT_TRUE(EsperaPerguntas(3, kLimite));
  simulador->Digita("w 1.25");
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  // Ten more identical frames with still only one post show that a repeated stable reading is not
  // posted again.
  ASSERT_TRUE(EsperaEnvios(QuadroFilizola(1.25), 10, kLimite)) << "the product rests on the pan";
  simulador->Digita("z");
  // The zero and the unstable frames come between the two 1.25 kg readings, so the second one is
  // posted as a new weighing.
  ASSERT_TRUE(EsperaEnvios(QuadroFilizola(0), 3, kLimite));
  simulador->Digita("u");
  ASSERT_TRUE(EsperaEnvios(kFilizolaInstavel, 5, kLimite));
  EXPECT_EQ(Corpos("/api/pesos").size(), 1u) << "nothing is posted while the weight moves";
  simulador->Digita("w 1.25");
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 2, kLimite));
  simulador->Digita("w 0.004");  // below the minimum
  // Ten frames of 0.004 kg with no third post show the minimum weight is enforced.
  ASSERT_TRUE(EsperaEnvios(QuadroFilizola(0.004), 10, kLimite));

  const auto corpos = Corpos("/api/pesos");
  ASSERT_EQ(corpos.size(), 2u);
  // A version 4 UUID: the first digit of the third group is 4, and the first digit of the fourth
  // group is 8, 9, a or b.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // Local date and time with milliseconds and a UTC offset, for example
  // 2024-05-01T10:00:00.123-03:00.
  const std::regex dataHora(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  for (const auto& c : corpos) {
    EXPECT_EQ(c["idIntegracao"], "loja-42");
    EXPECT_EQ(c["idBalanca"], "balanca-7");
    EXPECT_TRUE(std::regex_match(c["id"].get<std::string>(), uuid)) << c;
    EXPECT_EQ(c["unidade"], "kg");
    EXPECT_EQ(c["modelo"], "balFilizola");
    EXPECT_TRUE(std::regex_match(c["dataHora"].get<std::string>(), dataHora)) << c;
    EXPECT_DOUBLE_EQ(c["peso"].get<double>(), 1.25);
  }
  EXPECT_NE(corpos[0]["id"], corpos[1]["id"]);
  // Consecutive sequence numbers. As the message notes, a status change posted in between would
  // break this.
  EXPECT_EQ(corpos[1]["sequencia"].get<int64_t>(), corpos[0]["sequencia"].get<int64_t>() + 1)
      << "no status change happened between the two weighings";

  // Only the weight requests from the fake API's raw log, to check the request as sent.
  std::vector<PedidoRecebido> pesos;
  for (const auto& p : api.Pedidos())
    if (p.Caminho == "/api/pesos") pesos.push_back(p);
  ASSERT_EQ(pesos.size(), 2u);
  EXPECT_EQ(pesos[0].Metodo, "POST");
  EXPECT_EQ(pesos[0].Cabecalho("content-type"), "application/json");
  EXPECT_EQ(pesos[0].Cabecalho("authorization"), "Bearer token-secreto-123");
  // The idempotency header carries the same value as the body's id.
  EXPECT_EQ(pesos[0].Cabecalho("idempotency-key"), corpos[0]["id"]);
  EXPECT_EQ(pesos[0].Cabecalho("user-agent"), "Balvira/" + Status()["versao"].get<std::string>());
  // Only the raw body can show the three decimals; the parsed JSON above only holds 1.25.
  EXPECT_NE(pesos[0].Corpo.find("\"peso\":1.250,"), std::string::npos) << "three decimals: " << pesos[0].Corpo;
}

// With CompararPesoAnterior=N every stable reading of the fixed 2 kg is posted, paced by
// IntervaloPosEnvioPesoAPI (200 ms), so three posts arrive well within the limit.
TEST_F(Postagem, SemCompararCadaLeituraEstavelPostadaNoRitmoDoIntervalo) {
  UsaSimulador({"--weight", "2"});
  EscreveConfig({{"Balanca/CompararPesoAnterior", "N"}, {"Service/IntervaloPosEnvioPesoAPI", "200"}});
  Inicia();
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 3, kLimite));
  for (const auto& c : Corpos("/api/pesos")) EXPECT_DOUBLE_EQ(c["peso"].get<double>(), 2.0);
}

// IntervaloZeraPesoAnterior forgets the last posted weight after 400 ms, so the unchanged 3 kg
// counts as new again.
TEST_F(Postagem, ZeraPesoAnteriorPorTempo) {
  UsaSimulador({"--weight", "3"});
  EscreveConfig({{"Service/IntervaloZeraPesoAnterior", "400"}});
  Inicia();
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 2, kLimite)) << "the resting product is posted again after 400 ms";
}

// A scale that sends by itself, read by the scale's own monitoring.
TEST_F(Postagem, MonitoramentoDaBalancaSemPerguntas) {
  // The simulator acts as a balLibratek that sends a frame every 50 ms without being asked.
  UsaSimulador({"--model", "balLibratek", "--period", "50"});
  // The model is stored as its enum's integer value. The service's polling is turned off and the
  // scale's own monitoring is turned on.
  EscreveConfig({{"Balanca/Modelo", std::to_string(static_cast<int>(TDEDeBALModelo::balLibratek))},
                 {"Service/MonitorarBalancaManual", "N"}, {"Balanca/MonitorarBalanca", "S"},
                 {"Balanca/IntervaloMonitorarMs", "50"}});
  Inicia();
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["balanca"]["estado"] == "online"; }, kLimite));
  simulador->Digita("w 0.75");
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  ASSERT_TRUE(EsperaEnvios(QuadroSimulado(TDEDeBALModelo::balLibratek, {.Peso = 0.75}), 20, kLimite));
  const auto corpos = Corpos("/api/pesos");
  EXPECT_EQ(corpos.size(), 1u);
  EXPECT_DOUBLE_EQ(corpos.at(0)["peso"].get<double>(), 0.75);
  EXPECT_EQ(corpos.at(0)["modelo"], "balLibratek");
  // No received-data lines in the simulator's log means the service never wrote to this scale.
  EXPECT_EQ(simulador->Vezes("RX <- "), 0u) << "a listening scale is never asked";
}

// With both sources enabled, readings come from the service's polling, seen as ENQ bytes reaching
// the simulator.
TEST_F(Postagem, ComAsDuasFontesALeituraDoServicoVence) {
  UsaSimulador({"--weight", "0.5"});
  EscreveConfig({{"Balanca/MonitorarBalanca", "S"}});
  Inicia();
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  EXPECT_GE(simulador->Vezes("RX <- [ENQ]"), 1u) << "the service polls the scale";
}

// With no reading source running, /peso reads the scale once on request and returns the model,
// weight, status and raw answer. Nothing is posted.
TEST_F(Postagem, SemFonteNadaPostadoEPesoSobDemanda) {
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}});
  // The answer is set before start, so the one read that /peso triggers gets a 1.5 kg frame.
  escala->Answer(kENQ, QuadroFilizola(1.5));
  Inicia();
  const RespostaServico r = PedeAoServico(portaServico, "/peso");
  ASSERT_EQ(r.Status, 200) << r.Corpo;
  const auto j = nlohmann::json::parse(r.Corpo);
  EXPECT_EQ(j["model"], "balFilizola");
  EXPECT_DOUBLE_EQ(j["weight"].get<double>(), 1.5);
  EXPECT_EQ(j["status"], "ok");
  EXPECT_EQ(j["answer_hex"], "02303135303003");
  // Exactly one ENQ received: the only read was the one /peso asked for.
  EXPECT_EQ(escala->Received(), kENQ) << "one read, on demand only";
  EXPECT_TRUE(Corpos("/api/pesos").empty());
}

}  // namespace
}  // namespace balvira::test
