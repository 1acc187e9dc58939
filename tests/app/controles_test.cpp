// The window as the operator first sees it: every control with its name, kind, caption,
// state and tab order; the arrangement inside the fixed client area; the visual style; and
// pictures of the three tabs for the documentation.

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>

#include "app/amethyst_kamri.h"
#include "geometria_janela.h"
#include "janela_teste.h"
#include "scale/DEDeBALModelo.h"

namespace balvira::teste {
namespace {

// Kind of widget a table row expects. Confere maps Edit to QLineEdit, Caixa to QCheckBox, Lista
// and ListaEditavel to QComboBox (they differ only in isEditable), Botao to QPushButton,
// BotaoFigura to QToolButton, Texto to QLabel and Memo to QPlainTextEdit.
enum class Tipo { Edit, Caixa, Lista, ListaEditavel, Botao, BotaoFigura, Texto, Memo };

// One row of the expected start state. nome is the objectName looked up through Controle<QWidget>.
// habilitado is compared with isEnabled.
struct Controle_ {
  const char* nome;
  Tipo tipo;
  const char* legenda;  // the label above a field, or the control's own caption
  // Compared with !isHidden rather than isVisible. That reads the widget's own hidden flag, so the
  // rows hold while the window itself has not been shown yet.
  bool visivel;
  bool habilitado;
};

// Every control of the window in tab order within its tab or panel.
const Controle_ kServico[] = {
    {"edPortaServ", Tipo::Edit, "Porta", true, true},
    {"cbAtivarLogServ", Tipo::Caixa, "Ativar log", true, true},
    {"cbMonBalManuServ", Tipo::Caixa, "Monitorar Peso Balança Manualmente", true, true},
    {"edIntervaloMonitorPesoManual", Tipo::Edit, "Intervalo Monitora Peso Manualmente", true, true},
    {"edIntervaloPosEnvPesoApi", Tipo::Edit, "Intervalo Pós Envio Peso API", true, true},
    {"edIntervaloVerificaBal", Tipo::Edit, "Intervalo Verifica Comunicação Balança", true, true},
    {"edPerArmzLog", Tipo::Edit, "Período Armazenamento Logs", true, true},
    {"cbTipoLogServ", Tipo::Lista, "Tipo de log", false, true},
    {"edZerarPesoLido", Tipo::Edit, "Intervalo Zerar Peso Lido Anteriormente", true, true}};
// Every control in this table must also have pnConfig as its direct parent, and the table's order
// must be the tab order inside that panel.
const Controle_ kPainelConfig[] = {
    {"cmbBalanca", Tipo::Lista, "Modelo", true, true},
    {"cmbPortaSerial", Tipo::ListaEditavel, "Porta Serial", true, true},
    {"cmbBaudRate", Tipo::Lista, "Baud rate", true, true},
    {"cmbDataBits", Tipo::Lista, "Data Bits", true, true},
    {"cmbParity", Tipo::Lista, "Parity", true, true},
    {"cmbStopBits", Tipo::Lista, "Stop Bits", true, true},
    {"cmbHandShaking", Tipo::Lista, "Handshaking", true, true},
    {"edtTimeOut", Tipo::Edit, "TimeOut", true, true},
    {"ckbAtivarLog", Tipo::Caixa, "Ativar Log balança", true, true},
    {"edIdBalanca", Tipo::Edit, "ID Balança", true, true},
    {"chbMonitorar", Tipo::Caixa, "Monitorar a Balança", true, true},
    {"edIntervaloMonit", Tipo::Edit, "Intervalo Monitora Balança (ms)", true, true},
    {"edQtdTentaLerPeso", Tipo::Edit, "Qtd Tentativas Leitura Erro", true, true},
    {"edIntervaloTentativas", Tipo::Edit, "Intervalo Tentativas (ms)", true, true},
    {"edMargemTolerancia", Tipo::Edit, "Margem Tolerâcia Variação Peso", true, true},
    {"edPesoMinimoApi", Tipo::Edit, "Peso Mínimo Envio API", true, true},
    {"edConsistirZeroMon", Tipo::Edit, "Qtd Consistir Zero (Monitora)", true, true},
    {"edCaracterTerminator", Tipo::Edit, "Caracter Terminator", true, true},
    {"cbCompararPesoAnt", Tipo::Caixa, "Comparar Peso Anterior", true, true}};
// Rows with a nullptr legenda have no caption of their own and no buddy label, so Confere checks
// only their kind, visibility and enabled state. The tab-order test does not walk this table.
const Controle_ kPainelOpcoes[] = {
    {"btnConectar", Tipo::Botao, "Ativar", true, true},
    {"btnDesconectar", Tipo::Botao, "Desativar", false, false},
    {"btnLerPeso", Tipo::Botao, "Ler Peso", true, false},
    {"edPrecoKg", Tipo::Edit, nullptr, true, false},
    {"btEnviarPrecoKg", Tipo::Botao, "Enviar Preço/Kg", true, false},
    {"Memo1", Tipo::Memo, nullptr, true, true},
    {"edLog", Tipo::Edit, nullptr, false, true},
    {"SbArqLog", Tipo::BotaoFigura, "...", false, true},
    {"btAtivarTara", Tipo::Botao, "Ativar Tara", false, true},
    {"btDesativarTara", Tipo::Botao, "Desativar Tara", false, true},
    {"btZerarDispositivo", Tipo::Botao, "Zerar Dispositivo", false, true},
    {"btLigarDisplay", Tipo::Botao, "Ligar Display", false, true},
    {"btDesligarDisplay", Tipo::Botao, "Desligar Display", false, true}};
// Its last row, edTokenWebHook, also starts the sequence that checks the focus chain from the tabs
// into the bottom bar.
const Controle_ kWebhook[] = {
    {"edIdIntegracao", Tipo::Edit, "ID Integração", true, true},
    {"edUrlWebHook", Tipo::Edit, "URL Base", true, true},
    {"edEndpointPeso", Tipo::Edit, "Endpoint para Envio do Peso", true, true},
    {"edEndpointStatus", Tipo::Edit, "Endpoint para Envio do Status", true, true},
    {"edTokenWebHook", Tipo::Edit, "Token Autenticação", true, true}};
// The two buttons of the bottom bar pBotao. They sit outside the tab widget, so they are reached
// after every tab in the focus chain.
const Controle_ kBarra[] = {{"btnSalvarConfig", Tipo::Botao, "Salvar Config", true, true},
                            {"btSair", Tipo::Botao, "Sair", true, true}};

// Scans every QLabel in the control's top-level window and takes the text of the first one whose
// buddy is this control. An empty QString means no label points at it, which then fails the
// caption comparison in Confere.
QString Legenda(QWidget* controle) {
  for (QLabel* l : controle->window()->findChildren<QLabel*>())
    if (l->buddy() == controle) return l->text();
  return {};
}

// Same scan, but it reports the label's own hidden flag. It returns false when no buddy label
// exists.
bool LegendaVisivel(QWidget* controle) {
  for (QLabel* l : controle->window()->findChildren<QLabel*>())
    if (l->buddy() == controle) return !l->isHidden();
  return false;
}

// Fixture that builds the window in SetUp through Abre without showing it. Tests that need real
// geometry, exposure or focus call show themselves.
class JanelaControles : public JanelaTeste {
 protected:
  void SetUp() override { Abre(); }

