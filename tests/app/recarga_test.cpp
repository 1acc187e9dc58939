// The reload request after a save, against a real loopback HTTP peer: the exact bytes sent,
// which answers confirm, the time limits, and when the service's port changes.

#include <chrono>
#include <cstdlib>

#include "janela_teste.h"
#include "support/http_server.h"

namespace balvira::teste {
namespace {

// These are the texts the window shows after saving. "\r" separates the two lines. The first text
// is used when the service confirmed the reload; the second in every other case.
const QString kConfirmada =
    QStringLiteral("Configurações salvas com sucesso!\rParâmetros atualizados no Serviço!");
const QString kNaoConfirmada = QStringLiteral(
    "Configurações salvas com sucesso!\rServiço assúmira novos parâmetros assim que "
    "inicializado/reinicializado!");

// These are the exact bytes of the one request. The Host line carries the port, the version comes
// from a build macro, and the blank line ends the headers with no body.
std::string PedidoEsperado(uint16_t porta) {
  return "GET /paramupdate HTTP/1.1\r\n"
         "Host: localhost:" + std::to_string(porta) + "\r\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
         "User-Agent: Balvira/" BALVIRA_VERSAO_ESPERADA "\r\n"
         "\r\n";
}

using JanelaRecarga = JanelaTeste;

// Each case has a name, which gtest uses for both the test name and PrintTo, the scripted answer,
// and whether that answer counts as a confirmation.
struct CasoResposta {
  const char* nome;
  RespostaHttp resposta;
  bool confirmada;
};

void PrintTo(const CasoResposta& caso, std::ostream* saida) { *saida << caso.nome; }

class JanelaRespostaDoServico : public JanelaTeste, public ::testing::WithParamInterface<CasoResposta> {};

// One request, exactly as specified, whatever the answer; the port follows the field only
// when the service confirmed.
TEST_P(JanelaRespostaDoServico, UmPedidoExatoEOResultado) {
  ServidorHttpTeste servidor({GetParam().resposta});
  GravaArquivo(ConfigSemAvisos(servidor.Porta()));
  Abre();
  // The field is set to a port that differs from the server's, so PortaServRun shows whether the
  // window adopted it.
  Campo("edPortaServ")->setText("51234");
  Salva();
  EXPECT_EQ(dialogos.mensagens,
            QStringList{GetParam().confirmada ? kConfirmada : kNaoConfirmada});
  EXPECT_EQ(janela->PortaServRun(), GetParam().confirmada ? 51234 : servidor.Porta());
  // Exactly one connection is made: no retry, and the 302 case shows that redirects are not
  // followed.
  ASSERT_EQ(servidor.Conexoes(), 1u);
  EXPECT_EQ(servidor.Recebido()[0], PedidoEsperado(servidor.Porta()));
}

// The listed cases confirm on 200, with or without a length, with chunked encoding, or with a 204
// after a 100 Continue. They do not confirm on 404, 500, 302, or a reply that is not HTTP.
INSTANTIATE_TEST_SUITE_P(
    Casos, JanelaRespostaDoServico,
    ::testing::Values(
        CasoResposta{"Ok200", RespostaFechando("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"),
                     true},
        CasoResposta{"Ok200CorpoAteFechar", RespostaFechando("HTTP/1.1 200 OK\r\n\r\ncorpo"), true},
        CasoResposta{"Ok200ConexaoMantida",
                     RespostaMantendoConexao("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                     true},
        CasoResposta{"NoContentApos100",
                     RespostaMantendoConexao("HTTP/1.1 100 Continue\r\n\r\n"
                                             "HTTP/1.1 204 No Content\r\n\r\n"),
                     true},
        CasoResposta{"Ok200EmPedacos",
                     RespostaMantendoConexao("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                             "\r\n5\r\nhello\r\n0\r\n\r\n"),
                     true},
        CasoResposta{"NaoEncontrado404",
                     RespostaFechando("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
                     false},
        CasoResposta{"Erro500",
                     RespostaFechando("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0"
                                      "\r\n\r\n"),
                     false},
        CasoResposta{"Redirecao302NaoSeguida",
                     RespostaMantendoConexao("HTTP/1.1 302 Found\r\nLocation: /paramupdate2\r\n"
                                             "Content-Length: 0\r\n\r\n"),
                     false},
        CasoResposta{"RespostaQueNaoEHttp", RespostaFechando("isto nao e http\r\n\r\n"), false}),
    [](const ::testing::TestParamInfo<CasoResposta>& info) { return info.param.nome; });

TEST_F(JanelaRecarga, NinguemEscutando) {
  // PortaLivre gives a port with no listener, so the connection fails, the save reports no
  // confirmation, and the running port stays the same.
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  GravaArquivo(ConfigSemAvisos(porta));
  Abre();
  Campo("edPortaServ")->setText("51234");
  Salva();
  EXPECT_EQ(dialogos.mensagens, QStringList{kNaoConfirmada});
  EXPECT_EQ(janela->PortaServRun(), porta);
}

TEST_F(JanelaRecarga, ServicoMudoAcabaNoLimiteEAJanelaSegue) {
  // The first connection gets no answer at all; the second gets a 200 reply.
  ServidorHttpTeste servidor(
      {SemResposta(), RespostaFechando("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
  GravaArquivo(ConfigSemAvisos(servidor.Porta()));
  Abre();
  // The limits are 1000 ms to connect and 1500 ms in total. Because the server accepts but stays
  // silent, the save blocks until the total limit, and the check allows 100 ms of timer slack.
  janela->DefineLimitesRecarga({1000, 1500});
  const auto inicio = std::chrono::steady_clock::now();
  Salva();
  const auto decorrido = std::chrono::steady_clock::now() - inicio;
  EXPECT_EQ(dialogos.mensagens, QStringList{kNaoConfirmada});
  EXPECT_GE(decorrido, std::chrono::milliseconds(1400));
  EXPECT_LT(decorrido, std::chrono::seconds(10));
  EXPECT_EQ(servidor.Recebido()[0], PedidoEsperado(servidor.Porta()));

  // A timed-out reload does not break the window: the next save uses the server's second answer
  // and confirms.
  Salva();
  EXPECT_EQ(dialogos.mensagens, (QStringList{kNaoConfirmada, kConfirmada}));
  EXPECT_EQ(servidor.Conexoes(), 2u);
}

TEST_F(JanelaRecarga, LimitesDeProducao) {
  const LimitesRecarga padrao;
  EXPECT_EQ(padrao.ConexaoMs, 5000);
  EXPECT_EQ(padrao.TotalMs, 15000);
  // The window is built directly here instead of through Abre, which would set test limits of
  // 2000/4000, so the defaults it starts with can be seen.
  TfrmTelaConfig nova(Caminho(), &dialogos);
  EXPECT_EQ(nova.LimitesDaRecarga().ConexaoMs, 5000);
  EXPECT_EQ(nova.LimitesDaRecarga().TotalMs, 15000);
}

TEST_F(JanelaRecarga, PortaMudaSoDepoisDeConfirmada) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  // The old port refuses the first request with a 500 and confirms the second.
  ServidorHttpTeste antigo({RespostaFechando("HTTP/1.1 500 Erro\r\nContent-Length: 0\r\n\r\n"),
                            RespostaFechando(ok)});
  ServidorHttpTeste novo({RespostaFechando(ok)});
  GravaArquivo(ConfigSemAvisos(antigo.Porta()));
  Abre();
  Campo("edPortaServ")->setText(QString::number(novo.Porta()));

  Salva();  // the running service still listens on the old port, and refuses
  EXPECT_EQ(antigo.Conexoes(), 1u);
  EXPECT_EQ(janela->PortaServRun(), antigo.Porta());
  Salva();  // asked on the old port again, and confirms
  EXPECT_EQ(antigo.Conexoes(), 2u);
  // PortaServRun moves to the new port only after a confirmation, so the third save is sent to the
  // new server.
  EXPECT_EQ(janela->PortaServRun(), novo.Porta());
  Salva();  // now the new one
  EXPECT_EQ(novo.Conexoes(), 1u);
  EXPECT_EQ(novo.Recebido()[0], PedidoEsperado(novo.Porta()));
  EXPECT_EQ(dialogos.mensagens, (QStringList{kNaoConfirmada, kConfirmada, kConfirmada}));
}

TEST_F(JanelaRecarga, PortaComLetrasGravaOPadraoEMantemAPortaEmExecucao) {
  ServidorHttpTeste servidor({RespostaFechando("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
  GravaArquivo(ConfigSemAvisos(servidor.Porta()));
  Abre();
  // With a non-numeric port, the file stores 50994 and the request still goes once to the running
  // port. The window reports no confirmation and keeps the running port.
  Campo("edPortaServ")->setText("abc");
  Salva();
  EXPECT_TRUE(LeArquivo()->starts_with("[Service]\r\nPorta=50994\r\n"));
  EXPECT_EQ(servidor.Conexoes(), 1u);
  EXPECT_EQ(dialogos.mensagens, QStringList{kNaoConfirmada});
  EXPECT_EQ(janela->PortaServRun(), servidor.Porta());
}

TEST_F(JanelaRecarga, PortaForaDaFaixaNaoEnviaNada) {
  // Ports outside 1 to 65535 are turned down as PortaInvalida by PedeRecargaParametros itself.
  for (int32_t porta : {0, -1, 65536, 70000})
    EXPECT_EQ(PedeRecargaParametros(porta, {1000, 1000}).Desfecho,
              DesfechoRecarga::PortaInvalida) << porta;

  // 70000 cut to 16 bits would be 4464: that port must hear nothing.
  ServidorHttpTeste vizinho({RespostaFechando("HTTP/1.1 200 OK\r\n\r\n")}, 70000 - 65536);
  // The file holds 70000 directly. After saving, both the field and the file still hold it.
  GravaArquivo("[Service]\r\nPorta=70000\r\n[Balanca]\r\nModelo=1\r\n");
  Abre();
  Salva();
  EXPECT_EQ(dialogos.mensagens, QStringList{kNaoConfirmada});
  EXPECT_EQ(Texto("edPortaServ"), "70000");
  EXPECT_NE(LeArquivo()->find("Porta=70000\r\n"), std::string::npos);
  // If port 4464 could not be bound, the server is not listening and the connection count is not
  // checked.
  if (vizinho.Escutando()) {
    EXPECT_EQ(vizinho.Conexoes(), 0u);
  }
}

// A proxy named in the environment is not used: the request goes straight to the service.
TEST_F(JanelaRecarga, IgnoraProxyDoAmbiente) {
  ServidorHttpTeste proxy({RespostaFechando("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
  ServidorHttpTeste servidor({RespostaFechando("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
  const std::string endereco = "http://127.0.0.1:" + std::to_string(proxy.Porta());
  // The overwrite flag 1 replaces any existing value. Both variables are unset right after the
  // call, before any expectation runs, so later tests in the process do not see them.
  setenv("http_proxy", endereco.c_str(), 1);
  setenv("ALL_PROXY", endereco.c_str(), 1);
  const ResultadoRecarga r = PedeRecargaParametros(servidor.Porta(), {2000, 4000});
  unsetenv("http_proxy");
  unsetenv("ALL_PROXY");
  // If the reload was not confirmed, Detalhe is printed as the reason.
  EXPECT_TRUE(r.Confirmada()) << r.Detalhe;
  EXPECT_EQ(proxy.Conexoes(), 0u);
  EXPECT_EQ(servidor.Conexoes(), 1u);
}

}  // namespace
}  // namespace balvira::teste
