// Typing into the window: the key filters of the numeric fields, and the checks when the focus
// leaves the two real fields.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTabWidget>
#include <QtTest/QTest>

#include "janela_teste.h"
#include "util/decimal.h"

namespace balvira::teste {
namespace {

// One typing case. nome becomes the instantiated test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P.
struct CasoDigitacao {
  const char* nome;
  const char* campo;
  char separador;  // the regional decimal separator while typing
  const char* digitado;
  const char* resultado;
};

// gtest then prints only the case name instead of the raw bytes of the struct.
void PrintTo(const CasoDigitacao& caso, std::ostream* saida) { *saida << caso.nome; }

class JanelaDigitacao : public JanelaTeste, public ::testing::WithParamInterface<CasoDigitacao> {
 protected:
  // Cases may switch the separator to '.', so each one restores ',' and the tests that follow
  // start from the comma again.
  ~JanelaDigitacao() override { DefineSeparadores(','); }
};

// One key press and release per character, as a keyboard delivers them; unlike
// QTest::keyClicks this also types characters outside ASCII.
void Digita(QWidget* campo, const QString& texto) {
  for (const QChar c : texto) {
    // Letters and digits in Qt::Key share their code with upper-case ASCII, so ASCII characters
    // get a real key code. Any other character is sent as Key_unknown but still carries its text.
    const auto tecla = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
    QKeyEvent aperta(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
    QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
    QApplication::sendEvent(campo, &aperta);
    QApplication::sendEvent(campo, &solta);
  }
}

TEST_P(JanelaDigitacao, FiltroDeTeclas) {
  // Set before Abre, so the window is built under the separator of this case.
  DefineSeparadores(GetParam().separador);
  Abre();
  QLineEdit* campo = Campo(GetParam().campo);
  // Emptying the field leaves only the typed characters to compare.
  campo->clear();
  Digita(campo, QString::fromUtf8(GetParam().digitado));
  EXPECT_EQ(campo->text(), QString::fromUtf8(GetParam().resultado));
}

// Integer fields keep only ASCII digits: "1e3" gives "13" and "+7" gives "7". The two real fields
// also keep the current separator. With ',' the input "1a2.3,4" loses the letter and the dot and
// gives "123,4"; with '.' it loses the letter and the comma and gives "12.34".
INSTANTIATE_TEST_SUITE_P(
    Casos, JanelaDigitacao,
    ::testing::Values(
        CasoDigitacao{"TimeOut", "edtTimeOut", ',', "1a2.3,4 -5é", "12345"},
        CasoDigitacao{"IntervaloMonit", "edIntervaloMonit", ',', "x9,9", "99"},
        CasoDigitacao{"QtdTentativas", "edQtdTentaLerPeso", ',', "+7", "7"},
        CasoDigitacao{"IntervaloTentativas", "edIntervaloTentativas", ',', "1e3", "13"},
        CasoDigitacao{"DigitoNaoAscii", "edConsistirZeroMon", ',', "٣2", "2"},
        CasoDigitacao{"MargemVirgula", "edMargemTolerancia", ',', "1a2.3,4", "123,4"},
        CasoDigitacao{"PesoMinimo", "edPesoMinimoApi", ',', "0,00-5", "0,005"},
        CasoDigitacao{"MargemComPonto", "edMargemTolerancia", '.', "1a2.3,4", "12.34"},
        // No filter on the other fields.
        CasoDigitacao{"PortaSemFiltro", "edPortaServ", ',', "5a0.9", "5a0.9"},
        CasoDigitacao{"IdBalancaSemFiltro", "edIdBalanca", ',', "B-1,2", "B-1,2"},
        CasoDigitacao{"TerminadorSemFiltro", "edCaracterTerminator", ',', "#13", "#13"},
        CasoDigitacao{"UrlSemFiltro", "edUrlWebHook", ',', "http://a", "http://a"}),
    [](const ::testing::TestParamInfo<CasoDigitacao>& info) { return info.param.nome; });

using JanelaFiltro = JanelaTeste;

TEST_F(JanelaFiltro, DeixaPassarEdicaoEColagem) {
  Abre();
  QLineEdit* campo = Campo("edtTimeOut");
  campo->setText("123");
  campo->setCursorPosition(3);
  // Starting from "123" with the cursor at the end: Backspace removes 3, then Left plus Delete
  // removes 2, leaving "1". Editing keys are never filtered.
  QTest::keyClick(campo, Qt::Key_Backspace);
  QTest::keyClick(campo, Qt::Key_Left);
  QTest::keyClick(campo, Qt::Key_Delete);
  EXPECT_EQ(campo->text(), "1");
  // Ctrl+V inserts text without key events carrying the characters, so the digit filter does not
  // see it.
  QApplication::clipboard()->setText("ab,9");
  QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(campo->text(), "1ab,9") << "pasted text is not filtered";
}

// The exit checks need real focus changes, so the window is shown and active. A check runs
// from the event loop once the focus change is over; Processa lets it run.
class JanelaSaida : public JanelaTeste {
 protected:
  // Focus-out checks need a shown and active window. The Balança tab is made current because both
  // checked fields, margem and peso, live on it.
  void SetUp() override {
    Abre();
    janela->show();
    QApplication::setActiveWindow(janela.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    abas = Controle<QTabWidget>("pgConfig");
    abas->setCurrentWidget(Controle<QWidget>("tsBalanca"));
    margem = Campo("edMargemTolerancia");
    peso = Campo("edPesoMinimoApi");
  }
  // Three rounds give a check queued during the focus change, and the focus moves it makes, time
  // to finish before the test reads the result.
  static void Processa() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // TabFocusReason makes the move look like keyboard navigation, and the check on the field being
  // left then runs.
  static void Move(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    Processa();
  }
  QTabWidget* abas = nullptr;
  QLineEdit* margem = nullptr;
  QLineEdit* peso = nullptr;
};

TEST_F(JanelaSaida, ValorInvalidoVoltaOFocoNaAbaBalanca) {
  Move(margem);
  // "1,2,3" has two separators and is rejected. The message quotes the text and shows the
  // four-decimal format.
  margem->setText("1,2,3");
  QTest::keyClick(margem, Qt::Key_Tab);
  Processa();
  EXPECT_EQ(dialogos.mensagens,
            QStringList{"Valor Inválido: 1,2,3! Tente este formato (0,0000)"});
  EXPECT_EQ(QApplication::focusWidget(), margem);
  EXPECT_EQ(abas->currentWidget()->objectName(), "tsBalanca");

  // Leaving by another tab: the page "Balança" comes back with the field.
  margem->setText("");
  // Leaving through a tab switch also runs the check. An empty text is invalid too, and the page
  // switches back to Balança.
  abas->setCurrentWidget(Controle<QWidget>("tsWebhook"));
  Processa();
  EXPECT_EQ(dialogos.mensagens.size(), 2);
  EXPECT_EQ(dialogos.mensagens.value(1), "Valor Inválido: ! Tente este formato (0,0000)");
  EXPECT_EQ(abas->currentWidget()->objectName(), "tsBalanca");
  EXPECT_EQ(QApplication::focusWidget(), margem);
  EXPECT_TRUE(Controle<QWidget>("pnConfig")->isVisible());
}

TEST_F(JanelaSaida, ValoresValidosPassam) {
  // Accepted forms include a thousands dot with a decimal comma, a sign, surrounding spaces and an
  // exponent. Each round leaves both fields and ends on edIdBalanca with no message.
  for (const char* texto : {"0,0029", "1.000,0000", "-2", "  3 ", "5e-3"}) {
    Move(margem);
    margem->setText(texto);
    Move(peso);
    peso->setText(texto);
    Move(Campo("edIdBalanca"));
    EXPECT_EQ(QApplication::focusWidget(), Campo("edIdBalanca")) << texto;
  }
  EXPECT_TRUE(dialogos.mensagens.isEmpty()) << dialogos.mensagens.join("|").toStdString();
}

TEST_F(JanelaSaida, DoisCamposInvalidosNaoEntramEmLaco) {
  margem->setText("x");
  peso->setText("y");
  Move(margem);
  // Sending the focus back to margem leaves peso, which had only just received it. That return
  // must not run peso's check.
  Move(peso);  // leaving the tolerance: checked, the focus goes back to it
  EXPECT_EQ(dialogos.mensagens, QStringList{"Valor Inválido: x! Tente este formato (0,0000)"});
  EXPECT_EQ(QApplication::focusWidget(), margem);
  Processa();
  EXPECT_EQ(dialogos.mensagens.size(), 1) << "coming back is not leaving the other field";

  margem->setText("1");
  Move(peso);
  Move(Campo("edIdBalanca"));
  // Once margem is valid, leaving peso reports its own format, which has three decimals where
  // margem's has four.
  EXPECT_EQ(dialogos.mensagens.value(1), "Valor Inválido: y! Tente este formato (0,000)");
  EXPECT_EQ(dialogos.mensagens.size(), 2);
  EXPECT_EQ(QApplication::focusWidget(), peso);
}

TEST_F(JanelaSaida, SemVerificacaoParaSairFecharOuOutraJanela) {
  Move(margem);
  margem->setText("x");
  // Moving to Sair skips the check even though margem holds "x".
  Move(Controle<QPushButton>("btSair"));
  EXPECT_TRUE(dialogos.mensagens.isEmpty());

  Move(margem);
  QWidget outra;
  outra.show();
  // Activating another window takes the focus away without a check.
  QApplication::setActiveWindow(&outra);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  Processa();
  EXPECT_TRUE(dialogos.mensagens.isEmpty());
  outra.close();

  QApplication::setActiveWindow(janela.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
  Move(margem);
  // Closing the window runs no check either, and the close goes through.
  janela->close();
  Processa();
  EXPECT_FALSE(janela->isVisible());
  EXPECT_TRUE(dialogos.mensagens.isEmpty());
}

}  // namespace
}  // namespace balvira::teste
