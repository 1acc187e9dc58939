// The scale test page: activating the scale with exactly the settings on screen, reading a
// weight, sending a price per kilogram, searching for ports, and the hidden self-checkout
// buttons. Nothing here reads or writes config.ini.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/cursor_ocupado.h"
#include "app/qt_monitor_timer.h"
#include "app/telaConfig.h"
#include "device/DEDeDevice.h"
#include "device/DEDeDeviceTypes.h"
#include "scale/DEDeBAL.h"
#include "scale/DEDeBALSelfCheckout.h"
#include "scale/pagina_balanca.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

const QString kPrecoEnviado = QStringLiteral("Preço/Kg enviado com sucesso");
const QString kPrecoNaoEnviado = QStringLiteral("Erro ao enviar Preço/Kg");

std::string TextoDe(const QString& texto) { return texto.toStdString(); }

// The list position as a member of the device's enumeration. No selection (-1) and the empty
// fourth entry of "Stop Bits" are no member: the device must never see them.
template <class Enumeracao>
Enumeracao MembroDaLista(const QComboBox* lista, const char* legenda) {
  const auto valor = static_cast<Enumeracao>(lista->currentIndex());
  if (!MembroValido(valor))
    throw EDEDeException(TextoNativo(std::string("Selecione um valor válido em \"") + legenda +
                                     "\"."));
  return valor;
}

int32_t InteiroDaLista(const QComboBox* lista) {
  const std::string texto = TextoDe(lista->currentText());
  const std::optional<int32_t> valor = LeInteiro(texto);
  if (!valor) throw EConvertError("'" + texto + "' is not a valid integer value");
  return *valor;
}

bool SoBrancos(const std::string& texto) {
  for (const char c : texto)
    if (static_cast<unsigned char>(c) > 0x20) return false;
  return true;
}

}  // namespace

void TfrmTelaConfig::CriaBalanca() {
  auto timer = std::make_unique<TQtMonitorTimer>([this](const QString& texto) { MostraErro(texto); });
  DEDeBAL1 = std::make_unique<TDEDeBAL>(std::move(timer));
  DEDeBAL1->SetPorta("COM1");
  DEDeBAL1->SetOnLePeso(
      [this](double Peso, const ByteString& Resposta) { DEDeBAL1LePeso(Peso, Resposta); });
}

void TfrmTelaConfig::LigaEventosDoTeste() {
  auto liga = [this](QAbstractButton* botao, void (TfrmTelaConfig::*handler)()) {
    connect(botao, &QAbstractButton::clicked, this,
            [this, handler] { Protegido([this, handler] { (this->*handler)(); }); });
  };
  liga(btnConectar, &TfrmTelaConfig::btnConectarClick);
  liga(btnDesconectar, &TfrmTelaConfig::btnDesconectarClick);
  liga(btnLerPeso, &TfrmTelaConfig::btnLerPesoClick);
  liga(btEnviarPrecoKg, &TfrmTelaConfig::btEnviarPrecoKgClick);
  liga(btSearchPorts, &TfrmTelaConfig::btSearchPortsClick);
  liga(btAtivarTara, &TfrmTelaConfig::btAtivarTaraClick);
  liga(btDesativarTara, &TfrmTelaConfig::btDesativarTaraClick);
  liga(btZerarDispositivo, &TfrmTelaConfig::btZerarDispositivoClick);
  liga(btLigarDisplay, &TfrmTelaConfig::btLigarDisplayClick);
  liga(btDesligarDisplay, &TfrmTelaConfig::btDesligarDisplayClick);
  // State changes rather than clicks: loading the settings must reach the component too.
  for (QCheckBox* caixa : {cbMonBalManuServ, chbMonitorar})
    connect(caixa, &QCheckBox::toggled, this,
            [this] { Protegido([this] { chbMonitorarClick(); }); });
  // The log-file button stays unwired: it is hidden, and what it would open is unchecked.
}

void TfrmTelaConfig::FormClose() { DEDeBAL1->Desativar(); }

void TfrmTelaConfig::chbMonitorarClick() {
  DEDeBAL1->SetMonitorarBalanca(chbMonitorar->isChecked());
}

void TfrmTelaConfig::btnConectarClick() { AtivarBalanca(true); }

void TfrmTelaConfig::btnDesconectarClick() { AtivarBalanca(false); }

void TfrmTelaConfig::AtivarBalanca(bool ativar) {
  DEDeBAL1->Desativar();
  // An error leaves the component inactive and the controls as they were.
  if (ativar) AplicaConfiguracaoDaTela();
  MostraEstadoAtivo(ativar);
}

void TfrmTelaConfig::AplicaConfiguracaoDaTela() {
  // Everything is checked before anything is changed.
  const auto handShake = MembroDaLista<TDEDeHandShake>(cmbHandShaking, "Handshaking");
  const auto parity = MembroDaLista<TDEDeSerialParity>(cmbParity, "Parity");
  const auto stop = MembroDaLista<TDEDeSerialStop>(cmbStopBits, "Stop Bits");
  const int32_t data = InteiroDaLista(cmbDataBits);
  const int32_t baud = InteiroDaLista(cmbBaudRate);
  const std::string porta = TextoDe(cmbPortaSerial->currentText());
  // The driver would skip an empty port and report an active scale that reads nothing.
  if (SoBrancos(porta)) throw EDEDeException(TextoNativo("Porta não definida"));

  // The model first: a new driver resets the serial parameters. No selection (-1) is the
  // generic driver.
  DEDeBAL1->SetModelo(static_cast<TDEDeBALModelo>(cmbBalanca->currentIndex()));
  TDEDeDevice& device = DEDeBAL1->Device();
  device.SetHandShake(handShake);
  device.SetParity(parity);
  device.SetStop(stop);
  device.SetData(data);
  device.SetBaud(baud);
  DEDeBAL1->SetPorta(porta);
  // The test page never writes a driver log, whatever "Ativar Log balança" says.
  DEDeBAL1->SetArqLOG("");
  DEDeBAL1->Ativar();
}

