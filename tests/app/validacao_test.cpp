// The consistency check before a save: its three texts, alone and together, and the answers.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "janela_teste.h"
#include "support/http_server.h"

namespace balvira::teste {
namespace {

// Expected text when no scale model is selected. Every case with combo index 0 expects it, and so
// does a file whose Modelo is outside the list. The texts are compared exactly, CR LF breaks
// included.
const QString kBalanca = QStringLiteral(
    "Erro: Balança não configurada!\r\n"
    "Verifique e forneça todos os parâmetros necessários para o funcionamento da balança.");
// Expected when manual monitoring is checked but the base URL or the endpoint is empty or only
// whitespace. Example: " \t " as URL in ManualComUrlEmBranco, or " " as endpoint in
// ModeloEWebhook.
const QString kWebhook = QStringLiteral(
    "Erro: Serviço configurado para Monitoramento Manual da Balança, mas os parâmetros da API "
    "(WebHook) não foram informados.\r\n"
    "Para que esse recurso funcione, configure os seguintes itens na guia \"API (WebHook):\r\n"
    "- URL Base\r\n"
    "- Endpoint para Envio do Peso");
// A warning rather than an error. It appears when both manual and native monitoring are checked,
// even when the webhook fields are filled (ManualENativo).
const QString kAviso = QStringLiteral(
    "Aviso: O serviço foi configurado para Monitorar o Peso da Balança Manualmente e também "
    "pelo Recurso Nativo da balança.\r\n"
    "Nesse caso, o Monitoramento Manual terá prioridade.");
// Added once, after all the joined texts, so a save asks a single question however many problems
// it found.
const QString kPergunta = QStringLiteral("\r\n\r\nDeseja gravar mesmo assim?");
const QString kSep = QStringLiteral("\r\n\r\n");

// One row of the table: the combo index, the manual checkbox, the URL and endpoint texts, the
// native checkbox, and the expected texts before the question.
struct CasoValidacao {
  const char* nome;
  int modelo;
  bool manual;
  const char* url;
  const char* endpoint;
  bool nativo;
  QString pergunta;  // empty: no question
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CasoValidacao& caso, std::ostream* saida) { *saida << caso.nome; }

class JanelaValidacao : public JanelaTeste, public ::testing::WithParamInterface<CasoValidacao> {};

TEST_P(JanelaValidacao, TextoDaPergunta) {
  const CasoValidacao& caso = GetParam();
  // The file holds only a [Service] section with a free port, so everything else the save checks
  // comes from the controls set below.
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  GravaArquivo("[Service]\r\nPorta=" + std::to_string(porta) + "\r\n");
  Abre();
  Lista("cmbBalanca")->setCurrentIndex(caso.modelo);
  Caixa("cbMonBalManuServ")->setChecked(caso.manual);
  Campo("edUrlWebHook")->setText(QString::fromUtf8(caso.url));
  Campo("edEndpointPeso")->setText(QString::fromUtf8(caso.endpoint));
  Caixa("chbMonitorar")->setChecked(caso.nativo);
  Salva();
  // An empty expectation means no question at all. Otherwise exactly one question is asked, equal
  // to the case's texts plus kPergunta.
  if (caso.pergunta.isEmpty())
    EXPECT_TRUE(dialogos.perguntas.isEmpty());
  else
    EXPECT_EQ(dialogos.perguntas, QStringList{caso.pergunta + kPergunta});
  EXPECT_TRUE(LeArquivo().has_value()) << "Yes, or no question, saves";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, JanelaValidacao,
    ::testing::Values(
        CasoValidacao{"SemModelo", 0, false, "", "", false, kBalanca},
        CasoValidacao{"SemModeloMesmoComTudoMonitorado", 0, false, "", "", true, kBalanca},
        CasoValidacao{"ManualSemUrl", 1, true, "", "/peso", false, kWebhook},
        CasoValidacao{"ManualComUrlEmBranco", 1, true, " \t ", "/peso", false, kWebhook},
        CasoValidacao{"ManualSemEndpoint", 1, true, "http://api", "", false, kWebhook},
        CasoValidacao{"ManualENativo", 1, true, "http://api", "/peso", true, kAviso},
        CasoValidacao{"TodosJuntos", 0, true, "", "", true,
                      kBalanca + kSep + kWebhook + kSep + kAviso},
        CasoValidacao{"ModeloEWebhook", 0, true, "http://api", " ", false,
                      kBalanca + kSep + kWebhook},
        CasoValidacao{"TudoCerto", 1, true, "http://api", "/peso", false, QString()},
        CasoValidacao{"NativoSemManual", 2, false, "", "", true, QString()}),
    [](const ::testing::TestParamInfo<CasoValidacao>& info) { return info.param.nome; });

using JanelaResposta = JanelaTeste;

// The file has no model, so each save asks. A No leaves the file byte for byte as it was and shows
// no message. A Yes writes Modelo=0 and shows exactly one message.
TEST_F(JanelaResposta, NaoCancelaSimGrava) {
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  GravaArquivo("[Service]\r\nPorta=" + std::to_string(porta) + "\r\n");
  const std::string antes = *LeArquivo();
  Abre();
  // One queued answer per question, taken in order.
  dialogos.respostas = {false};
  Salva();
  EXPECT_EQ(dialogos.perguntas.size(), 1);
  EXPECT_EQ(LeArquivo(), antes);
  EXPECT_TRUE(dialogos.mensagens.isEmpty());

  dialogos.respostas = {true};
  Salva();
  EXPECT_NE(LeArquivo()->find("Modelo=0\r\n"), std::string::npos);
  EXPECT_EQ(dialogos.mensagens.size(), 1);
}

// Modelo=40 is read from the file but is not in the combo's list; the save still treats the scale
// as unconfigured and asks.
TEST_F(JanelaResposta, ModeloForaDaListaAvisaEGravaOValorLido) {
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  GravaArquivo("[Service]\r\nPorta=" + std::to_string(porta) + "\r\n[Balanca]\r\nModelo=40\r\n");
  Abre();
  Salva();
  ASSERT_EQ(dialogos.perguntas.size(), 1);
  EXPECT_TRUE(dialogos.perguntas[0].startsWith(kBalanca));
}

// The real boxes: plain text, CR LF and lone CR as line breaks, and only Yes saves.
class CaixasDeMensagem : public ::testing::Test {
 protected:
  // Runs `naCaixa` on the modal box as soon as it shows; gives up after a generous bound so a
  // missing box fails the test instead of hanging it.
  static void QuandoAbrir(const std::function<void(QMessageBox&)>& naCaixa) {
    // Parented to the application so it keeps firing while the blocking call below runs the box's
    // own modal event loop.
    auto* vigia = new QTimer(qApp);
    // Shared because the lambda is copied into the connection and must count across every tick.
    auto tentativas = std::make_shared<int>(0);
    QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, tentativas, naCaixa] {
      auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // 1000 tries at 10 ms each gives about ten seconds before the wait stops with no box found.
      if (caixa == nullptr && ++*tentativas < 1000) return;
      vigia->stop();
      // deleteLater, because the timer cannot be deleted inside its own timeout slot.
      vigia->deleteLater();
      if (caixa != nullptr) naCaixa(*caixa);
    });
    vigia->start(10);
  }
};

