/*
 * Drives the scale from one thread that owns the driver. Roda keeps the scale active, reads it
 * according to the configured source and passes accepted readings to aoPesar_. Other threads reach
 * the driver only through Executa, which queues a job for Roda and Espera to run between steps and
 * blocks the caller until the job is done. situacao_, the job queue and parar_ are shared under
 * trava_. A lost port or a silent scale deactivates the driver and schedules a new activation
 * attempt.
 */
#include "service/laco_balanca.h"

#include <cmath>
#include <tuple>

#include "device/DEDeDevice.h"
#include "scale/DEDeBALModelo.h"
#include "service/registro.h"
#include "util/errors.h"
#include "util/logfile.h"
#include "util/weight.h"

namespace balvira::service {
namespace {

using Relogio = std::chrono::steady_clock;

// Long waits are cut into pieces so that the loop shows it is alive to the watchdog.
constexpr auto kPedacoDeEspera = std::chrono::milliseconds(1000);

int64_t AgoraMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now().time_since_epoch()).count();
}

// Error readings are recognised by their integer part matching kPesoErroLeitura.
bool ErroDeLeitura(double valor) { return std::trunc(valor) == kPesoErroLeitura; }

// These are the fields that require reconfiguring the port and driver. Other settings, such as
// timeouts and retry counts, take effect without deactivating the scale.
bool MesmaBalanca(const ConfigBalvira& a, const ConfigBalvira& b) {
  return std::tie(a.Modelo, a.Porta, a.BaudRate, a.DataBits, a.Parity, a.StopBits, a.HandShake, a.MonitorarBalanca,
                  a.MonitorarBalancaManual, a.IntervaloMonitorarMs, a.AtivarLogTxt) ==
         std::tie(b.Modelo, b.Porta, b.BaudRate, b.DataBits, b.Parity, b.StopBits, b.HandShake, b.MonitorarBalanca,
                  b.MonitorarBalancaManual, b.IntervaloMonitorarMs, b.AtivarLogTxt);
}

// Range check before the int is cast to a driver enum. AplicaAqui checks all three fields before
// changing anything, so a throw here leaves the old settings in force.
int32_t Posicao(int32_t valor, int32_t quantidade, const char* campo) {
  if (valor < 0 || valor >= quantidade)
    throw EDEDeException(std::string(campo) + " inválido em config.ini: " + std::to_string(valor));
  return valor;
}

TDEDeBALModelo ModeloDe(const ConfigBalvira& c) {
  // A model number that ModeloPorNumero does not know becomes balNenhum, which keeps the scale
  // deactivated.
  return ModeloPorNumero(c.Modelo).value_or(TDEDeBALModelo::balNenhum);
}

}  // namespace

std::string NomeEstado(EstadoBalanca e) {
  switch (e) {
    case EstadoBalanca::online: return "online";
    case EstadoBalanca::sem_resposta: return "sem_resposta";
    case EstadoBalanca::porta_indisponivel: return "porta_indisponivel";
    case EstadoBalanca::desativada: return "desativada";
  }
  return "desativada";
}

FonteLeitura FonteDe(const ConfigBalvira& c) {
  // Manual polling wins when both flags are on.
  if (c.MonitorarBalancaManual) return FonteLeitura::Manual;
  if (c.MonitorarBalanca) return FonteLeitura::Monitoramento;
  return FonteLeitura::SobDemanda;
}

LacoBalanca::LacoBalanca(AoPesar aoPesar, AoMudar aoMudar)
    : aoPesar_(std::move(aoPesar)), aoMudar_(std::move(aoMudar)) {
  auto timer = std::make_unique<TemporizadorServico>();
  // The raw pointer is kept before ownership moves into the driver, and it lives as long as bal_.
  timer_ = timer.get();
  bal_ = std::make_unique<TDEDeBAL>(std::move(timer));
  bal_->SetOnLePeso([this](double valor, const ByteString& resposta) { AoLerPeso(valor, resposta); });
  config_.Modelo = -1;  // nothing applied yet: the first Aplica sets the scale up
}

LacoBalanca::~LacoBalanca() { Para(); }

void LacoBalanca::Inicia() {
  sinalDeVida_ = AgoraMs();
  // The first activation happens before anyone can ask: the state is known once the
  // service says it is ready.
  GaranteAtiva();
  // GaranteAtiva runs on the caller's thread here, before the loop thread exists.
  linha_ = std::thread([this] { Roda(); });
}

