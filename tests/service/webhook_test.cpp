/*
 * Unit tests of the webhook client, run in-process against a local HTTP receiver: URL joining, the
 * choice of a CA file from the environment, the mapping of an HTTP status to an outcome, the post
 * itself, network failures and the retry backoff. Posta takes a PedidoPost and returns a
 * RespostaPost. DesfechoDe turns that response into Entregue, Repetir or Rejeitado. Recuo keeps
 * the growing wait between attempts until Zera resets it.
 */
#include "service/webhook.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/child_process_posix.h"
#include "support/receptor_http.h"

namespace balvira::service {
namespace {

TEST(Webhook, JuntaComUmaBarraSo) {
  EXPECT_EQ(JuntaUrl("http://h:1/api", "pesos"), "http://h:1/api/pesos");
  EXPECT_EQ(JuntaUrl("http://h:1/api/", "/pesos"), "http://h:1/api/pesos");
  EXPECT_EQ(JuntaUrl("http://h:1//", "//pesos"), "http://h:1/pesos");
  EXPECT_EQ(JuntaUrl("http://h:1", ""), "");
  EXPECT_EQ(JuntaUrl("", "pesos"), "");
}

// CURL_CA_BUNDLE wins over SSL_CERT_FILE, an empty value counts as unset, and the result names the
// variable that was used.
TEST(Webhook, AutoridadeDoAmbienteComoACurl) {
  struct Caso {
    std::optional<std::string> pacote, arquivo;  // CURL_CA_BUNDLE, SSL_CERT_FILE
    std::optional<std::string> variavel, escolhido;
  };
  const Caso casos[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"/a.pem", std::nullopt, "CURL_CA_BUNDLE", "/a.pem"},
      {std::nullopt, "/b.pem", "SSL_CERT_FILE", "/b.pem"},
      {"/a.pem", "/b.pem", "CURL_CA_BUNDLE", "/a.pem"},
      {"", "/b.pem", "SSL_CERT_FILE", "/b.pem"},
      {"", "", std::nullopt, std::nullopt},
  };
  // A nullopt in a case leaves that variable absent.
  for (const auto& caso : casos) {
    test::ScopedEnv pacote("CURL_CA_BUNDLE", caso.pacote);
    test::ScopedEnv arquivo("SSL_CERT_FILE", caso.arquivo);
    const auto autoridade = CertificadosDoAmbiente();
    // A label such as "/a.pem -" that identifies the case in failure messages.
    const std::string qual = caso.pacote.value_or("-") + " " + caso.arquivo.value_or("-");
    ASSERT_EQ(autoridade.has_value(), caso.variavel.has_value()) << qual;
    if (autoridade) {
      EXPECT_EQ(autoridade->Variavel, *caso.variavel) << qual;
      EXPECT_EQ(autoridade->Arquivo, *caso.escolhido) << qual;
    }
  }
}

// 2xx responses are delivered. Status 0 (no response), 401, 403, 408, 425, 429 and 5xx are
// retried. Other 4xx codes and a redirect are rejected.
TEST(Webhook, DesfechoDoStatus) {
  const std::pair<long, Desfecho> casos[] = {
      {200, Desfecho::Entregue}, {201, Desfecho::Entregue},  {204, Desfecho::Entregue},
      {0, Desfecho::Repetir},    {401, Desfecho::Repetir},   {403, Desfecho::Repetir},
      {408, Desfecho::Repetir},  {425, Desfecho::Repetir},   {429, Desfecho::Repetir},
      {500, Desfecho::Repetir},  {503, Desfecho::Repetir},   {400, Desfecho::Rejeitado},
      {404, Desfecho::Rejeitado}, {422, Desfecho::Rejeitado}, {301, Desfecho::Rejeitado}};
  for (const auto& [status, desfecho] : casos) {
    RespostaPost r;
    r.Status = status;
    EXPECT_EQ(DesfechoDe(r), desfecho) << status;
  }
}

// The receiver answers 422 with "Retry-After: 7" and a 300-byte body. The test checks the
// request's headers and body, that the response keeps only the first 200 bytes of the body, and
// that 7 seconds become 7000 ms.
TEST(Webhook, PostaComOsCabecalhosEOCorpo) {
  test::ReceptorHttp api;
  api.Responde([](const test::PedidoRecebido&) {
    return test::RespostaReceptor{422, "Retry-After: 7\r\n", std::string(300, 'e'), false};
  });
  // The fields in order: URL, token, idempotency key, body.
  PedidoPost p{JuntaUrl(api.Url(), "pesos"), "segredo", "1b4e28ba-2fa1-4d2b-883f-0016d3cca427",
               "{\"peso\":1.250}"};
  const RespostaPost r = Posta(p);
  ASSERT_TRUE(api.EsperaPedidos(1, 5000));
  const test::PedidoRecebido pedido = api.Pedidos().at(0);
  EXPECT_EQ(pedido.Metodo, "POST");
  EXPECT_EQ(pedido.Caminho, "/pesos");
  EXPECT_EQ(pedido.Cabecalho("content-type"), "application/json");
  EXPECT_EQ(pedido.Cabecalho("authorization"), "Bearer segredo");
  EXPECT_EQ(pedido.Cabecalho("idempotency-key"), p.IdempotencyKey);
  EXPECT_EQ(pedido.Cabecalho("user-agent"), AgenteDoServico());
  EXPECT_EQ(pedido.Corpo, p.Corpo);
  EXPECT_EQ(r.Status, 422);
  EXPECT_EQ(r.InicioCorpo, std::string(200, 'e'));
  EXPECT_EQ(r.RetryAfterMs, 7000);
}

// An empty token leaves out the Authorization header entirely, rather than sending an empty
// bearer.
TEST(Webhook, SemTokenSemAuthorization) {
  test::ReceptorHttp api;
  const RespostaPost r = Posta({api.Url() + "/p", "", "k", "{}"});
  EXPECT_EQ(r.Status, 200);
  ASSERT_TRUE(api.EsperaPedidos(1, 5000));
  EXPECT_EQ(api.Pedidos().at(0).Cabecalhos.count("authorization"), 0u);
}

// Three failures without an HTTP status, each giving Status 0 and Repetir: a refused connection,
// no answer within TotalMs, and cancellation through the flag.
TEST(Webhook, FalhasDeRedeSemStatus) {
  test::ReceptorHttp api;
  const std::string url = api.Url() + "/p";
  api.Para();
  const RespostaPost recusado = Posta({url, "", "k", "{}"});
  EXPECT_EQ(recusado.Status, 0);
  EXPECT_FALSE(recusado.Erro.empty());
  EXPECT_EQ(DesfechoDe(recusado), Desfecho::Repetir);

  ASSERT_TRUE(api.Retoma());
  // The receiver's fourth field set to true makes it accept the request and never answer.
  api.Responde([](const test::PedidoRecebido&) { return test::RespostaReceptor{200, {}, {}, true}; });
  PedidoPost silencioso{url, "", "k", "{}"};
  // TotalMs caps the whole post at 300 ms here.
  silencioso.TotalMs = 300;
  const RespostaPost semResposta = Posta(silencioso);
  EXPECT_EQ(semResposta.Status, 0);
  EXPECT_EQ(DesfechoDe(semResposta), Desfecho::Repetir);

  // Requests that reached the receiver so far: only the silent one, since the refused post never
  // arrived. The second request is therefore the one being cancelled. The thread raises the flag
  // as soon as that request is held.
  std::atomic<bool> abandona{false};
  std::thread corta([&] {
    api.EsperaPedidos(2, 5000);
    abandona = true;
  });
  const auto inicio = std::chrono::steady_clock::now();
  const RespostaPost abandonado = Posta({url, "", "k", "{}"}, &abandona);
  corta.join();
  EXPECT_EQ(abandonado.Status, 0);
  // Returning well within 10 s shows Posta watches the flag while waiting, instead of running to
  // its own time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}

// Without Retry-After each wait doubles from 1 s with up to ±20% jitter: 1000 gives 800..1200,
// then 2000 gives 1600..2400. Waits are capped at 300000 ms, so after many calls a wait stays
// between 240000 and 300000. A Retry-After value is returned as given, and Zera restarts from the
// first step.
TEST(Webhook, RecuoDobraAteCincoMinutosERespeitaRetryAfter) {
  Recuo recuo;
  const int64_t bases[] = {1000, 2000, 4000, 8000};
  for (const int64_t base : bases) {
    const int64_t espera = recuo.ProximaEsperaMs(std::nullopt);
    EXPECT_GE(espera, base * 8 / 10);
    EXPECT_LE(espera, base * 12 / 10);
  }
  for (int i = 0; i < 20; ++i) EXPECT_LE(recuo.ProximaEsperaMs(std::nullopt), 300000);
  EXPECT_GE(recuo.ProximaEsperaMs(std::nullopt), 240000);
  EXPECT_EQ(recuo.ProximaEsperaMs(3000), 3000);
  recuo.Zera();
  EXPECT_LE(recuo.ProximaEsperaMs(std::nullopt), 1200);
}

}  // namespace
}  // namespace balvira::service
