#pragma once
// The weighing service as a whole: config.ini, the scale loop, the outbox and its poster, the
// log and the loopback HTTP interface, with reload and a clean stop. The program's main only
// parses options and waits for signals around it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/entregador.h"
#include "service/interface_http.h"
#include "service/laco_balanca.h"
#include "service/outbox.h"
#include "service/registro.h"
#include "util/config_ini.h"

namespace balvira::service {

struct OpcoesServico {
  std::string Config;       // config.ini
  std::string PastaEstado;  // with a final "/": outbox.sqlite
  std::string PastaLogs;    // with a final "/"
  int64_t LimiteOutbox = Outbox::kLimitePadrao;
};

std::string VersaoServico();

// The keys whose values differ, by name, comma-separated; the token's value never shows.
std::string ChavesAlteradas(const ConfigBalvira& antes, const ConfigBalvira& depois);

class Servico {
 public:
  // Reads config.ini and opens the outbox; raises EDEDeException (naming the file) when the
  // store cannot be used.
  explicit Servico(OpcoesServico opcoes);
  ~Servico();
  Servico(const Servico&) = delete;
  Servico& operator=(const Servico&) = delete;

  // Starts the loops and listens; raises when the HTTP port cannot be taken.
  void Inicia();
  void Para();

  // Re-reads config.ini and applies it. Raises with the reason, the old settings in force.
  void Recarrega(std::string_view origem);

  // Work of the main thread: moves the listener after a port change, prunes old logs daily.
  void Manutencao();
  // Whether to send WATCHDOG=1 now, for a supervisor that wants one every `periodoMs`: half
  // the period passed since the last one and both loops went round since then. A loop held in
  // a read or a post holds the notice back, so the supervisor sees it.
  bool HoraDeAvisarOVigia(int64_t periodoMs);

  uint16_t PortaEscutada() const { return http_.Porta(); }
  std::string StatusJson() const;

 private:
  RespostaInterface Rota(const std::string& caminho);
  RespostaInterface Peso();
  void AoPesar(const Leitura& leitura, const std::string& modelo);
  void AoMudar(EstadoBalanca estado, const std::string& mensagem);
  void AjustaRegistro();
  void AnotaErro(const std::string& erro);

  OpcoesServico opcoes_;
  ConfigBalvira config_;
  mutable std::mutex trava_;  // config_, ultimoErro_
  std::mutex recarga_;
  Registro registro_;
  Outbox outbox_;
  Entregador entregador_;
  LacoBalanca laco_;
  InterfaceHttp http_;
  std::atomic<int32_t> portaPedida_{0};
  std::atomic<bool> moverPorta_{false};
  std::atomic<bool> parado_{false};
  std::optional<std::string> ultimoErro_;
  std::chrono::steady_clock::time_point inicio_;
  int64_t ultimoAvisoAoVigiaMs_ = 0;
  std::string diaDaPoda_;
};

}  // namespace balvira::service