  void Confere(const Controle_& c) {
    // One test checks dozens of controls, so the name is attached to every failure raised inside
    // this call.
    SCOPED_TRACE(c.nome);
    QWidget* w = Controle<QWidget>(c.nome);
    switch (c.tipo) {
      case Tipo::Edit:
        EXPECT_TRUE(qobject_cast<QLineEdit*>(w));
        // Qt's default maxLength is 32767, so this passes only if the window raises the limit on
        // every edit field.
        EXPECT_GT(static_cast<QLineEdit*>(w)->maxLength(), 1000000);
        break;
      case Tipo::Caixa:
        // An ASSERT here stops the row before the static_cast reads a caption from a widget of the
        // wrong class.
        ASSERT_TRUE(qobject_cast<QCheckBox*>(w));
        EXPECT_EQ(static_cast<QCheckBox*>(w)->text(), QString::fromUtf8(c.legenda));
        break;
      case Tipo::Lista:
      case Tipo::ListaEditavel:
        ASSERT_TRUE(qobject_cast<QComboBox*>(w));
        // One branch serves both list kinds. The editable flag must match exactly, so a Lista that
        // turns editable fails as well.
        EXPECT_EQ(static_cast<QComboBox*>(w)->isEditable(), c.tipo == Tipo::ListaEditavel);
        break;
      case Tipo::Botao:
        ASSERT_TRUE(qobject_cast<QPushButton*>(w));
        EXPECT_EQ(static_cast<QPushButton*>(w)->text(), QString::fromUtf8(c.legenda));
        break;
      case Tipo::BotaoFigura:
        ASSERT_TRUE(qobject_cast<QToolButton*>(w));
        EXPECT_EQ(static_cast<QToolButton*>(w)->text(), QString::fromUtf8(c.legenda));
        break;
      case Tipo::Texto:
        EXPECT_TRUE(qobject_cast<QLabel*>(w));
        break;
      case Tipo::Memo:
        EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(w));
        break;
    }
    // Only edits and lists carry their caption in a separate buddy QLabel. Check boxes and buttons
    // already compared their own text above, and a nullptr legenda means the field has no label.
    if (c.legenda != nullptr && (c.tipo == Tipo::Edit || c.tipo == Tipo::Lista ||
                                 c.tipo == Tipo::ListaEditavel)) {
      EXPECT_EQ(Legenda(w), QString::fromUtf8(c.legenda));
      // The label follows its field. For example, cbTipoLogServ is hidden, so its "Tipo de log"
      // label must be hidden too.
      EXPECT_EQ(LegendaVisivel(w), c.visivel);
    }
    // For example, btnDesconectar starts hidden and disabled, while btnLerPeso starts shown but
    // disabled.
    EXPECT_EQ(!w->isHidden(), c.visivel);
    EXPECT_EQ(w->isEnabled(), c.habilitado);
  }

