// The built service against a pty scale and a loopback API: which readings become posts, with
// what headers and fields, from both sources of readings.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

constexpr int kLimite = 15000;

class Postagem : public ServicoEmProcesso {};

TEST_F(Postagem, ProdutoEmRepousoUmaVezDoisIguaisDuasVezesComCabecalhosECampos) {
  EscreveConfig();
  Inicia();
  ASSERT_TRUE(EsperaPerguntas(3, kLimite));
  escala->Answer(kENQ, QuadroFilizola(1.25));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  ASSERT_TRUE(EsperaPerguntas(10, kLimite)) << "the product rests on the pan";
  escala->Answer(kENQ, QuadroFilizola(0));
  ASSERT_TRUE(EsperaPerguntas(3, kLimite));
  escala->Answer(kENQ, kFilizolaInstavel);
  ASSERT_TRUE(EsperaPerguntas(5, kLimite));
  escala->Answer(kENQ, QuadroFilizola(1.25));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 2, kLimite));
  escala->Answer(kENQ, QuadroFilizola(0.004));  // below the minimum
  ASSERT_TRUE(EsperaPerguntas(10, kLimite));

  const auto corpos = Corpos("/api/pesos");
  ASSERT_EQ(corpos.size(), 2u);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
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
  EXPECT_EQ(corpos[1]["sequencia"].get<int64_t>(), corpos[0]["sequencia"].get<int64_t>() + 1)
      << "no status change happened between the two weighings";

  std::vector<PedidoRecebido> pesos;
  for (const auto& p : api.Pedidos())
    if (p.Caminho == "/api/pesos") pesos.push_back(p);
  ASSERT_EQ(pesos.size(), 2u);
  EXPECT_EQ(pesos[0].Metodo, "POST");
  EXPECT_EQ(pesos[0].Cabecalho("content-type"), "application/json");
  EXPECT_EQ(pesos[0].Cabecalho("authorization"), "Bearer token-secreto-123");
  EXPECT_EQ(pesos[0].Cabecalho("idempotency-key"), corpos[0]["id"]);
  EXPECT_EQ(pesos[0].Cabecalho("user-agent"), "Balvira/" + Status()["versao"].get<std::string>());
  EXPECT_NE(pesos[0].Corpo.find("\"peso\":1.250,"), std::string::npos) << "three decimals: " << pesos[0].Corpo;
}

TEST_F(Postagem, SemCompararCadaLeituraEstavelPostadaNoRitmoDoIntervalo) {
  EscreveConfig({{"Balanca/CompararPesoAnterior", "N"}, {"Service/IntervaloPosEnvioPesoAPI", "200"}});
  Inicia();
  escala->Answer(kENQ, QuadroFilizola(2));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 3, kLimite));
  for (const auto& c : Corpos("/api/pesos")) EXPECT_DOUBLE_EQ(c["peso"].get<double>(), 2.0);
}

TEST_F(Postagem, ZeraPesoAnteriorPorTempo) {
  EscreveConfig({{"Service/IntervaloZeraPesoAnterior", "400"}});
  Inicia();
  escala->Answer(kENQ, QuadroFilizola(3));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 2, kLimite)) << "the resting product is posted again after 400 ms";
}

TEST_F(Postagem, MonitoramentoDaBalancaSemPerguntas) {
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}, {"Balanca/MonitorarBalanca", "S"},
                 {"Balanca/IntervaloMonitorarMs", "50"}});
  Inicia();
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["balanca"]["estado"] == "online"; }, kLimite));
  escala->SendEvery(QuadroFilizola(0.75), 50);
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  ASSERT_TRUE(WaitUntil([&] { return escala->FramesSent() > 20; }, kLimite));
  escala->StopSending();
  const auto corpos = Corpos("/api/pesos");
  EXPECT_EQ(corpos.size(), 1u);
  EXPECT_DOUBLE_EQ(corpos.at(0)["peso"].get<double>(), 0.75);
  EXPECT_EQ(escala->Received(), "") << "a listening scale is never asked";
}

TEST_F(Postagem, ComAsDuasFontesALeituraDoServicoVence) {
  EscreveConfig({{"Balanca/MonitorarBalanca", "S"}});
  Inicia();
  escala->Answer(kENQ, QuadroFilizola(0.5));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  EXPECT_GE(escala->Received().size(), 1u) << "the service polls the scale";
}

TEST_F(Postagem, SemFonteNadaPostadoEPesoSobDemanda) {
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}});
  escala->Answer(kENQ, QuadroFilizola(1.5));
  Inicia();
  const RespostaServico r = PedeAoServico(portaServico, "/peso");
  ASSERT_EQ(r.Status, 200) << r.Corpo;
  const auto j = nlohmann::json::parse(r.Corpo);
  EXPECT_EQ(j["model"], "balFilizola");
  EXPECT_DOUBLE_EQ(j["weight"].get<double>(), 1.5);
  EXPECT_EQ(j["status"], "ok");
  EXPECT_EQ(j["answer_hex"], "02303135303003");
  EXPECT_EQ(escala->Received(), kENQ) << "one read, on demand only";
  EXPECT_TRUE(Corpos("/api/pesos").empty());
}

}  // namespace
}  // namespace balvira::test
