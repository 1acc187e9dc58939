/*
 * The configuration window reads config.ini into its controls; on save it validates, writes the
 * file back and asks the running service to reload. Loading keeps the read configuration and the
 * texts shown in the two real fields, so a save can fall back per field. FPortaServRun is the port
 * the reload targets, and it changes only after a confirmed reload. Connected handlers, creation
 * and closing run inside Protegido, so an exception becomes an error box.
 */
#include "app/telaConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <exception>

#include "app/campos_reais.h"
#include "app/cursor_ocupado.h"
#include "scale/DEDeBAL.h"
#include "scale/DEDeBALModelo.h"
#include "util/decimal.h"

namespace balvira {
namespace {

// Each validation text ends in CR LF pairs so that the texts can be appended one after another;
// ValidarConfig trims the final break before adding the question.
const QString kErroBalanca = QStringLiteral(
    "Erro: Balança não configurada!\r\n"
    "Verifique e forneça todos os parâmetros necessários para o funcionamento da balança.\r\n"
    "\r\n");
const QString kErroWebhook = QStringLiteral(
    "Erro: Serviço configurado para Monitoramento Manual da Balança, mas os parâmetros da API "
    "(WebHook) não foram informados.\r\n"
    "Para que esse recurso funcione, configure os seguintes itens na guia \"API (WebHook):\r\n"
    "- URL Base\r\n"
    "- Endpoint para Envio do Peso\r\n"
    "\r\n");
const QString kAvisoMonitoramento = QStringLiteral(
    "Aviso: O serviço foi configurado para Monitorar o Peso da Balança Manualmente e também "
    "pelo Recurso Nativo da balança.\r\n"
    "Nesse caso, o Monitoramento Manual terá prioridade.\r\n");
const QString kPerguntaGravar = QStringLiteral("\r\n\r\nDeseja gravar mesmo assim?");
// A lone CR separates the two lines here, and TextoParaCaixa turns it into a line break.
const QString kSalvoEAtualizado =
    QStringLiteral("Configurações salvas com sucesso!\rParâmetros atualizados no Serviço!");
const QString kSalvoSemAtualizar = QStringLiteral(
    "Configurações salvas com sucesso!\rServiço assúmira novos parâmetros assim que "
    "inicializado/reinicializado!");

// Blanks and control characters at either end, as the window trims everywhere.
QString AparaBrancos(const QString& texto) {
  // Compares UTF-16 code units, so a text made only of blanks ends with inicio equal to fim and
  // yields an empty string; " \r\nabc\t" gives "abc".
  qsizetype inicio = 0, fim = texto.size();
  while (inicio < fim && texto[inicio].unicode() <= 0x20) ++inicio;
  while (fim > inicio && texto[fim - 1].unicode() <= 0x20) --fim;
  return texto.mid(inicio, fim - inicio);
}

// Raw, untrimmed text, which is what the text fields save.
std::string Texto(const QLineEdit* campo) { return campo->text().toStdString(); }

// A list position outside the list leaves it without a selection.
void SelecionaPosicao(QComboBox* lista, int32_t posicao) {
  // Example: a stored position 7 on a three-entry list selects nothing, and PosicaoOuLida then
  // hands back 7 at save time.
  lista->setCurrentIndex(posicao >= 0 && posicao < lista->count() ? posicao : -1);
}

// A number the list does not offer is added to it, so that a save does not replace it.
void SelecionaNumero(QComboBox* lista, int32_t numero) {
  const QString texto = QString::number(numero);
  int posicao = lista->findText(texto, Qt::MatchExactly);
  // Exact-text match: a baud rate of 14400 that is absent from the list is appended and then
  // selected.
  if (posicao < 0) {
    lista->addItem(texto);
    posicao = lista->count() - 1;
  }
  lista->setCurrentIndex(posicao);
}

// Without a selection the value read stays, until the operator picks an entry.
int32_t PosicaoOuLida(const QComboBox* lista, int32_t lida) {
  return lista->currentIndex() >= 0 ? lista->currentIndex() : lida;
}

}  // namespace

// Builds in a fixed order: dialogs, then the scale component, the controls and the connections,
// and last the loading of the configuration.
TfrmTelaConfig::TfrmTelaConfig(std::string caminhoConfigIni, IDialogos* dialogos,
                               QWidget* parent)
    : QWidget(parent), FPArqConfigINI(std::move(caminhoConfigIni)) {
  // Without injected dialogs the window creates and owns real Qt boxes parented to itself.
  if (dialogos == nullptr) {
    fDialogosProprios = std::make_unique<TDialogosQt>(this);
    dialogos = fDialogosProprios.get();
  }
  fDialogos = dialogos;
  // Before the controls are loaded: loading the monitoring boxes already reaches it.
  CriaBalanca();
  CriaControles();
  LigaEventos();
  // A load that raises still leaves a usable window, with the error shown in a box.
  Protegido([this] { FormCreate(); });
  // Centres the window on the primary screen's available area; with no screen, the toolkit chooses
  // the position.
  if (QScreen* tela = QGuiApplication::primaryScreen())
    move(tela->availableGeometry().center() - rect().center());
}

TfrmTelaConfig::~TfrmTelaConfig() {
  // The children go after this body; focus changes they cause must not reach a half-gone window.
  fFechando = true;
  // The focusChanged connection lives on the application object, so without cutting it a focus
  // change during child destruction would call FocoMudou on this window.
  QObject::disconnect(fConexaoFoco);
  // Its weight event writes into controls that go with the window.
  DEDeBAL1.reset();
}

void TfrmTelaConfig::FormCreate() {
  cmbBalanca->clear();
  for (const InfoModelo& modelo : Modelos())
    cmbBalanca->addItem(QString::fromUtf8(modelo.Nome.data(),
                                          static_cast<qsizetype>(modelo.Nome.size())));
  // Selects the first entry of Modelos(); ValidarConfig treats that entry, or no selection, as no
  // scale configured.
  cmbBalanca->setCurrentIndex(0);
  pgConfig->setCurrentWidget(tsService);
  CarregarConfig();
}

void TfrmTelaConfig::LigaEventos() {
  // Each click handler is wrapped in Protegido so that an exception from saving or closing is
  // shown in a box rather than thrown through Qt.
  connect(btnSalvarConfig, &QPushButton::clicked, this,
          [this] { Protegido([this] { btnSalvarConfigClick(); }); });
  connect(btSair, &QPushButton::clicked, this, [this] { Protegido([this] { btSairClick(); }); });
  // These seven numeric fields send their events through this window's eventFilter.
  for (QLineEdit* campo : {edtTimeOut, edIntervaloMonit, edQtdTentaLerPeso,
                           edIntervaloTentativas, edConsistirZeroMon, edMargemTolerancia,
                           edPesoMinimoApi})
    campo->installEventFilter(this);
  LigaEventosDoTeste();
  // The handle is kept so that the destructor can disconnect it before the children go.
  fConexaoFoco = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget* anterior, QWidget* atual) {
                           Protegido([&] { FocoMudou(anterior, atual); });
                         });
}

