// The window's controls: names, captions, places, initial states and tab order. Places are
// left, top and width inside the tab or panel; each field's caption sits just above it.

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "app/telaConfig.h"

namespace balvira {
namespace {

// Fixed window size. The tab widget gets the height left above the button bar: 481 - 41 = 440, so
// the pages end where the bar begins.
constexpr int kLarguraJanela = 617;
constexpr int kAlturaJanela = 481;
// Height of the bottom bar. CriaBarraBotoes places it at y = 481 - 41 = 440, and its buttons are
// 33 high with a 4 pixel margin.
constexpr int kAlturaBarraBotoes = 41;
// Height of every line edit. Lists get one pixel more (22), and the port search button gets two
// more (23), so they line up beside the edits.
constexpr int kAlturaCampo = 21;
constexpr int kAlturaCaixa = 17;
// Legenda moves a caption up by this distance from its field's top. For example, edPortaServ at y
// 44 gets its caption at y 25.
constexpr int kLegendaServico = 19;  // caption above a field on the tab "Serviço"
constexpr int kLegendaOutras = 16;   // on the other tabs
// QLineEdit cuts text at 32767 characters by default; a long token must survive a save.
constexpr int kMaximoCaracteres = 1 << 24;

// Declared here because HerdaFonte, Nomeia and Legenda use it before its definition further down.
QFont FonteDaJanela();

// An application style sheet set before the window exists gives a control the application's
// font when it is first polished (which sizing does), not the one it inherits from the window:
// on a desktop whose default font is larger, captions then grow past their labels. So every
// control carries the window's font itself, before anything measures it.
void HerdaFonte(QWidget* controle) { controle->setFont(FonteDaJanela()); }

// Gives a control its object name and the window font, and hands the same pointer back with its
// own type, so creation, naming and font fit in one expression. Legenda builds its caption's name
// from the field's object name, so a field must pass through here before its caption is made.
template <class W>
W* Nomeia(W* controle, const char* nome) {
  controle->setObjectName(QString::fromLatin1(nome));
  HerdaFonte(controle);
  return controle;
}

// Makes the caption for an already placed field. It is named "lb" plus the field's name, sized to
// its text, and put `distancia` pixels above the field. The label is returned so a caller can hide
// it.
QLabel* Legenda(QWidget* pai, const QString& texto, QWidget* campo, int distancia) {
  auto* legenda = new QLabel(texto, pai);
  legenda->setObjectName(QStringLiteral("lb") + campo->objectName());
  HerdaFonte(legenda);
  legenda->setTextFormat(Qt::PlainText);
  // The label must be sized to its text before its width is used in the clamp below.
  legenda->adjustSize();
  // A wider font than the window was drawn for must not push a caption past its panel's edge.
  const int direita = pai->width() - 3;
  // Example: a field at x 194 on pnConfig (width 352) with a 180 pixel caption gives direita 349
  // and x = min(194, 169) = 169, so the caption shifts left. The outer max keeps a caption wider
  // than the panel at x 0 rather than negative.
  const int x = std::max(0, std::min(campo->x(), direita - legenda->width()));
  legenda->move(x, campo->y() - distancia);
  legenda->setBuddy(campo);
  return legenda;
}

// A free-standing label with no field, sized to its text and placed at the given point.
QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto, int x, int y) {
  auto* rotulo = Nomeia(new QLabel(texto, pai), nome);
  rotulo->setTextFormat(Qt::PlainText);
  rotulo->adjustSize();
  rotulo->move(x, y);
  return rotulo;
}

// A line edit with the fixed field height. Its length limit is raised so long values such as the
// token are not cut.
QLineEdit* Campo(QWidget* pai, const char* nome, int x, int y, int largura) {
  auto* campo = Nomeia(new QLineEdit(pai), nome);
  campo->setMaxLength(kMaximoCaracteres);
  campo->setGeometry(x, y, largura, kAlturaCampo);
  return campo;
}

// Editable lists also raise the limit on their inner line edit, since that edit is what holds
// typed text. Items are added before the geometry is set.
QComboBox* Lista(QWidget* pai, const char* nome, int x, int y, int largura,
                 const QStringList& itens, bool editavel = false) {
  auto* lista = Nomeia(new QComboBox(pai), nome);
  lista->setEditable(editavel);
  if (editavel) lista->lineEdit()->setMaxLength(kMaximoCaracteres);
  lista->addItems(itens);
  lista->setGeometry(x, y, largura, kAlturaCampo + 1);
  return lista;
}

// A check box is never narrower than its size hint, so its text is not clipped when the font
// renders wider than the given width.
QCheckBox* Caixa(QWidget* pai, const char* nome, const QString& texto, int x, int y,
                 int largura) {
  auto* caixa = Nomeia(new QCheckBox(texto, pai), nome);
  caixa->setGeometry(x, y, std::max(largura, caixa->sizeHint().width()), kAlturaCaixa);
  return caixa;
}

QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto, int x, int y,
                   int largura, int altura) {
  auto* botao = Nomeia(new QPushButton(texto, pai), nome);
  botao->setGeometry(x, y, largura, altura);
  return botao;
}