  // The tab order among the named controls, following the window's focus chain.
  std::vector<std::string> OrdemDeTabulacao(const std::vector<std::string>& nomes) {
    std::vector<std::string> ordem;
    // The walk starts from the first expected name rather than from wherever focus happens to be.
    QWidget* w = Controle<QWidget>(nomes.front().c_str());
    // Follows nextInFocusChain and records each listed name the first time it is met. The chain is
    // circular, so the 500-step cap ends the loop when a name is never reached; the result is then
    // shorter than nomes and the comparison fails.
    for (size_t passos = 0; passos < 500 && ordem.size() < nomes.size(); ++passos) {
      const std::string nome = w->objectName().toStdString();
      if (std::find(nomes.begin(), nomes.end(), nome) != nomes.end() &&
          std::find(ordem.begin(), ordem.end(), nome) == ordem.end())
        ordem.push_back(nome);
      w = w->nextInFocusChain();
    }
    return ordem;
  }
};

// Equal minimum and maximum sizes fix the client area at 617x481. The bottom bar spans the full
// width over the last 41 rows (440 + 41 = 481).
TEST_F(JanelaControles, JanelaCaptionTamanhoFixoEAbas) {
  EXPECT_EQ(janela->objectName(), "frmTelaConfig");
  EXPECT_EQ(janela->windowTitle(), "Balvira");
  EXPECT_EQ(janela->minimumSize(), QSize(617, 481));
  EXPECT_EQ(janela->maximumSize(), QSize(617, 481));
  EXPECT_FALSE(janela->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(janela->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(janela->font().pointSize(), 8);
  EXPECT_EQ(janela->font().families().value(0), "Tahoma");

  auto* abas = Controle<QTabWidget>("pgConfig");
  ASSERT_EQ(abas->count(), 3);
  const char* nomes[] = {"tsService", "tsBalanca", "tsWebhook"};
  const char* titulos[] = {"Serviço", "Balança", "API (WebHook)"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(abas->widget(i)->objectName(), nomes[i]);
    EXPECT_EQ(abas->tabText(i), QString::fromUtf8(titulos[i]));
  }
  auto* barra = Controle<QWidget>("pBotao");
  EXPECT_EQ(barra->geometry(), QRect(0, 440, 617, 41));
  EXPECT_LT(Controle<QWidget>("btnSalvarConfig")->x(), Controle<QWidget>("btSair")->x());
  // QRect::right() is the last pixel column. So btSair ends at column 612, leaving columns 613 to
  // 616 free on the right.
  EXPECT_EQ(Controle<QWidget>("btSair")->geometry().right() + 5, 617);
}

// The order matches the tabs: Serviço, then API (WebHook), then the Balança panels, and finally
// the bottom bar.
TEST_F(JanelaControles, CadaControleComNomeTipoLegendaEEstado) {
  for (const Controle_& c : kServico) Confere(c);
  for (const Controle_& c : kWebhook) Confere(c);
  for (const Controle_& c : kPainelConfig) Confere(c);
  for (const Controle_& c : kPainelOpcoes) Confere(c);
  for (const Controle_& c : kBarra) Confere(c);

  EXPECT_EQ(Campo("edPrecoKg")->text(), "9,99");
  // sttPeso and sttResposta are output labels kept out of the tables, because they have no caption
  // or state to compare; they must start empty.
  for (const char* saida : {"sttPeso", "sttResposta"})
    EXPECT_EQ(Controle<QLabel>(saida)->text(), "") << saida;
  EXPECT_EQ(Controle<QPlainTextEdit>("Memo1")->toPlainText(), "");
  EXPECT_TRUE(Controle<QLabel>("sttPeso")->font().bold());
  EXPECT_EQ(Controle<QLabel>("sttPeso")->font().pixelSize(), 16);
  EXPECT_EQ(Controle<QToolButton>("btSearchPorts")->toolTip(), "Procurar Impressoras USB");
  EXPECT_FALSE(Controle<QToolButton>("btSearchPorts")->icon().isNull());
  const QString dica = "Monitora balança que possui o envio de peso recorrente";
  EXPECT_EQ(Caixa("chbMonitorar")->toolTip(), dica);
  EXPECT_EQ(Caixa("cbCompararPesoAnt")->toolTip(), dica);
  // The three panels hang directly on the Balança page. ControlesVisiveis relies on this one level
  // of "pn" panels when it gathers the controls to check for layout.
  for (const char* painel : {"pnConfig", "pnOpcoes", "pnOpcoesAdicionais"})
    EXPECT_EQ(Controle<QWidget>(painel)->parentWidget()->objectName(), "tsBalanca") << painel;
  for (const Controle_& c : kPainelConfig)
    EXPECT_EQ(Controle<QWidget>(c.nome)->parentWidget()->objectName(), "pnConfig") << c.nome;
}

TEST_F(JanelaControles, EntradasDasListas) {
  auto itens = [&](const char* nome) {
    QStringList r;
    for (int i = 0; i < Lista(nome)->count(); ++i) r << Lista(nome)->itemText(i);
    return r;
  };
  QStringList modelos;
  // Builds the expected list from Modelos() rather than writing it out. The combo must therefore
  // list the models in that table's order, and the count pins the table at 37 entries.
  for (const InfoModelo& m : Modelos()) modelos << QString::fromUtf8(m.Nome.data(), m.Nome.size());
  EXPECT_EQ(modelos.size(), 37);
  EXPECT_EQ(itens("cmbBalanca"), modelos);
  EXPECT_EQ(itens("cmbPortaSerial"),
            (QStringList{"COM1", "COM2", "COM3", "COM4", "TCP:192.168.0.10:9600"}));
  EXPECT_EQ(itens("cmbBaudRate"), (QStringList{"110", "300", "600", "1200", "2400", "4800", "9600",
                                               "14400", "19200", "38400", "56000", "57600"}));
  EXPECT_EQ(itens("cmbDataBits"), (QStringList{"5", "6", "7", "8"}));
  EXPECT_EQ(itens("cmbParity"), (QStringList{"none", "odd", "even", "mark", "space"}));
  // The expected list ends with an empty entry, so the combo holds four items.
  EXPECT_EQ(itens("cmbStopBits"), (QStringList{"s1", "s1,5", "s2", ""}));
  EXPECT_EQ(itens("cmbHandShaking"), (QStringList{"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}));
  // cbTipoLogServ starts hidden, but it still holds its two entries.
  EXPECT_EQ(itens("cbTipoLogServ"), (QStringList{"Gerar Texto", "Enviar API (WebHook)"}));
}

TEST_F(JanelaControles, OrdemDeTabulacao) {
  auto nomes = [](const auto& tabela) {
    std::vector<std::string> r;
    for (const Controle_& c : tabela) r.push_back(c.nome);
    return r;
  };
  // Each table is checked on its own, starting from its first row, so the comparison covers order
  // within a tab and not across tabs.
  for (const auto& esperado : {nomes(kServico), nomes(kPainelConfig), nomes(kWebhook)})
    EXPECT_EQ(OrdemDeTabulacao(esperado), esperado);
  // The tabs come before the bottom bar.
  const std::vector<std::string> fim = {"edTokenWebHook", "btnSalvarConfig", "btSair"};
  // Starting at the webhook tab's last field, the chain must reach Salvar Config and then Sair.
  EXPECT_EQ(OrdemDeTabulacao(fim), fim);
  // With NoFocus the search button stays out of the focus chain, so Tab never lands on it between
  // the configuration fields.
  EXPECT_EQ(Controle<QToolButton>("btSearchPorts")->focusPolicy(), Qt::NoFocus);
}

// Shown, the window starts on the first tab with the first field ready for typing; shown again
// (after the operator moved on) it leaves the focus where it was.
TEST_F(JanelaControles, FocoInicialNoPrimeiroCampo) {
  // Selecting the third tab before the first show proves that showing the window itself switches
  // back to tab 0.
  Controle<QTabWidget>("pgConfig")->setCurrentIndex(2);
  janela->show();
  EXPECT_EQ(Controle<QTabWidget>("pgConfig")->currentIndex(), 0);
  EXPECT_EQ(janela->focusWidget(), Campo("edPortaServ"));
  janela->hide();
  // Calling setFocus while the window is hidden only records the focus widget. The second show
  // must keep that choice instead of resetting to edPortaServ.
  Campo("edIdIntegracao")->setFocus();
  janela->show();
  EXPECT_EQ(janela->focusWidget(), Campo("edIdIntegracao"));
}

// Inside the fixed client area every shown control lies within its page, and no caption is
// covered by another control, cut by the page's edge or cut short.
TEST_F(JanelaControles, ArranjoCabeNaJanela) {
  janela->show();
  // Sizes and size hints are checked on real geometry, so the window must be exposed before the
  // layout checks run.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
  ConfereArranjoDasAbas(Controle<QTabWidget>("pgConfig"));
  auto* adicionais = Controle<QWidget>("pnOpcoesAdicionais");
  // The extra-options panel is placed at an x no smaller than its parent's width, which puts it
  // past the right edge of the Balança page.
  EXPECT_GE(adicionais->x(), adicionais->parentWidget()->width());
}

TEST(EstiloAmethystKamri, AplicaOuDeixaOPadrao) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  const QColor ametista(0x8E, 0x5C, 0xC2);
  const QString estiloAntes = QApplication::style()->name();
  const QPalette paletaAntes = QApplication::palette();
  // A resource path that does not exist must fail with a message naming the style. It must leave
  // the style sheet, the style and the palette exactly as they were.
  const auto erro = AplicarEstiloAmethystKamri(*app, QStringLiteral(":/estilo/nao-existe.qss"));
  ASSERT_TRUE(erro.has_value());
  EXPECT_TRUE(erro->contains("Amethyst Kamri"));
  EXPECT_EQ(app->styleSheet(), "");
  EXPECT_EQ(QApplication::style()->name(), estiloAntes);
  EXPECT_EQ(QApplication::palette(), paletaAntes);

  // With the default sheet, nullopt means success. The palette's highlight becomes 0x8E5CC2, and
  // the sheet text carries the same color as "#8e5cc2".
  EXPECT_EQ(AplicarEstiloAmethystKamri(*app), std::nullopt);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), ametista);
  EXPECT_TRUE(app->styleSheet().contains("#8e5cc2"));
  // Clearing the sheet keeps later tests in the same process unstyled. The Fusion style set by the
  // call stays in place underneath.
  app->setStyleSheet(QString());
  EXPECT_EQ(QApplication::style()->name(), "fusion") << "the style under the sheet";
}

// Pictures of the three tabs, under the visual style, for docs/.
TEST_F(JanelaControles, FotografaAsAbas) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_EQ(AplicarEstiloAmethystKamri(*app), std::nullopt);
  janela->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
  // The folder comes from the macro BALVIRA_PASTA_SAIDA_TESTE. Each picture is also checked for
  // size and variety of color.
  FotografaAsAbas(*janela, Controle<QTabWidget>("pgConfig"), QStringLiteral(BALVIRA_PASTA_SAIDA_TESTE));
  // The sheet is cleared so the tests that follow run without the style.
  app->setStyleSheet(QString());
}

}  // namespace
}  // namespace balvira::teste
