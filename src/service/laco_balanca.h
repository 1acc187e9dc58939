#pragma once
// The scale loop: one thread that owns the scale component, reads it by the configured source
// (the service's own polling, the scale's own monitoring, or only on demand), applies the
// posting rules, tracks the scale's state and retries a lost scale. Other threads hand it work
// (a reload, a read on demand) through Executa, so the component is only ever used here.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "service/regras_pesagem.h"
#include "service/temporizador_servico.h"
#include "scale/DEDeBAL.h"
#include "util/bytes.h"
#include "util/config_ini.h"

namespace balvira::service {

enum class EstadoBalanca { online, sem_resposta, porta_indisponivel, desativada };
std::string NomeEstado(EstadoBalanca e);

enum class FonteLeitura { Manual, Monitoramento, SobDemanda };
FonteLeitura FonteDe(const ConfigBalvira& c);

struct Leitura {
  double Valor = 0;
  ByteString Resposta;
  std::chrono::system_clock::time_point Quando;
};

struct SituacaoBalanca {
  EstadoBalanca Estado = EstadoBalanca::desativada;
  std::string Mensagem;
  std::string Modelo;
  std::string Porta;
  std::optional<Leitura> Ultima;
};

class LacoBalanca {
 public:
  // `aoPesar` gets each reading that became a weighing; `aoMudar` each change of state with
  // its message. Both run on the loop's thread.
  using AoPesar = std::function<void(const Leitura&, const std::string& modelo)>;
  using AoMudar = std::function<void(EstadoBalanca, const std::string& mensagem)>;

  LacoBalanca(AoPesar aoPesar, AoMudar aoMudar);
  ~LacoBalanca();
  LacoBalanca(const LacoBalanca&) = delete;
  LacoBalanca& operator=(const LacoBalanca&) = delete;

  // Applies the settings (the scale's on the loop's thread: deactivate, model, port,
  // activate). Raises, leaving the old settings in force, when the device refuses one.
  // `pastaLogs` receives the driver's and device's daily logs when AtivarLogTxt is on.
  void Aplica(const ConfigBalvira& config, const std::string& pastaLogs);

  void Inicia();
  void Para();

  // One read now, serialised with the loop. Raises when the port is not open.
  Leitura LeAgora();

  SituacaoBalanca Situacao() const;
  // Milliseconds of the monotonic clock when the loop last went round; a hung read stops it.
  int64_t SinalDeVida() const { return sinalDeVida_.load(); }

 private:
  void Executa(std::function<void()> trabalho);
  void Roda();
  void RodaTrabalhos();
  // Waits until `ate`, doing work handed over meanwhile; false when the loop must stop.
  bool Espera(std::chrono::steady_clock::time_point ate);
  bool EsperaMs(int64_t ms);
  void AplicaAqui(const ConfigBalvira& config, const std::string& pastaLogs);
  void AjustaLogsDoDia();
  bool GaranteAtiva();
  void LeManual();
  void Monitora();
  void AoLerPeso(double valor, const ByteString& resposta);
  void Trata(const Leitura& leitura);
  void ContaFalha(double valor);
  void MudaEstado(EstadoBalanca estado, const std::string& mensagem);
  void PerdeBalanca(EstadoBalanca estado, const std::string& mensagem);

  AoPesar aoPesar_;
  AoMudar aoMudar_;
  TemporizadorServico* timer_ = nullptr;  // owned by the component
  std::unique_ptr<TDEDeBAL> bal_;
  ConfigBalvira config_;
  std::string pastaLogs_;
  std::string diaDosLogs_;
  RegrasPesagem regras_;
  FonteLeitura fonte_ = FonteLeitura::SobDemanda;
  bool lendoSobDemanda_ = false;
  int32_t falhasSeguidas_ = 0;
  std::chrono::steady_clock::time_point proximaTentativa_{};

  mutable std::mutex trava_;
  std::condition_variable avisa_;
  std::deque<std::function<void()>> trabalhos_;
  bool parar_ = false;
  SituacaoBalanca situacao_;
  bool inicializado_ = false;  // the first state is reported even when it is the default
  std::atomic<int64_t> sinalDeVida_{0};
  std::thread linha_;
};

}  // namespace balvira::service