void TfrmTelaConfig::CarregarConfig() {
  const ConfigBalvira c = LerConfig(FPArqConfigINI);
  // The read values stay as fallbacks for list positions and for unchanged real fields at save
  // time.
  fCarregada = c;
  // The service is taken to listen on the port from the file until a confirmed reload says
  // otherwise.
  FPortaServRun = c.PortaServico;

  edPortaServ->setText(QString::number(c.PortaServico));
  cbAtivarLogServ->setChecked(c.AtivarLog);
  cbMonBalManuServ->setChecked(c.MonitorarBalancaManual);
  edIntervaloMonitorPesoManual->setText(QString::number(c.IntervaloLeituraPesoMonitoraManual));
  edIntervaloPosEnvPesoApi->setText(QString::number(c.IntervaloPosEnvioPesoAPI));
  edIntervaloVerificaBal->setText(QString::number(c.IntervaloVerificaBalanca));
  edPerArmzLog->setText(QString::number(c.PeriodoArmazenamentoLog));
  edZerarPesoLido->setText(QString::number(c.IntervaloZeraPesoAnterior));

  SelecionaPosicao(cmbBalanca, c.Modelo);
  cmbPortaSerial->setEditText(QString::fromStdString(c.Porta));
  SelecionaNumero(cmbBaudRate, c.BaudRate);
  SelecionaNumero(cmbDataBits, c.DataBits);
  SelecionaPosicao(cmbParity, c.Parity);
  SelecionaPosicao(cmbStopBits, c.StopBits);
  SelecionaPosicao(cmbHandShaking, c.HandShake);
  ckbAtivarLog->setChecked(c.AtivarLogTxt);
  chbMonitorar->setChecked(c.MonitorarBalanca);
  edIdBalanca->setText(QString::fromStdString(c.IdBalanca));
  edIntervaloMonit->setText(QString::number(c.IntervaloMonitorarMs));
  edQtdTentaLerPeso->setText(QString::number(c.QtdTentativasLeituraErro));
  edIntervaloTentativas->setText(QString::number(c.IntervaloTentativasLeitura));
  edMargemTolerancia->setText(FormataMargemTolerancia(c.MargemToleranciaPesoKG));
  // The text is captured right after formatting: under ',' separators a stored margin of 0.00012
  // shows as "0,0001", and saving it untouched writes 0.00012 rather than 0.0001.
  fTextoMargemCarregado = edMargemTolerancia->text();
  edPesoMinimoApi->setText(FormataPesoMinimo(c.PesoMinimoEnvioKG));
  fTextoPesoMinimoCarregado = edPesoMinimoApi->text();
  cbCompararPesoAnt->setChecked(c.CompararPesoAnterior);
  edtTimeOut->setText(QString::number(c.TimeOutLePeso));
  edConsistirZeroMon->setText(QString::number(c.QtdConsistirPesoZeroMonitor));
  edCaracterTerminator->setText(QString::fromStdString(c.CaracterTerminator));

  edIdIntegracao->setText(QString::fromStdString(c.IdIntegracao));
  edUrlWebHook->setText(QString::fromStdString(c.URL));
  edTokenWebHook->setText(QString::fromStdString(c.Token));
  edEndpointPeso->setText(QString::fromStdString(c.EndpointEnvioPeso));
  edEndpointStatus->setText(QString::fromStdString(c.EndpointEnvioStatus));
}