// Esc, closing the window and the No button all answer false; Return answers true. The text is
// shown as plain text, with CR LF and lone CR both turned into LF: "<b>a</b>\r\nb\rc" becomes
// "<b>a</b>\nb\nc".
TEST_F(CaixasDeMensagem, EscEFecharSaoNao) {
  TDialogosQt dialogosQt(nullptr);
  QString textoMostrado;
  Qt::TextFormat formato = Qt::AutoText;
  // Must be armed before PerguntaSimNao, which blocks until the box is answered.
  QuandoAbrir([&](QMessageBox& caixa) {
    textoMostrado = caixa.text();
    formato = caixa.textFormat();
    QTest::keyClick(&caixa, Qt::Key_Escape);
  });
  EXPECT_FALSE(dialogosQt.PerguntaSimNao(QStringLiteral("<b>a</b>\r\nb\rc")));
  EXPECT_EQ(textoMostrado, "<b>a</b>\nb\nc");
  EXPECT_EQ(formato, Qt::PlainText);

  QuandoAbrir([](QMessageBox& caixa) { caixa.close(); });
  EXPECT_FALSE(dialogosQt.PerguntaSimNao(QStringLiteral("fechar")));

  QuandoAbrir([](QMessageBox& caixa) { QTest::keyClick(&caixa, Qt::Key_Return); });
  EXPECT_TRUE(dialogosQt.PerguntaSimNao(QStringLiteral("Enter é Sim")));

  QuandoAbrir([](QMessageBox& caixa) { caixa.button(QMessageBox::No)->click(); });
  EXPECT_FALSE(dialogosQt.PerguntaSimNao(QStringLiteral("Não")));
}

// Mensagem and Erro both show an Ok box in plain text. The lone CR in the first message becomes
// LF, and the markup in the second is shown literally.
TEST_F(CaixasDeMensagem, MensagemEErroEmTextoSimples) {
  TDialogosQt dialogosQt(nullptr);
  QStringList vistos;
  auto registra = [&](QMessageBox& caixa) {
    vistos << caixa.text();
    EXPECT_EQ(caixa.textFormat(), Qt::PlainText);
    caixa.button(QMessageBox::Ok)->click();
  };
  QuandoAbrir(registra);
  dialogosQt.Mensagem(QStringLiteral("Configurações salvas com sucesso!\rParâmetros"));
  QuandoAbrir(registra);
  dialogosQt.Erro(QStringLiteral("<i>Unable</i>"));
  EXPECT_EQ(vistos, (QStringList{"Configurações salvas com sucesso!\nParâmetros", "<i>Unable</i>"}));
}

}  // namespace
}  // namespace balvira::teste