void TfrmTelaConfig::MostraEstadoAtivo(bool ativo) {
  btnLerPeso->setEnabled(ativo);
  edPrecoKg->setEnabled(ativo);
  btEnviarPrecoKg->setEnabled(ativo);
  pnConfig->setEnabled(!ativo);
  btnConectar->setEnabled(!ativo);
  btnConectar->setVisible(!ativo);
  btnDesconectar->setEnabled(ativo);
  btnDesconectar->setVisible(ativo);
}

void TfrmTelaConfig::btnLerPesoClick() {
  // The display comes from the weight event, which every read raises.
  const CursorOcupado ocupado;
  DEDeBAL1->LePeso(TimeOutDoCampo(TextoDe(edtTimeOut->text())));
}

void TfrmTelaConfig::DEDeBAL1LePeso(double Peso, const ByteString& Resposta) {
  sttPeso->setText(QString::fromStdString(FormataPesoDaPagina(Peso, SeparadorDecimal())));
  sttResposta->setText(QString::fromStdString(FormatarResposta(Resposta)));
  // A read error says why, so a wrong cable or model shows on the screen; another code
  // without a message clears the box, so an earlier "Leitura OK !" does not stay beside it.
  const double codigo = Peso > 0 ? Peso : DEDeBAL1->UltimoPesoLido();
  std::optional<std::string> mensagem = MensagemDoPeso(codigo);
  if (std::trunc(codigo) == kPesoErroLeitura) mensagem = MensagemDoErroDeLeitura(DEDeBAL1->UltimoErroDeLeitura(), Resposta);
  if (mensagem)
    Memo1->setPlainText(TextoParaCaixa(QString::fromStdString(*mensagem)));
  else
    Memo1->clear();
}

void TfrmTelaConfig::btEnviarPrecoKgClick() {
  const int32_t timeOut = TimeOutDoCampo(TextoDe(edtTimeOut->text()));
  // A price the scale could not take as typed is refused here, before anything is sent.
  const Currency valor = PrecoKgDoTexto(TextoDe(edPrecoKg->text()));
  const CursorOcupado ocupado;
  const bool enviado = DEDeBAL1->EnviarPrecoKg(valor, timeOut);
  Memo1->appendPlainText(enviado ? kPrecoEnviado : kPrecoNaoEnviado);
}

void TfrmTelaConfig::btSearchPortsClick() {
  const QString mostrado = cmbPortaSerial->currentText();
  cmbPortaSerial->clear();
  ResultadoBuscaPortas busca;
  {
    const CursorOcupado ocupado;
    busca = BuscaPortasDaPagina(DEDeBAL1->Device());
  }
  for (const std::string& porta : busca.Portas) cmbPortaSerial->addItem(QString::fromStdString(porta));
  AlargaListaDePortas();
  // Filling an emptied editable list puts its first entry in the edit; the operator's text stays.
  cmbPortaSerial->setEditText(mostrado);
  if (busca.PrimeiroErro) MostraErro(QString::fromStdString(*busca.PrimeiroErro));
}

// The list opens as wide as its longest entry (a /dev/serial/by-id/... name), whatever the
// width of the field.
void TfrmTelaConfig::AlargaListaDePortas() {
  const QFontMetrics medidas(cmbPortaSerial->view()->font());
  int largura = 0;
  for (int i = 0; i < cmbPortaSerial->count(); ++i)
    largura = std::max(largura, medidas.horizontalAdvance(cmbPortaSerial->itemText(i)));
  const int margens = 2 * cmbPortaSerial->view()->frameWidth() + 16 +
                      cmbPortaSerial->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  cmbPortaSerial->view()->setMinimumWidth(largura + margens);
}

void TfrmTelaConfig::ComandoAutoatendimento(void (TDEDeBALSelfCheckout::*comando)()) {
  if (auto* autoatendimento = dynamic_cast<TDEDeBALSelfCheckout*>(&DEDeBAL1->BAL()))
    (autoatendimento->*comando)();
}

void TfrmTelaConfig::btAtivarTaraClick() { ComandoAutoatendimento(&TDEDeBALSelfCheckout::AtivarTara); }
void TfrmTelaConfig::btDesativarTaraClick() {
  ComandoAutoatendimento(&TDEDeBALSelfCheckout::DesativarTara);
}
void TfrmTelaConfig::btZerarDispositivoClick() {
  ComandoAutoatendimento(&TDEDeBALSelfCheckout::ZerarDispositivo);
}
void TfrmTelaConfig::btLigarDisplayClick() {
  ComandoAutoatendimento(&TDEDeBALSelfCheckout::LigarDisplay);
}
void TfrmTelaConfig::btDesligarDisplayClick() {
  ComandoAutoatendimento(&TDEDeBALSelfCheckout::DesligarDisplay);
}

}  // namespace balvira