bool TfrmTelaConfig::CampoVazio(const QLineEdit* campo) const {
  return AparaBrancos(campo->text()).isEmpty();
}

// Problems gather into one message. With none, the save goes ahead; otherwise only the operator's
// Yes lets it proceed, even when the message is just the monitoring warning.
bool TfrmTelaConfig::ValidarConfig() {
  QString mensagem;
  if (cmbBalanca->currentIndex() <= 0) mensagem += kErroBalanca;
  if (cbMonBalManuServ->isChecked() && (CampoVazio(edUrlWebHook) || CampoVazio(edEndpointPeso)))
    mensagem += kErroWebhook;
  if (cbMonBalManuServ->isChecked() && chbMonitorar->isChecked())
    mensagem += kAvisoMonitoramento;
  if (mensagem.isEmpty()) return true;
  // Trimming drops the last text's trailing CR LF pairs so that the question follows after exactly
  // its own blank lines.
  return fDialogos->PerguntaSimNao(AparaBrancos(mensagem) + kPerguntaGravar);
}

ConfigBalvira TfrmTelaConfig::ConfigDaTela() const {
  // Fields that do not parse take these defaults, while lists with no selection and untouched real
  // fields keep what was read.
  const ConfigBalvira padrao;  // the save defaults
  const ConfigBalvira& lida = fCarregada;
  auto inteiro = [](const QLineEdit* campo, int32_t padraoCampo) {
    return InteiroOuPadrao(Texto(campo), padraoCampo);
  };
  ConfigBalvira c;
  c.PortaServico = inteiro(edPortaServ, padrao.PortaServico);
  c.AtivarLog = cbAtivarLogServ->isChecked();
  c.MonitorarBalancaManual = cbMonBalManuServ->isChecked();
  c.IntervaloLeituraPesoMonitoraManual =
      inteiro(edIntervaloMonitorPesoManual, padrao.IntervaloLeituraPesoMonitoraManual);
  c.IntervaloPosEnvioPesoAPI = inteiro(edIntervaloPosEnvPesoApi, padrao.IntervaloPosEnvioPesoAPI);
  c.IntervaloVerificaBalanca = inteiro(edIntervaloVerificaBal, padrao.IntervaloVerificaBalanca);
  c.PeriodoArmazenamentoLog = inteiro(edPerArmzLog, padrao.PeriodoArmazenamentoLog);
  c.IntervaloZeraPesoAnterior = inteiro(edZerarPesoLido, padrao.IntervaloZeraPesoAnterior);

  c.Modelo = PosicaoOuLida(cmbBalanca, lida.Modelo);
  // The serial port and the two numeric lists are read from their shown text, so an entry added by
  // SelecionaNumero is saved as shown.
  c.Porta = cmbPortaSerial->currentText().toStdString();
  c.BaudRate = InteiroOuPadrao(cmbBaudRate->currentText().toStdString(), padrao.BaudRate);
  c.DataBits = InteiroOuPadrao(cmbDataBits->currentText().toStdString(), padrao.DataBits);
  c.Parity = PosicaoOuLida(cmbParity, lida.Parity);
  c.StopBits = PosicaoOuLida(cmbStopBits, lida.StopBits);
  c.HandShake = PosicaoOuLida(cmbHandShaking, lida.HandShake);
  c.AtivarLogTxt = ckbAtivarLog->isChecked();
  c.MonitorarBalanca = chbMonitorar->isChecked();
  c.IdBalanca = Texto(edIdBalanca);
  c.IntervaloMonitorarMs = inteiro(edIntervaloMonit, padrao.IntervaloMonitorarMs);
  c.QtdTentativasLeituraErro = inteiro(edQtdTentaLerPeso, padrao.QtdTentativasLeituraErro);
  c.IntervaloTentativasLeitura =
      inteiro(edIntervaloTentativas, padrao.IntervaloTentativasLeitura);
  c.MargemToleranciaPesoKG =
      RealDoCampo(edMargemTolerancia->text(), fTextoMargemCarregado,
                  lida.MargemToleranciaPesoKG, padrao.MargemToleranciaPesoKG);
  c.PesoMinimoEnvioKG = RealDoCampo(edPesoMinimoApi->text(), fTextoPesoMinimoCarregado,
                                    lida.PesoMinimoEnvioKG, padrao.PesoMinimoEnvioKG);
  c.CompararPesoAnterior = cbCompararPesoAnt->isChecked();
  c.TimeOutLePeso = inteiro(edtTimeOut, padrao.TimeOutLePeso);
  c.QtdConsistirPesoZeroMonitor =
      inteiro(edConsistirZeroMon, padrao.QtdConsistirPesoZeroMonitor);
  c.CaracterTerminator = Texto(edCaracterTerminator);

  // The webhook texts are saved exactly as typed; only the check in ValidarConfig trims them.
  c.IdIntegracao = Texto(edIdIntegracao);
  c.URL = Texto(edUrlWebHook);
  c.Token = Texto(edTokenWebHook);
  c.EndpointEnvioPeso = Texto(edEndpointPeso);
  c.EndpointEnvioStatus = Texto(edEndpointStatus);
  return c;
}

