// Delivery through API outages, wrong tokens, rejections and kill -9: nothing accepted is lost,
// nothing is delivered under two ids.

#include <gtest/gtest.h>

#include <thread>
#include <map>
#include <mutex>
#include <set>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

constexpr int kLimite = 20000;

class Entrega : public ServicoEmProcesso {
 protected:
  // Weighings from a scale whose weight changes with every read (CompararPesoAnterior off
  // would post a resting weight too; distinct weights keep each one recognisable).
  void ProduzPesagens(size_t n) {
    std::vector<std::string> quadros;
    // Weighing i is 1.00 + 0.01 i kg, so 20 weighings run from 1.00 to 1.19, and each delivery can
    // be tied to its place in the sequence.
    for (size_t i = 0; i < n; ++i) quadros.push_back(QuadroFilizola(1.0 + 0.01 * static_cast<double>(i)));
    quadros.push_back(kFilizolaInstavel);
    escala->AnswerInTurn(kENQ, quadros);
  }

  // The weights the API took (answered 2xx), in order, from the policy's own records.
  struct Registro {
    std::mutex trava;
    std::vector<nlohmann::json> entregues;
  };
  // Wraps a status function into a receiver policy. Only 2xx answers to /api/pesos are recorded,
  // and they are recorded under the mutex because the test reads r while the receiver is still
  // answering.
  ReceptorHttp::Politica Registrando(Registro& r, const std::function<int(const PedidoRecebido&)>& status) {
    return [&r, status](const PedidoRecebido& p) {
      const int s = status(p);
      if (s >= 200 && s < 300 && p.Caminho == "/api/pesos") {
        std::lock_guard l(r.trava);
        r.entregues.push_back(nlohmann::json::parse(p.Corpo));
      }
      // false answers normally; true is the no-answer reply used for the silence phase.
      return RespostaReceptor{s, {}, {}, false};
    };
  }
  size_t Entregues(Registro& r) {
    std::lock_guard l(r.trava);
    return r.entregues.size();
  }
};

TEST_F(Entrega, ApiForaDoArRecusa500E503SilencioDepoisEntregaTodasEmOrdem) {
  constexpr size_t kPesagens = 20;
  // An empty status endpoint keeps status posts out, so every request the receiver sees is a
  // weight post and pedidos[0] is the first attempt.
  EscreveConfig({{"Webhook/EndpointEnvioStatus", ""}});
  api.Para();  // refused
  Inicia();
  ProduzPesagens(kPesagens);
  // All 20 weighings wait in the outbox while the API refuses connections.
  ASSERT_TRUE(EsperaStatus([&](const auto& s) { return s["outbox"]["pendentes"] == kPesagens; }, kLimite));

  std::mutex trava;
  std::vector<std::string> fases = {"500", "503", "silencio"};
  Registro r;
  // The first three requests, whatever they carry, get 500, then 503 with Retry-After 1, then no
  // answer. Every later request goes to the recording policy.
  api.Responde([&, politica = Registrando(r, [](const PedidoRecebido&) { return 200; })](const PedidoRecebido& p) {
    std::string fase;
    {
      std::lock_guard l(trava);
      if (!fases.empty()) {
        fase = fases.front();
        fases.erase(fases.begin());
      }
    }
    if (fase == "500") return RespostaReceptor{500, {}, "falha", false};
    if (fase == "503") return RespostaReceptor{503, "Retry-After: 1\r\n", {}, false};
    if (fase == "silencio") return RespostaReceptor{200, {}, {}, true};
    return politica(p);
  });
  ASSERT_TRUE(api.Retoma());
  // The backoff grew during the outage; a reload starts the next attempt at once.
  ASSERT_EQ(PedeAoServico(portaServico, "/paramupdate").Status, 200);
  // The limit is longer than kLimite because three failed attempts come first.
  ASSERT_TRUE(WaitUntil([&] { return Entregues(r) >= kPesagens; }, 60000)) << Status().dump();
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["outbox"]["pendentes"] == 0; }, kLimite));

  std::lock_guard l(r.trava);
  ASSERT_EQ(r.entregues.size(), kPesagens);
  std::set<std::string> ids;
  for (size_t i = 0; i < r.entregues.size(); ++i) {
    ids.insert(r.entregues[i]["id"].get<std::string>());
    // Delivery follows the order weighed: the i-th accepted post carries 1.0 + 0.01 i kg and a
    // higher sequence than the one before.
    EXPECT_DOUBLE_EQ(r.entregues[i]["peso"].get<double>(), 1.0 + 0.01 * static_cast<double>(i)) << "in order";
    if (i > 0) {
      EXPECT_GT(r.entregues[i]["sequencia"].get<int64_t>(), r.entregues[i - 1]["sequencia"].get<int64_t>());
    }
  }
  // Twenty distinct ids: no weighing was delivered under two ids.
  EXPECT_EQ(ids.size(), kPesagens);
  // The first attempt after the outage saw 500, then 503, then silence, each retried with the same id.
  const auto pedidos = api.Pedidos();
  ASSERT_GE(pedidos.size(), 4u);
  // Requests 0 to 2 failed, so request 3 carries the first weighing again and must reuse its
  // idempotency key.
  EXPECT_EQ(pedidos[0].Cabecalho("idempotency-key"), pedidos[3].Cabecalho("idempotency-key"));
}