void LacoBalanca::Para() {
  {
    std::lock_guard lock(trava_);
    parar_ = true;
  }
  avisa_.notify_all();
  if (linha_.joinable()) linha_.join();
}

void LacoBalanca::Executa(std::function<void()> trabalho) {
  // While the thread is not running, before Inicia or after Para has joined it, the job runs
  // directly on the caller's thread.
  if (!linha_.joinable()) {
    trabalho();
    return;
  }
  std::packaged_task<void()> tarefa(std::move(trabalho));
  auto feito = tarefa.get_future();
  {
    std::lock_guard lock(trava_);
    if (parar_) throw EDEDeException("O serviço está parando");
    // The queued lambda refers to a task in this stack frame, which stays alive because the caller
    // blocks on feito below.
    trabalhos_.emplace_back([&tarefa] { tarefa(); });
  }
  avisa_.notify_all();
  // Waits until the loop has run the job, and rethrows any exception it raised, such as a rejected
  // setting.
  feito.get();
}

void LacoBalanca::RodaTrabalhos() {
  for (;;) {
    std::function<void()> trabalho;
    {
      std::lock_guard lock(trava_);
      if (trabalhos_.empty()) return;
      trabalho = std::move(trabalhos_.front());
      trabalhos_.pop_front();
    }
    // The job runs outside the lock, because jobs such as those of LeAgora and AplicaAqui take
    // trava_ themselves.
    trabalho();
  }
}

bool LacoBalanca::Espera(Relogio::time_point ate) {
  for (;;) {
    sinalDeVida_ = AgoraMs();
    RodaTrabalhos();
    std::unique_lock lock(trava_);
    if (parar_) return false;
    const auto agora = Relogio::now();
    if (agora >= ate) return true;
    // The wait ends early on a stop or new work. Otherwise the slice of at most one second keeps
    // the heartbeat fresh.
    avisa_.wait_until(lock, std::min(ate, agora + kPedacoDeEspera),
                      [&] { return parar_ || !trabalhos_.empty(); });
  }
}

bool LacoBalanca::EsperaMs(int64_t ms) { return Espera(Relogio::now() + std::chrono::milliseconds(ms)); }

void LacoBalanca::Aplica(const ConfigBalvira& config, const std::string& pastaLogs) {
  // The references stay valid because Executa does not return before the job has run.
  Executa([&] { AplicaAqui(config, pastaLogs); });
}

void LacoBalanca::AplicaAqui(const ConfigBalvira& c, const std::string& pastaLogs) {
  if (!MesmaBalanca(c, config_)) {
    const auto paridade = static_cast<TDEDeSerialParity>(Posicao(c.Parity, 5, "Parity"));
    const auto parada = static_cast<TDEDeSerialStop>(Posicao(c.StopBits, 3, "StopBits"));
    const auto controle = static_cast<TDEDeHandShake>(Posicao(c.HandShake, 4, "HandShake"));
    // The driver is deactivated before the model and port change. It is activated again later, by
    // GaranteAtiva in the loop.
    bal_->Desativar();
    bal_->SetModelo(ModeloDe(c));
    TDEDeDevice& device = bal_->Device();
    device.SetHandShake(controle);
    device.SetParity(paridade);
    device.SetStop(parada);
    device.SetData(c.DataBits);
    device.SetBaud(c.BaudRate);
    bal_->SetPorta(c.Porta);
    bal_->SetIntervalo(c.IntervaloMonitorarMs);
    bal_->SetMonitorarBalanca(FonteDe(c) == FonteLeitura::Monitoramento);
    // A changed scale is tried at once with a clean failure count. Clearing the log day forces the
    // log files to be set again.
    proximaTentativa_ = {};
    falhasSeguidas_ = 0;
    diaDosLogs_.clear();
  }
  config_ = c;
  pastaLogs_ = pastaLogs;
  fonte_ = FonteDe(c);
  regras_.Ajusta(AjustesPesagemDe(c));
  AjustaLogsDoDia();
  std::lock_guard lock(trava_);
  situacao_.Modelo = std::string(InformacaoModelo(ModeloDe(c)).Nome);
  situacao_.Porta = c.Porta;
}