// A panel always starts at the top of its parent and takes the parent's height at the moment it is
// created.
QFrame* Painel(QWidget* pai, const char* nome, int x, int largura, QFrame::Shadow sombra) {
  auto* painel = Nomeia(new QFrame(pai), nome);
  painel->setFrameStyle(QFrame::Panel | sombra);
  painel->setGeometry(x, 0, largura, pai->height());
  return painel;
}

// A magnifying glass drawn here, so the port search button needs no picture file.
QIcon IconeLupa() {
  // A 16x16 transparent pixmap. The lens is an 8 pixel circle from (2,2) to (10,10), and the
  // handle runs from its lower right edge to (14,14).
  QPixmap figura(16, 16);
  figura.fill(Qt::transparent);
  QPainter pintor(&figura);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.setPen(QPen(QColor(0x4B, 0x2A, 0x73), 2));
  pintor.drawEllipse(QRectF(2, 2, 8, 8));
  pintor.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
  return QIcon(figura);
}

// Candidate families in order of preference, so a system without the first one falls back to the
// next. The SansSerif hint covers the case where none of them exists.
QFont FonteDaJanela() {
  QFont fonte;
  fonte.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                     QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  fonte.setStyleHint(QFont::SansSerif);
  fonte.setPointSize(8);
  return fonte;
}

}  // namespace