// The whole chain as at a counter: balvira-sim as the scale, products placed and taken off
// while the API is down; once it is back every weighing arrives, by the rules, in order, once.
TEST_F(Entrega, PesagensDoSimuladorComAApiForaDoArChegamTodasEmOrdem) {
  UsaSimulador();
  EscreveConfig({{"Webhook/EndpointEnvioStatus", ""}});
  api.Para();
  Inicia();
  struct Produto {
    const char* digitado;
    double kg;
  };
  // Two equal products one after the other; each rests on the pan for a few reads.
  const std::vector<Produto> produtos = {{"w 1.25", 1.25}, {"w 1,25", 1.25}, {"w 0.5", 0.5}, {"w 2", 2}};
  // Each product rests until the service has read it three times, then the pan is zeroed for three
  // reads, so two equal products in a row still count as two. The second is typed with a comma and
  // expected as the same 1.25 kg.
  for (const auto& p : produtos) {
    simulador->Digita(p.digitado);
    ASSERT_TRUE(EsperaEnvios(QuadroFilizola(p.kg), 3, kLimite)) << p.digitado;
    simulador->Digita("z");
    ASSERT_TRUE(EsperaEnvios(QuadroFilizola(0), 3, kLimite));
  }
  // One pending weighing per product: nothing was lost or merged while the API was down.
  ASSERT_TRUE(EsperaStatus([&](const auto& s) { return s["outbox"]["pendentes"] == produtos.size(); }, kLimite))
      << Status().dump();

  Registro r;
  api.Responde(Registrando(r, [](const PedidoRecebido&) { return 200; }));
  ASSERT_TRUE(api.Retoma());
  ASSERT_EQ(PedeAoServico(portaServico, "/paramupdate").Status, 200);  // no wait for the backoff
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["outbox"]["pendentes"] == 0; }, kLimite));
  std::lock_guard l(r.trava);
  ASSERT_EQ(r.entregues.size(), produtos.size());
  std::set<std::string> ids;
  for (size_t i = 0; i < produtos.size(); ++i) {
    EXPECT_DOUBLE_EQ(r.entregues[i]["peso"].get<double>(), produtos[i].kg) << "in order";
    ids.insert(r.entregues[i]["id"].get<std::string>());
  }
  EXPECT_EQ(ids.size(), produtos.size());
}

TEST_F(Entrega, Erro401AteOTokenCorrigidoPeloParamupdateEntaoEntregaLogo) {
  EscreveConfig({{"Webhook/EndpointEnvioStatus", ""}, {"Webhook/Token", "token-velho-111"}});
  Registro r;
  api.Responde(Registrando(r, [](const PedidoRecebido& p) {
    // Only the new token is accepted, and it is answered with 201, so any 2xx counts as delivered.
    return p.Cabecalho("authorization") == "Bearer token-novo-222" ? 201 : 401;
  }));
  Inicia();
  ProduzPesagens(1);
  ASSERT_TRUE(api.EsperaPedidos(3, kLimite)) << "401 is retried";  // the next wait is about 4 s
  // Both keys are given again because EscreveConfig resets default keys on each call.
  EscreveConfig({{"Webhook/EndpointEnvioStatus", ""}, {"Webhook/Token", "token-novo-222"}});
  const auto antes = std::chrono::steady_clock::now();
  const RespostaServico recarga = PedeAoServico(portaServico, "/paramupdate");
  ASSERT_EQ(recarga.Status, 200) << recarga.Corpo;
  ASSERT_TRUE(WaitUntil([&] { return Entregues(r) == 1; }, kLimite));
  // Under 2.5 s, while the pending wait was about 4 s: the reload itself started the next attempt.
  EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(2500)) << "not after the backoff";

  const std::string status = PedeAoServico(portaServico, "/status").Corpo;
  const std::string logs = TodosOsLogs();
  // Neither token may appear in /status or in any log, the process's own output included.
  for (const std::string token : {"token-velho-111", "token-novo-222"}) {
    EXPECT_EQ(status.find(token), std::string::npos) << status;
    EXPECT_EQ(logs.find(token), std::string::npos) << logs;
  }
  EXPECT_NE(logs.find("HTTP 401"), std::string::npos) << "each outcome is logged";
}