void LacoBalanca::AjustaLogsDoDia() {
  const auto agora = std::chrono::system_clock::now();
  // The key is the local date, or "-" when logging is off, so the files are reassigned only when
  // the day changes or logging is switched.
  const std::string dia = config_.AtivarLogTxt && !pastaLogs_.empty()
                              ? FormataDataHora("yyyy-mm-dd", DataHoraLocal(agora))
                              : std::string("-");
  if (dia == diaDosLogs_) return;
  diaDosLogs_ = dia;
  const bool ligado = dia != "-";
  bal_->SetArqLOG(ligado ? ArquivoDoDia(pastaLogs_, kPrefixoBalanca, agora) : "");
  bal_->Device().SetArqLOG(ligado ? ArquivoDoDia(pastaLogs_, kPrefixoDevice, agora) : "");
}

void LacoBalanca::Roda() {
  for (;;) {
    sinalDeVida_ = AgoraMs();
    RodaTrabalhos();
    {
      std::lock_guard lock(trava_);
      if (parar_) break;
    }
    AjustaLogsDoDia();
    if (!GaranteAtiva()) {
      // Until activation succeeds, the loop only runs jobs, waiting until proximaTentativa_ and at
      // least 50 ms per round.
      if (!Espera(std::max(proximaTentativa_, Relogio::now() + std::chrono::milliseconds(50)))) break;
      continue;
    }
    if (fonte_ == FonteLeitura::Manual)
      LeManual();
    else if (fonte_ == FonteLeitura::Monitoramento)
      Monitora();
    else if (!Espera(Relogio::now() + kPedacoDeEspera))
      break;
  }
  try {
    bal_->Desativar();
  } catch (const std::exception&) {
    // Closing a port that already failed: nothing left to do on the way out.
  }
}

bool LacoBalanca::GaranteAtiva() {
  if (bal_->Ativo()) return true;
  // Without a model or a port nothing is opened: the state becomes desativada and the check
  // repeats after a second.
  if (ModeloDe(config_) == TDEDeBALModelo::balNenhum || config_.Porta.empty()) {
    MudaEstado(EstadoBalanca::desativada,
               ModeloDe(config_) == TDEDeBALModelo::balNenhum ? "Nenhum modelo de balança selecionado" : "Porta não definida");
    proximaTentativa_ = Relogio::now() + kPedacoDeEspera;
    return false;
  }
  if (Relogio::now() < proximaTentativa_) return false;
  try {
    bal_->Ativar();
  } catch (const std::exception& e) {
    PerdeBalanca(EstadoBalanca::porta_indisponivel, e.what());
    return false;
  }
  falhasSeguidas_ = 0;
  // An open port is news only when it was missing; a scale that stopped answering is back
  // when it answers again, and a polled scale's state is its last read.
  const EstadoBalanca antes = Situacao().Estado;
  // In Manual mode the next read sets the state instead. A scale that stopped answering stays
  // sem_resposta until one of its reads succeeds.
  if (fonte_ != FonteLeitura::Manual && antes != EstadoBalanca::sem_resposta) MudaEstado(EstadoBalanca::online, "");
  return true;
}

void LacoBalanca::PerdeBalanca(EstadoBalanca estado, const std::string& mensagem) {
  MudaEstado(estado, mensagem);
  try {
    bal_->Desativar();
  } catch (const std::exception&) {
    // The port is already gone; it is opened again on the next attempt.
  }
  // The wait before the next activation is IntervaloVerificaBalanca with a floor of 100 ms: 50
  // gives 100, and 2000 gives 2000.
  proximaTentativa_ = Relogio::now() + std::chrono::milliseconds(std::max(config_.IntervaloVerificaBalanca, 100));
}

void LacoBalanca::LeManual() {
  std::string erro;
  const auto le = [&] {
    try {
      return bal_->LePeso(config_.TimeOutLePeso);
    } catch (const std::exception& e) {
      erro = e.what();
      return kPesoErroLeitura;
    }
  };
  double valor = le();
  // One read plus up to QtdTentativasLeituraErro retries, IntervaloTentativasLeitura apart. With
  // 3, that is at most four reads.
  for (int32_t t = 0; ErroDeLeitura(valor) && t < config_.QtdTentativasLeituraErro; ++t) {
    if (!EsperaMs(config_.IntervaloTentativasLeitura)) return;
    if (!bal_->Ativo()) return;  // a reload replaced the scale meanwhile
    valor = le();
  }
  if (ErroDeLeitura(valor)) {
    // The message is the text of the last exception if any read raised one; otherwise it reports
    // the number of attempts.
    PerdeBalanca(EstadoBalanca::sem_resposta,
                 erro.empty() ? "A balança não respondeu após " + std::to_string(config_.QtdTentativasLeituraErro) +
                                    " tentativas"
                              : erro);
    return;
  }
  MudaEstado(EstadoBalanca::online, "");
  const bool aceito = regras_.Leitura(valor, AgoraMs());
  if (aceito) aoPesar_({valor, bal_->UltimaResposta(), std::chrono::system_clock::now()}, situacao_.Modelo);
  // After an accepted weighing the pause is IntervaloPosEnvioPesoAPI; otherwise it is the regular
  // polling interval.
  EsperaMs(aceito ? config_.IntervaloPosEnvioPesoAPI : config_.IntervaloLeituraPesoMonitoraManual);
}