// Builds the whole window in a fixed order: window settings, the three tabs, the button bar, then
// the tab order. The tab order needs every control to exist already.
void TfrmTelaConfig::CriaControles() {
  setObjectName(QStringLiteral("frmTelaConfig"));
  setWindowTitle(QStringLiteral("Balvira"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Fixed size together with the flags above. No maximize hint is given, so only minimize and
  // close are offered.
  setFixedSize(kLarguraJanela, kAlturaJanela);
  setFont(FonteDaJanela());

  pgConfig = Nomeia(new QTabWidget(this), "pgConfig");
  pgConfig->setGeometry(0, 0, kLarguraJanela, kAlturaJanela - kAlturaBarraBotoes);
  CriaAbaServico();
  CriaAbaBalanca();
  CriaAbaWebhook();
  CriaBarraBotoes();
  DefineOrdemTabulacao();
  // The parts the controls make themselves (a list's edit and popup) as well.
  for (QWidget* parte : findChildren<QWidget*>())
    if (!parte->testAttribute(Qt::WA_SetFont)) HerdaFonte(parte);
}

void TfrmTelaConfig::CriaAbaServico() {
  // Pages are created without a parent; addTab makes the tab widget their owner.
  tsService = Nomeia(new QWidget, "tsService");
  pgConfig->addTab(tsService, QStringLiteral("Serviço"));
  QWidget* p = tsService;
  const int d = kLegendaServico;

  // The Serviço fields form one column at x 29. The edits step down 48 pixels at a time (44, 140,
  // 188, 236, 284, 332), leaving room for each caption.
  edPortaServ = Campo(p, "edPortaServ", 29, 44, 145);
  Legenda(p, QStringLiteral("Porta"), edPortaServ, d);
  cbAtivarLogServ = Caixa(p, "cbAtivarLogServ", QStringLiteral("Ativar log"), 29, 71, 126);
  cbMonBalManuServ = Caixa(p, "cbMonBalManuServ",
                           QStringLiteral("Monitorar Peso Balança Manualmente"), 29, 94, 228);
  edIntervaloMonitorPesoManual = Campo(p, "edIntervaloMonitorPesoManual", 29, 140, 145);
  Legenda(p, QStringLiteral("Intervalo Monitora Peso Manualmente"),
          edIntervaloMonitorPesoManual, d);
  edIntervaloPosEnvPesoApi = Campo(p, "edIntervaloPosEnvPesoApi", 29, 188, 145);
  Legenda(p, QStringLiteral("Intervalo Pós Envio Peso API"), edIntervaloPosEnvPesoApi, d);
  edIntervaloVerificaBal = Campo(p, "edIntervaloVerificaBal", 29, 236, 145);
  Legenda(p, QStringLiteral("Intervalo Verifica Comunicação Balança"), edIntervaloVerificaBal,
          d);
  edPerArmzLog = Campo(p, "edPerArmzLog", 29, 284, 145);
  Legenda(p, QStringLiteral("Período Armazenamento Logs"), edPerArmzLog, d);
  // Shown nowhere and never loaded or saved; kept for the service's future log kinds.
  cbTipoLogServ = Lista(p, "cbTipoLogServ", 285, 115, 145,
                        {QStringLiteral("Gerar Texto"), QStringLiteral("Enviar API (WebHook)")});
  // Legenda returns the caption, so it can be hidden together with its list.
  Legenda(p, QStringLiteral("Tipo de log"), cbTipoLogServ, d)->hide();
  cbTipoLogServ->hide();
  edZerarPesoLido = Campo(p, "edZerarPesoLido", 29, 332, 145);
  Legenda(p, QStringLiteral("Intervalo Zerar Peso Lido Anteriormente"), edZerarPesoLido, d);
}

void TfrmTelaConfig::CriaAbaBalanca() {
  tsBalanca = Nomeia(new QWidget, "tsBalanca");
  pgConfig->addTab(tsBalanca, QStringLiteral("Balança"));
  // The panels follow the page's height; the page has its size only once the tabs are laid.
  tsBalanca->installEventFilter(this);
  CriaPainelConfig(tsBalanca);
  CriaPainelOpcoes(tsBalanca);
  CriaPainelOpcoesAdicionais(tsBalanca);
}

void TfrmTelaConfig::CriaPainelConfig(QWidget* pai) {
  // Raised settings panel, 352 wide, at the page's left edge. The two panels below are placed
  // after it, starting at x = 352.
  pnConfig = Painel(pai, "pnConfig", 0, 352, QFrame::Raised);
  QWidget* p = pnConfig;
  const int d = kLegendaOutras;

  // Created with no entries. With no selection its index -1 reaches SetModelo on the test page
  // unchanged.
  cmbBalanca = Lista(p, "cmbBalanca", 21, 33, 145, {});
  Legenda(p, QStringLiteral("Modelo"), cmbBalanca, d);
  // Editable so that any port name can be typed. The starter entries are replaced by the result of
  // a port search.
  cmbPortaSerial = Lista(p, "cmbPortaSerial", 21, 76, 111,
                         {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                          QStringLiteral("COM4"), QStringLiteral("TCP:192.168.0.10:9600")},
                         true);
  Legenda(p, QStringLiteral("Porta Serial"), cmbPortaSerial, d);
  // Kept out of keyboard focus and out of the tab order; it is reached only by mouse.
  btSearchPorts = Nomeia(new QToolButton(p), "btSearchPorts");
  btSearchPorts->setGeometry(133, 75, 30, kAlturaCampo + 2);
  btSearchPorts->setIcon(IconeLupa());
  btSearchPorts->setToolTip(QStringLiteral("Procurar Impressoras USB"));
  btSearchPorts->setFocusPolicy(Qt::NoFocus);
  cmbBaudRate = Lista(p, "cmbBaudRate", 21, 121, 145,
                      {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                       "38400", "56000", "57600"});
  // The list is not editable, so this selects the matching entry "9600" rather than typing text.
  cmbBaudRate->setCurrentText(QStringLiteral("9600"));
  Legenda(p, QStringLiteral("Baud rate"), cmbBaudRate, d);
  cmbDataBits = Lista(p, "cmbDataBits", 21, 164, 145, {"5", "6", "7", "8"});
  cmbDataBits->setCurrentText(QStringLiteral("8"));
  Legenda(p, QStringLiteral("Data Bits"), cmbDataBits, d);
  // The position of each entry in Parity, Stop Bits and Handshaking is used as the device's
  // enumeration value. Reordering these entries changes what the device is sent.
  cmbParity = Lista(p, "cmbParity", 21, 209, 145, {"none", "odd", "even", "mark", "space"});
  Legenda(p, QStringLiteral("Parity"), cmbParity, d);
  // No current text is set here, so the first entry added ("s1") is the selection. The empty
  // fourth entry is refused when the scale is activated.
  cmbStopBits = Lista(p, "cmbStopBits", 21, 253, 145, {"s1", "s1,5", "s2", ""});
  Legenda(p, QStringLiteral("Stop Bits"), cmbStopBits, d);
  cmbHandShaking = Lista(p, "cmbHandShaking", 21, 300, 145,
                         {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"});
  Legenda(p, QStringLiteral("Handshaking"), cmbHandShaking, d);
  edtTimeOut = Campo(p, "edtTimeOut", 21, 347, 145);
  Legenda(p, QStringLiteral("TimeOut"), edtTimeOut, d);
  ckbAtivarLog = Caixa(p, "ckbAtivarLog", QStringLiteral("Ativar Log balança"), 21, 375, 126);

  // One tooltip is shared by the two options that only matter for a scale that sends its weight on
  // its own.
  const QString dicaMonitorar =
      QStringLiteral("Monitora balança que possui o envio de peso recorrente");
  edIdBalanca = Campo(p, "edIdBalanca", 194, 33, 145);
  Legenda(p, QStringLiteral("ID Balança"), edIdBalanca, d);
  chbMonitorar = Caixa(p, "chbMonitorar", QStringLiteral("Monitorar a Balança"), 194, 60, 126);
  chbMonitorar->setToolTip(dicaMonitorar);
  edIntervaloMonit = Campo(p, "edIntervaloMonit", 194, 100, 145);
  Legenda(p, QStringLiteral("Intervalo Monitora Balança (ms)"), edIntervaloMonit, d);
  edQtdTentaLerPeso = Campo(p, "edQtdTentaLerPeso", 194, 142, 145);
  Legenda(p, QStringLiteral("Qtd Tentativas Leitura Erro"), edQtdTentaLerPeso, d);
  edIntervaloTentativas = Campo(p, "edIntervaloTentativas", 194, 184, 145);
  Legenda(p, QStringLiteral("Intervalo Tentativas (ms)"), edIntervaloTentativas, d);
  edMargemTolerancia = Campo(p, "edMargemTolerancia", 194, 225, 145);
  Legenda(p, QStringLiteral("Margem Tolerâcia Variação Peso"), edMargemTolerancia, d);
  edPesoMinimoApi = Campo(p, "edPesoMinimoApi", 194, 265, 145);
  Legenda(p, QStringLiteral("Peso Mínimo Envio API"), edPesoMinimoApi, d);
  edConsistirZeroMon = Campo(p, "edConsistirZeroMon", 194, 307, 145);
  Legenda(p, QStringLiteral("Qtd Consistir Zero (Monitora)"), edConsistirZeroMon, d);
  edCaracterTerminator = Campo(p, "edCaracterTerminator", 194, 349, 145);
  Legenda(p, QStringLiteral("Caracter Terminator"), edCaracterTerminator, d);
  cbCompararPesoAnt =
      Caixa(p, "cbCompararPesoAnt", QStringLiteral("Comparar Peso Anterior"), 194, 375, 154);
  cbCompararPesoAnt->setToolTip(dicaMonitorar);
}

void TfrmTelaConfig::CriaPainelOpcoes(QWidget* pai) {
  pnOpcoes = Painel(pai, "pnOpcoes", pnConfig->width(), 273, QFrame::Plain);
  // The frame style set by Painel is overridden, so this panel shows no border.
  pnOpcoes->setFrameStyle(QFrame::NoFrame);
  QWidget* p = pnOpcoes;

  Rotulo(p, "lbTesteBalanca", QStringLiteral("Teste da Balança"), 21, 8);
  // Ativar and Desativar occupy the same spot. MostraEstadoAtivo shows only one of them at a time,
  // and Desativar starts hidden and disabled.
  btnConectar = Botao(p, "btnConectar", QStringLiteral("Ativar"), 19, 24, 110, 25);
  btnDesconectar = Botao(p, "btnDesconectar", QStringLiteral("Desativar"), 19, 24, 110, 25);
  btnDesconectar->setEnabled(false);
  btnDesconectar->hide();
  btnLerPeso = Botao(p, "btnLerPeso", QStringLiteral("Ler Peso"), 19, 56, 110, 25);
  btnLerPeso->setEnabled(false);
  edPrecoKg = Campo(p, "edPrecoKg", 147, 24, 110);
  // The starter price uses a comma as its decimal separator. The price field stays disabled until
  // the scale is active.
  edPrecoKg->setText(QStringLiteral("9,99"));
  edPrecoKg->setEnabled(false);
  btEnviarPrecoKg = Botao(p, "btEnviarPrecoKg", QStringLiteral("Enviar Preço/Kg"), 147, 56, 110, 25);
  btEnviarPrecoKg->setEnabled(false);

  Rotulo(p, "lbUltimoPeso", QStringLiteral("Ultimo Peso Lido:"), 20, 93);
  sttPeso = Nomeia(new QLabel(p), "sttPeso");
  sttPeso->setTextFormat(Qt::PlainText);
  sttPeso->setGeometry(20, 108, 233, 24);
  // The last weight read is shown bold at 16 pixels, derived from the label's own font.
  QFont grande = sttPeso->font();
  grande.setBold(true);
  grande.setPixelSize(16);
  sttPeso->setFont(grande);
  Rotulo(p, "lbUltimaResposta", QStringLiteral("Ultima Resposta"), 20, 138);
  sttResposta = Nomeia(new QLabel(p), "sttResposta");
  sttResposta->setTextFormat(Qt::PlainText);
  sttResposta->setWordWrap(true);
  sttResposta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sttResposta->setGeometry(20, 155, 233, 32);
  Rotulo(p, "lbMensagem", QStringLiteral("Mensagem"), 20, 191);
  Memo1 = Nomeia(new QPlainTextEdit(p), "Memo1");
  Memo1->setGeometry(20, 211, 233, 42);
  // Tab moves focus out of the message box instead of inserting a tab character.
  Memo1->setTabChangesFocus(true);

  // The log-file choice exists on the panel but is never shown.
  Rotulo(p, "lbArqLog", QStringLiteral("Arq.Log:"), 58, 311)->hide();
  edLog = Campo(p, "edLog", 106, 307, 122);
  edLog->hide();
  SbArqLog = Nomeia(new QToolButton(p), "SbArqLog");
  SbArqLog->setText(QStringLiteral("..."));
  SbArqLog->setGeometry(229, 307, 22, kAlturaCampo);
  SbArqLog->hide();
}

void TfrmTelaConfig::CriaPainelOpcoesAdicionais(QWidget* pai) {
  // Starts beyond the window's right edge: the self-checkout commands are not offered.
  pnOpcoesAdicionais = Painel(pai, "pnOpcoesAdicionais", pnConfig->width() + pnOpcoes->width(),
                              130, QFrame::Plain);
  pnOpcoesAdicionais->setFrameStyle(QFrame::NoFrame);
  QWidget* p = pnOpcoesAdicionais;
  btAtivarTara = Botao(p, "btAtivarTara", QStringLiteral("Ativar Tara"), 7, 22, 112, 25);
  btDesativarTara = Botao(p, "btDesativarTara", QStringLiteral("Desativar Tara"), 7, 56, 112, 25);
  btZerarDispositivo =
      Botao(p, "btZerarDispositivo", QStringLiteral("Zerar Dispositivo"), 7, 91, 112, 25);
  btLigarDisplay = Botao(p, "btLigarDisplay", QStringLiteral("Ligar Display"), 7, 125, 112, 25);
  btDesligarDisplay =
      Botao(p, "btDesligarDisplay", QStringLiteral("Desligar Display"), 7, 158, 112, 25);
  // The buttons are hidden as well, so they stay unreachable even if the panel were moved into
  // view.
  for (QPushButton* b :
       {btAtivarTara, btDesativarTara, btZerarDispositivo, btLigarDisplay, btDesligarDisplay})
    b->hide();
}

void TfrmTelaConfig::CriaAbaWebhook() {
  tsWebhook = Nomeia(new QWidget, "tsWebhook");
  pgConfig->addTab(tsWebhook, QStringLiteral("API (WebHook)"));
  QWidget* p = tsWebhook;
  const int d = kLegendaOutras;
  // The URL and token fields are 540 wide, almost the full page width, because those values are
  // long.
  edIdIntegracao = Campo(p, "edIdIntegracao", 37, 52, 292);
  Legenda(p, QStringLiteral("ID Integração"), edIdIntegracao, d);
  edUrlWebHook = Campo(p, "edUrlWebHook", 37, 93, 540);
  Legenda(p, QStringLiteral("URL Base"), edUrlWebHook, d);
  edEndpointPeso = Campo(p, "edEndpointPeso", 37, 132, 204);
  Legenda(p, QStringLiteral("Endpoint para Envio do Peso"), edEndpointPeso, d);
  edEndpointStatus = Campo(p, "edEndpointStatus", 37, 174, 204);
  Legenda(p, QStringLiteral("Endpoint para Envio do Status"), edEndpointStatus, d);
  edTokenWebHook = Campo(p, "edTokenWebHook", 37, 216, 540);
  Legenda(p, QStringLiteral("Token Autenticação"), edTokenWebHook, d);
}

void TfrmTelaConfig::CriaBarraBotoes() {
  pBotao = Nomeia(new QFrame(this), "pBotao");
  pBotao->setGeometry(0, kAlturaJanela - kAlturaBarraBotoes, kLarguraJanela, kAlturaBarraBotoes);
  constexpr int kLargura = 110, kAltura = 33, kMargem = 4;
  // Buttons are right-aligned: Sair at x = 617 - 4 - 110 = 503, and Salvar Config one button and
  // margin to its left, at 389.
  const int xSair = kLarguraJanela - kMargem - kLargura;
  btSair = Botao(pBotao, "btSair", QStringLiteral("Sair"), xSair, kMargem, kLargura, kAltura);
  btnSalvarConfig = Botao(pBotao, "btnSalvarConfig", QStringLiteral("Salvar Config"),
                          xSair - kMargem - kLargura, kMargem, kLargura, kAltura);
}

// Builds one Tab chain across all three pages, with hidden controls kept in their place in the
// order. btSearchPorts has no focus and is left out of the chain.
void TfrmTelaConfig::DefineOrdemTabulacao() {
  const QList<QWidget*> ordem = {
      // "Serviço"
      edPortaServ, cbAtivarLogServ, cbMonBalManuServ, edIntervaloMonitorPesoManual,
      edIntervaloPosEnvPesoApi, edIntervaloVerificaBal, edPerArmzLog, cbTipoLogServ,
      edZerarPesoLido,
      // "Balança", settings panel
      cmbBalanca, cmbPortaSerial, cmbBaudRate, cmbDataBits, cmbParity, cmbStopBits,
      cmbHandShaking, edtTimeOut, ckbAtivarLog, edIdBalanca, chbMonitorar, edIntervaloMonit,
      edQtdTentaLerPeso, edIntervaloTentativas, edMargemTolerancia, edPesoMinimoApi,
      edConsistirZeroMon, edCaracterTerminator, cbCompararPesoAnt,
      // "Balança", test panel
      btnConectar, btnDesconectar, btnLerPeso, edPrecoKg, btEnviarPrecoKg, Memo1, edLog,
      SbArqLog, btAtivarTara, btDesativarTara, btZerarDispositivo, btLigarDisplay,
      btDesligarDisplay,
      // "API (WebHook)"
      edIdIntegracao, edUrlWebHook, edEndpointPeso, edEndpointStatus, edTokenWebHook,
      // bottom bar
      btnSalvarConfig, btSair};
  // The chain starts at the tab widget, and each following pair links one control to the next in
  // the order of the list.
  QWidget::setTabOrder(pgConfig, ordem.front());
  for (qsizetype i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

}  // namespace balvira