void TfrmTelaConfig::btnSalvarConfigClick() {
  // A declined validation returns before anything is written.
  if (!ValidarConfig()) return;
  // Raises, with nothing written, when a value cannot go into the file or the file cannot be
  // replaced; then there is no reload and no success message.
  GravarConfig(FPArqConfigINI, ConfigDaTela());
  // The reload runs only after a successful write, and its outcome only picks which success
  // message appears.
  const bool atualizado = AtualizarParametrosServico();
  fDialogos->Mensagem(atualizado ? kSalvoEAtualizado : kSalvoSemAtualizar);
}

bool TfrmTelaConfig::AtualizarParametrosServico() {
  {
    // The busy cursor is scoped to the request, so it is restored before any box appears.
    const CursorOcupado ocupado;
    // The request goes to the port the service was running on, not the one just saved: with 8080
    // running and 9090 typed, it reaches 8080, and once confirmed FPortaServRun becomes 9090.
    if (!PedeRecargaParametros(FPortaServRun, fLimites).Confirmada()) return false;
  }
  // The service now listens where the field says; a field that is not a number leaves the
  // port as it was and reports the reload as not confirmed.
  const std::optional<int32_t> porta = LeInteiro(Texto(edPortaServ));
  if (!porta) return false;
  FPortaServRun = *porta;
  return true;
}

void TfrmTelaConfig::btSairClick() { close(); }

void TfrmTelaConfig::closeEvent(QCloseEvent* evento) {
  // Closing saves nothing, and no exit check may hold the window back.
  fFechando = true;
  // fFechando is set before FormClose runs, and the event is accepted even when FormClose raises,
  // since Protegido absorbs the exception.
  Protegido([this] { FormClose(); });
  evento->accept();
}

void TfrmTelaConfig::showEvent(QShowEvent* evento) {
  // Showing the window again after a close clears the flag that closeEvent set.
  fFechando = false;
  QWidget::showEvent(evento);
  // At start-up the operator types into the first field of the first tab.
  if (!fFocoInicialDado) {
    fFocoInicialDado = true;
    // Overrides the tab that FormCreate chose, on the first show only.
    pgConfig->setCurrentIndex(0);
    edPortaServ->setFocus(Qt::OtherFocusReason);
  }
}

// Exceptions derived from std::exception show their what() text read as UTF-8; anything else shows
// a fixed message.
void TfrmTelaConfig::Protegido(const std::function<void()>& acao) noexcept {
  try {
    acao();
  } catch (const std::exception& erro) {
    MostraErro(QString::fromUtf8(erro.what()));
  } catch (...) {
    MostraErro(QStringLiteral("Erro inesperado."));
  }
}

void TfrmTelaConfig::MostraErro(const QString& texto) noexcept {
  try {
    fDialogos->Erro(texto);
  } catch (...) {
    // Nothing is left to tell the operator with; the window goes on.
  }
}

}  // namespace balvira