void LacoBalanca::Monitora() {
  const auto proximo = timer_->Proximo();
  const auto limite = Relogio::now() + kPedacoDeEspera;
  // Waits until the timer's next tick, at most one second, running jobs in the meantime.
  if (!Espera(proximo ? std::min(*proximo, limite) : limite)) return;
  try {
    // Readings from the tick come back through AoLerPeso, which counts the failures in
    // falhasSeguidas_.
    timer_->DisparaSeVencido(Relogio::now());
  } catch (const std::exception& e) {
    PerdeBalanca(EstadoBalanca::sem_resposta, e.what());
    return;
  }
  // The test is strictly greater: with QtdTentativasLeituraErro at 3, the fourth error in a row
  // marks the scale lost. A negative count acts as 0.
  if (falhasSeguidas_ > std::max(config_.QtdTentativasLeituraErro, 0)) {
    falhasSeguidas_ = 0;
    PerdeBalanca(EstadoBalanca::sem_resposta, "A balança não respondeu após " +
                                                  std::to_string(config_.QtdTentativasLeituraErro) + " tentativas");
  } else if (bal_->Ativo() && !timer_->Enabled()) {
    bal_->SetMonitorarBalanca(true);  // a tick that raised left the timer stopped
  }
}

void LacoBalanca::AoLerPeso(double valor, const ByteString& resposta) {
  // Runs inside the driver, during a timer tick or a LePeso call on this thread.
  const Leitura leitura{valor, resposta, std::chrono::system_clock::now()};
  {
    std::lock_guard lock(trava_);
    situacao_.Ultima = leitura;
  }
  // Counting failures and posting weighings apply only to the driver's own monitoring, and never
  // to a read requested through LeAgora.
  if (fonte_ != FonteLeitura::Monitoramento || lendoSobDemanda_) return;
  if (ErroDeLeitura(valor)) {
    ++falhasSeguidas_;
    return;
  }
  falhasSeguidas_ = 0;
  MudaEstado(EstadoBalanca::online, "");
  if (regras_.Leitura(valor, AgoraMs())) aoPesar_(leitura, situacao_.Modelo);
}

Leitura LacoBalanca::LeAgora() {
  Leitura lida;
  Executa([&] {
    {
      std::lock_guard lock(trava_);
      // The caller's error text is the state message, or the state name when there is no message.
      if (!bal_->Ativo())
        throw EDEDeException(situacao_.Mensagem.empty() ? NomeEstado(situacao_.Estado) : situacao_.Mensagem);
    }
    // Marks the read so that AoLerPeso neither counts nor posts it. The mark is cleared on both
    // the success path and the exception path.
    lendoSobDemanda_ = true;
    try {
      lida.Valor = bal_->LePeso(config_.TimeOutLePeso);
    } catch (...) {
      lendoSobDemanda_ = false;
      throw;
    }
    lendoSobDemanda_ = false;
    lida.Resposta = bal_->UltimaResposta();
    lida.Quando = std::chrono::system_clock::now();
  });
  return lida;
}

void LacoBalanca::MudaEstado(EstadoBalanca estado, const std::string& mensagem) {
  {
    std::lock_guard lock(trava_);
    const bool mudou = situacao_.Estado != estado;
    // The message is updated even when the state stays the same, but the callback fires only on a
    // change or on the very first report.
    situacao_.Mensagem = mensagem;
    if (!mudou && inicializado_) return;
    situacao_.Estado = estado;
    inicializado_ = true;
  }
  // The callback runs after the lock has been released.
  aoMudar_(estado, mensagem);
}

SituacaoBalanca LacoBalanca::Situacao() const {
  std::lock_guard lock(trava_);
  return situacao_;
}

}  // namespace balvira::service
