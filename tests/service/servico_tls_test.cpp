// Posts over https: certificates are verified against the system's store, or against the
// private authority an integrator names in CURL_CA_BUNDLE or SSL_CERT_FILE. A post the API's
// certificate does not allow is not delivered: the reason is logged and it waits in the outbox
// for the next attempt.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"
#include "support/terminador_tls.h"
#include "util/text.h"

namespace balvira::test {
namespace {

constexpr int kLimite = 20000;

class ApiHttps : public ServicoEmProcesso {
 protected:
  void SetUp() override {
    std::string porque;
    if (!FindProgram("openssl") || !FindProgram("socat"))
      GTEST_SKIP() << "openssl and socat are needed (Debian packages openssl, socat)";
    ASSERT_TRUE(autoridade.Cria(porque)) << porque;
  }

  // The API behind TLS with a certificate for `nomes`, the service pointed at it through `host`.
  void ApiComCertificado(const std::string& nomes, const std::string& host = "localhost") {
    CertificadoServidor certificado;
    std::string porque;
    ASSERT_TRUE(autoridade.Emite(nomes, certificado, porque)) << porque;
    tls.push_back(std::make_unique<TerminadorTls>());
    ASSERT_TRUE(tls.back()->Inicia(certificado, api.Porta(), porque)) << porque;
    EscreveConfig({{"Webhook/URL", "https://" + host + ":" + std::to_string(tls.back()->Porta()) + "/api/"}});
  }

  // The first post (the scale's "online") failed twice: it was kept and tried again.
  bool FalhouDuasVezes() {
    return WaitUntil([&] { return ContaOcorrencias(servico->Output(), "Não entregue status 1 (") >= 2; }, kLimite);
  }

  AutoridadeDeTeste autoridade;
  std::vector<std::unique_ptr<TerminadorTls>> tls;
  ScopedEnv semPacote{"CURL_CA_BUNDLE", std::nullopt};
  ScopedEnv semArquivo{"SSL_CERT_FILE", std::nullopt};
  ScopedEnv semProxy{"https_proxy", std::nullopt};
  ScopedEnv semProxyMaiusculo{"HTTPS_PROXY", std::nullopt};
  ScopedEnv semProxyGeral{"ALL_PROXY", std::nullopt};
};

class AutoridadePrivada : public ApiHttps, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutoridadePrivada, SemElaNadaEntregueEGuardadoComEleEntregue) {
  ApiComCertificado("DNS:localhost,IP:127.0.0.1");
  Inicia();
  ASSERT_TRUE(FalhouDuasVezes()) << servico->Output();
  EXPECT_NE(servico->Output().find("SSL certificate problem"), std::string::npos) << servico->Output();
  EXPECT_TRUE(api.Pedidos().empty());
  EXPECT_GE(Status()["outbox"]["pendentes"].get<int>(), 1);
  Para();

  ScopedEnv confia(GetParam(), autoridade.Certificado());
  Inicia();
  ASSERT_TRUE(EsperaCorpos("/api/status", 1, kLimite)) << servico->Output();
  EXPECT_EQ(Corpos("/api/status").front()["sequencia"], 1) << "the post kept from before";
  EXPECT_NE(servico->Output().find("Certificados https confiáveis: " + autoridade.Certificado() + " (" + GetParam() + ")"),
            std::string::npos)
      << servico->Output();
  std::string verificacao;
  EXPECT_EQ(RunProgram(CaminhoDoServico(), {"--config", config, "--check-config"}, verificacao), 0);
  EXPECT_NE(verificacao.find("certificados https: " + autoridade.Certificado() + " (" + GetParam() + ")"),
            std::string::npos)
      << verificacao;
}

INSTANTIATE_TEST_SUITE_P(Variaveis, AutoridadePrivada, ::testing::Values("CURL_CA_BUNDLE", "SSL_CERT_FILE"));

// A trusted authority does not make any name good: the certificate must name the host the
// URL names, a DNS name or an address.
TEST_F(ApiHttps, NomeQueNaoEODoCertificadoRecusado) {
  ScopedEnv confia("CURL_CA_BUNDLE", autoridade.Certificado());
  const struct {
    const char* nomes;
    const char* host;
  } casos[] = {{"DNS:outro.exemplo", "localhost"}, {"DNS:localhost", "127.0.0.1"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.host);
    ApiComCertificado(caso.nomes, caso.host);
    Inicia();
    ASSERT_TRUE(FalhouDuasVezes()) << servico->Output();
    EXPECT_NE(servico->Output().find(std::string("target host name '") + caso.host + "'"), std::string::npos)
        << servico->Output();
    EXPECT_TRUE(api.Pedidos().empty());
    Para();
  }
}

}  // namespace
}  // namespace balvira::test
