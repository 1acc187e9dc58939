// Posts through the proxy the usual environment variables name (a real tinyproxy on
// loopback): http_proxy for http, HTTPS_PROXY for https (a CONNECT tunnel), none for a host
// NO_PROXY lists. The proxy's own log tells whether a post went through it.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"
#include "support/terminador_tls.h"

namespace balvira::test {
namespace {

// Time limit in milliseconds for each wait; these runs go through a proxy and, for https, a TLS
// front.
constexpr int kLimite = 20000;
const std::string kProxy = "<proxy>";  // stands for the proxy's URL in the cases below

// One case: its name, whether the API is reached over https through the TLS front, the environment
// variables to set, and whether the post should go through the proxy.
struct CasoProxy {
  const char* nome;
  bool https;
  std::vector<std::pair<std::string, std::string>> ambiente;
  bool pelaProxy;
};

// gtest calls PrintTo to show a parameter; printing only the name keeps failure messages short.
void PrintTo(const CasoProxy& caso, std::ostream* saida) { *saida << caso.nome; }

// Fixture: a test certificate authority, a TLS front for the fake API and a tinyproxy process on
// loopback.
class Proxy : public ServicoEmProcesso, public ::testing::WithParamInterface<CasoProxy> {
 protected:
  // Skips when a tool is missing. Otherwise it creates the authority, issues a localhost
  // certificate and starts the TLS front forwarding to the API's plain port.
  void SetUp() override {
    if (!FindProgram("tinyproxy") || !FindProgram("openssl") || !FindProgram("socat"))
      GTEST_SKIP() << "tinyproxy, openssl and socat are needed (Debian packages tinyproxy-bin, openssl, socat)";
    std::string porque;
    CertificadoServidor certificado;
    ASSERT_TRUE(autoridade.Cria(porque) && autoridade.Emite("DNS:localhost", certificado, porque) &&
                tls.Inicia(certificado, api.Porta(), porque))
        << porque;
    // A port reported free may be taken before tinyproxy binds it, so up to three fresh ports are
    // tried.
    for (int tentativa = 0; tentativa < 3 && !proxy.Running(); ++tentativa) {
      portaProxy = PeerProcess::FreePort();
      // tinyproxy listens on and accepts only loopback and allows CONNECT only to the TLS front's
      // port. LogLevel Connect puts each request in its output, which the test reads.
      const std::string conf = proxy.WriteFile("tinyproxy.conf", "Port " + std::to_string(portaProxy) +
                                                                     "\nListen 127.0.0.1\nAllow 127.0.0.1\nConnectPort " +
                                                                     std::to_string(tls.Porta()) + "\nLogLevel Connect\n");
      proxy.Start("tinyproxy", {"-d", "-c", conf}, portaProxy, porque);
    }
    ASSERT_TRUE(proxy.Running()) << porque;
  }

  AutoridadeDeTeste autoridade;
  TerminadorTls tls;
  PeerProcess proxy;
  uint16_t portaProxy = 0;
};

// Every proxy variable is cleared first so the outer environment cannot leak into a case. The test
// authority is trusted through CURL_CA_BUNDLE, then the case's own variables are set. The
// ScopedEnv objects live in the vector for the whole test.
TEST_P(Proxy, PostPassaPelaProxyQueOAmbienteManda) {
  const CasoProxy& caso = GetParam();
  std::vector<std::unique_ptr<ScopedEnv>> ambiente;
  for (const char* nome : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"})
    ambiente.push_back(std::make_unique<ScopedEnv>(nome, std::nullopt));
  ambiente.push_back(std::make_unique<ScopedEnv>("CURL_CA_BUNDLE", autoridade.Certificado()));
  const std::string urlProxy = "http://127.0.0.1:" + std::to_string(portaProxy);
  for (const auto& [nome, valor] : caso.ambiente)
    ambiente.push_back(std::make_unique<ScopedEnv>(nome, valor == kProxy ? urlProxy : valor));
  // https cases use localhost, the DNS name on the issued certificate, on the TLS front's port.
  const std::string url = caso.https ? "https://localhost:" + std::to_string(tls.Porta()) : api.Url();
  EscreveConfig({{"Webhook/URL", url + "/api/"}});
  Inicia();

  // The first status post is enough to tell which path the service took.
  ASSERT_TRUE(EsperaCorpos("/api/status", 1, kLimite)) << servico->Output() << proxy.Output();
  // The expected log line: for https the CONNECT that opens the tunnel, for http a POST with the
  // absolute URL.
  const std::string pedido = caso.https ? "CONNECT localhost:" + std::to_string(tls.Porta())
                                        : "POST " + api.Url() + "/api/status";
  if (caso.pelaProxy) {
    EXPECT_TRUE(WaitUntil([&] { return proxy.Output().find(pedido) != std::string::npos; }, kLimite))
        << pedido << "\n" << proxy.Output();
  } else {
    // No request line at all in the proxy's log means nothing went through it.
    EXPECT_EQ(proxy.Output().find("Request ("), std::string::npos) << proxy.Output();
  }
  // A plain post that went through the proxy carries its mark.
  if (!caso.https) {
    // The Via header names tinyproxy exactly when the post was proxied. This is checked only for
    // plain http, because through a tunnel the proxy cannot add headers.
    EXPECT_EQ(api.Pedidos().front().Cabecalho("via").find("tinyproxy") != std::string::npos, caso.pelaProxy);
  }
}

// Each case's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Casos, Proxy,
    ::testing::Values(CasoProxy{"HttpPeloHttpProxy", false, {{"http_proxy", kProxy}}, true},
                      CasoProxy{"HttpsPeloHttpsProxy", true, {{"HTTPS_PROXY", kProxy}}, true},
                      CasoProxy{"HttpsPeloAllProxy", true, {{"ALL_PROXY", kProxy}}, true},
                      CasoProxy{"HttpsProxyNaoServeHttp", false, {{"HTTPS_PROXY", kProxy}}, false},
                      CasoProxy{"NoProxyHttp", false, {{"http_proxy", kProxy}, {"NO_PROXY", "127.0.0.1"}}, false},
                      CasoProxy{"NoProxyHttps", true, {{"HTTPS_PROXY", kProxy}, {"no_proxy", "localhost"}}, false}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace balvira::test