TEST_F(Entrega, Erro400RejeitaContaESegue) {
  EscreveConfig({{"Webhook/EndpointEnvioStatus", ""}});
  Registro r;
  std::atomic<bool> primeiro{true};
  // exchange makes only the very first request, the first weighing, get 400.
  api.Responde(Registrando(r, [&](const PedidoRecebido&) { return primeiro.exchange(false) ? 400 : 200; }));
  Inicia();
  ProduzPesagens(2);
  ASSERT_TRUE(WaitUntil([&] { return Entregues(r) == 1; }, kLimite));
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["outbox"]["rejeitados"] == 1 && s["outbox"]["pendentes"] == 0; },
                           kLimite));
  std::lock_guard l(r.trava);
  // The rejected 1.00 kg is counted in rejeitados and dropped, and the 1.01 kg after it is still
  // delivered.
  EXPECT_DOUBLE_EQ(r.entregues.at(0)["peso"].get<double>(), 1.01) << "the second weighing went on";
  EXPECT_NE(TodosOsLogs().find("Rejeitado peso"), std::string::npos);
}

TEST_F(Entrega, KillMenos9DuranteAEntregaNaoPerdeNemDuplicaIds) {
  constexpr size_t kPesagens = 30;
  EscreveConfig({{"Webhook/EndpointEnvioStatus", ""}});
  api.Para();
  Inicia();
  ProduzPesagens(kPesagens);
  ASSERT_TRUE(EsperaStatus([&](const auto& s) { return s["outbox"]["pendentes"] == kPesagens; }, kLimite));
  Registro r;
  api.Responde(Registrando(r, [](const PedidoRecebido&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a slow API: kills land mid-post
    return 200;
  }));
  ASSERT_TRUE(api.Retoma());
  // Five kills: round k waits for k + 1 new requests since the previous restart, so the kills land
  // after 1 to 5 requests, some of them mid-post.
  for (int morte = 0; morte < 5; ++morte) {
    const size_t vistos = api.Pedidos().size();
    ASSERT_TRUE(api.EsperaPedidos(vistos + 1 + static_cast<size_t>(morte), kLimite));
    MataComSigkill();
    Inicia();
  }
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["outbox"]["pendentes"] == 0; }, 60000));

  // A weighing posted before a kill may be posted again with the same id, so entregues can hold
  // repeats. The checks therefore use sets: one id per sequence, one sequence per id, and all 30
  // weights present.
  std::map<int64_t, std::set<std::string>> idsPorSequencia;
  std::map<std::string, std::set<int64_t>> sequenciasPorId;
  std::set<double> pesos;
  std::lock_guard l(r.trava);
  for (const auto& c : r.entregues) {
    idsPorSequencia[c["sequencia"].get<int64_t>()].insert(c["id"].get<std::string>());
    sequenciasPorId[c["id"].get<std::string>()].insert(c["sequencia"].get<int64_t>());
    pesos.insert(c["peso"].get<double>());
  }
  EXPECT_EQ(pesos.size(), kPesagens) << "every weighing reached the API";
  EXPECT_EQ(idsPorSequencia.size(), kPesagens);
  for (const auto& [seq, ids] : idsPorSequencia) EXPECT_EQ(ids.size(), 1u) << "sequence " << seq;
  for (const auto& [id, seqs] : sequenciasPorId) EXPECT_EQ(seqs.size(), 1u) << id;
}

}  // namespace
}  // namespace balvira::test
