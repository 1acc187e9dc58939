#pragma once
// The configuration window: the weighing service's settings on three tabs, loaded from
// config.ini when the window is created, checked, saved on request and followed by the reload
// request to the running service. The same window carries the scale test controls.

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogos.h"
#include "app/pedido_recarga.h"
#include "util/bytes.h"
#include "util/config_ini.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace balvira {

class TDEDeBAL;
class TDEDeBALSelfCheckout;

class TfrmTelaConfig : public QWidget {
  Q_OBJECT

 public:
  // `caminhoConfigIni` is the full path of config.ini (production: the executable's directory
  // followed by "config.ini"). Without `dialogos` the window shows real message boxes;
  // otherwise `dialogos` must outlive the window.
  explicit TfrmTelaConfig(std::string caminhoConfigIni, IDialogos* dialogos = nullptr,
                          QWidget* parent = nullptr);
  ~TfrmTelaConfig() override;

  const std::string& ArqConfigINI() const { return FPArqConfigINI; }
  // The port the running service is taken to listen on: as read at creation, then the service
  // port field after each confirmed reload.
  int32_t PortaServRun() const { return FPortaServRun; }

  const LimitesRecarga& LimitesDaRecarga() const { return fLimites; }
  void DefineLimitesRecarga(const LimitesRecarga& limites) { fLimites = limites; }

  // The scale component the test page drives.
  TDEDeBAL& ComponenteBalanca() { return *DEDeBAL1; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  // Window creation.
  void FormCreate();
  void CriaControles();
  void CriaAbaServico();
  void CriaAbaBalanca();
  void CriaPainelConfig(QWidget* pai);
  void CriaPainelOpcoes(QWidget* pai);
  void CriaPainelOpcoesAdicionais(QWidget* pai);
  void CriaAbaWebhook();
  void CriaBarraBotoes();
  void DefineOrdemTabulacao();
  void LigaEventos();

  // Loading, checking, saving.
  void CarregarConfig();
  bool ValidarConfig();
  ConfigBalvira ConfigDaTela() const;
  bool AtualizarParametrosServico();
  bool CampoVazio(const QLineEdit* campo) const;

  // Event handlers.
  void btnSalvarConfigClick();
  void btSairClick();
  bool edtTimeOutKeyPress(const QKeyEvent& tecla);          // true: the character is dropped
  bool edMargemToleranciaKeyPress(const QKeyEvent& tecla);  // true: the character is dropped
  void edMargemToleranciaExit();
  void edPesoMinimoApiExit();
  void FocoMudou(QWidget* anterior, QWidget* atual);
  void VerificaSaidaReal(QLineEdit* campo, const QString& formato);

  // The scale test page.
  void CriaBalanca();
  void LigaEventosDoTeste();
  void FormClose();
  void AtivarBalanca(bool ativar);
  void AplicaConfiguracaoDaTela();
  void MostraEstadoAtivo(bool ativo);
  void chbMonitorarClick();
  void btnConectarClick();
  void btnDesconectarClick();
  void btnLerPesoClick();
  void btEnviarPrecoKgClick();
  void btSearchPortsClick();
  void AlargaListaDePortas();
  void DEDeBAL1LePeso(double Peso, const ByteString& Resposta);
  void ComandoAutoatendimento(void (TDEDeBALSelfCheckout::*comando)());
  void btAtivarTaraClick();
  void btDesativarTaraClick();
  void btZerarDispositivoClick();
  void btLigarDisplayClick();
  void btDesligarDisplayClick();

  // The default error presentation: no exception leaves an event handler.
  void Protegido(const std::function<void()>& acao) noexcept;
  void MostraErro(const QString& texto) noexcept;

  std::string FPArqConfigINI;
  int32_t FPortaServRun = 50994;
  LimitesRecarga fLimites;
  std::unique_ptr<IDialogos> fDialogosProprios;
  IDialogos* fDialogos = nullptr;
  // What loading put on screen, so that untouched fields are written back unchanged.
  ConfigBalvira fCarregada;
  QString fTextoMargemCarregado;
  QString fTextoPesoMinimoCarregado;
  bool fVerificandoSaida = false;
  bool fFechando = false;
  bool fFocoInicialDado = false;
  QMetaObject::Connection fConexaoFoco;
  std::unique_ptr<TDEDeBAL> DEDeBAL1;

  // Controls, named as the window names them.
  QTabWidget* pgConfig = nullptr;
  QWidget* tsService = nullptr;
  QWidget* tsBalanca = nullptr;
  QWidget* tsWebhook = nullptr;
  QFrame* pBotao = nullptr;

  QLineEdit* edPortaServ = nullptr;
  QCheckBox* cbAtivarLogServ = nullptr;
  QCheckBox* cbMonBalManuServ = nullptr;
  QLineEdit* edIntervaloMonitorPesoManual = nullptr;
  QLineEdit* edIntervaloPosEnvPesoApi = nullptr;
  QLineEdit* edIntervaloVerificaBal = nullptr;
  QLineEdit* edPerArmzLog = nullptr;
  QComboBox* cbTipoLogServ = nullptr;
  QLineEdit* edZerarPesoLido = nullptr;

  QFrame* pnConfig = nullptr;
  QComboBox* cmbBalanca = nullptr;
  QComboBox* cmbPortaSerial = nullptr;
  QToolButton* btSearchPorts = nullptr;
  QComboBox* cmbBaudRate = nullptr;
  QComboBox* cmbDataBits = nullptr;
  QComboBox* cmbParity = nullptr;
  QComboBox* cmbStopBits = nullptr;
  QComboBox* cmbHandShaking = nullptr;
  QLineEdit* edtTimeOut = nullptr;
  QCheckBox* ckbAtivarLog = nullptr;
  QLineEdit* edIdBalanca = nullptr;
  QCheckBox* chbMonitorar = nullptr;
  QLineEdit* edIntervaloMonit = nullptr;
  QLineEdit* edQtdTentaLerPeso = nullptr;
  QLineEdit* edIntervaloTentativas = nullptr;
  QLineEdit* edMargemTolerancia = nullptr;
  QLineEdit* edPesoMinimoApi = nullptr;
  QLineEdit* edConsistirZeroMon = nullptr;
  QLineEdit* edCaracterTerminator = nullptr;
  QCheckBox* cbCompararPesoAnt = nullptr;

  QFrame* pnOpcoes = nullptr;
  QPushButton* btnConectar = nullptr;
  QPushButton* btnDesconectar = nullptr;
  QPushButton* btnLerPeso = nullptr;
  QLineEdit* edPrecoKg = nullptr;
  QPushButton* btEnviarPrecoKg = nullptr;
  QLabel* sttPeso = nullptr;
  QLabel* sttResposta = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* edLog = nullptr;
  QToolButton* SbArqLog = nullptr;

  QFrame* pnOpcoesAdicionais = nullptr;
  QPushButton* btAtivarTara = nullptr;
  QPushButton* btDesativarTara = nullptr;
  QPushButton* btZerarDispositivo = nullptr;
  QPushButton* btLigarDisplay = nullptr;
  QPushButton* btDesligarDisplay = nullptr;

  QLineEdit* edIdIntegracao = nullptr;
  QLineEdit* edUrlWebHook = nullptr;
  QLineEdit* edEndpointPeso = nullptr;
  QLineEdit* edEndpointStatus = nullptr;
  QLineEdit* edTokenWebHook = nullptr;

  QPushButton* btnSalvarConfig = nullptr;
  QPushButton* btSair = nullptr;
};

}  // namespace balvira
