#pragma once
// The poster: one thread that delivers the outbox, oldest first, one post in flight, with
// backoff between failed attempts. A reload wakes it at once (a fixed token is tried without
// waiting for the backoff).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "service/outbox.h"
#include "service/registro.h"
#include "service/webhook.h"

namespace balvira::service {

struct DestinoWebhook {
  std::string URL;
  std::string Token;
  std::string EndpointPeso;
  std::string EndpointStatus;
};

struct UltimaEntrega {
  std::string Resultado;  // "entregue", "rejeitado 400", "falha: ...", "repetir 503"
  std::chrono::system_clock::time_point Quando;
};

class Entregador {
 public:
  Entregador(Outbox& outbox, Registro& registro);
  ~Entregador();
  Entregador(const Entregador&) = delete;
  Entregador& operator=(const Entregador&) = delete;

  // New settings are used from the next post on; the backoff is cut short.
  void Destino(DestinoWebhook destino);
  // A new post waits in the outbox.
  void Avisa();

  void Inicia();
  // The post in flight is abandoned; returns once the thread ended.
  void Para();

  std::optional<UltimaEntrega> Ultima() const;
  int64_t SinalDeVida() const { return sinalDeVida_.load(); }

 private:
  void Roda();
  // Waits up to `ms`; true when woken by new settings (or stop).
  bool Espera(int64_t ms, bool acordaComNovo);
  void Entrega(const Envio& envio, const DestinoWebhook& destino);
  void Registra(std::string resultado);

  Outbox& outbox_;
  Registro& registro_;
  Recuo recuo_;
  mutable std::mutex trava_;
  std::condition_variable acorda_;
  DestinoWebhook destino_;
  bool novoDestino_ = false;
  bool novoEnvio_ = false;
  std::atomic<bool> parar_{false};
  std::optional<UltimaEntrega> ultima_;
  std::atomic<int64_t> sinalDeVida_{0};
  std::thread linha_;
};

}  // namespace balvira::service
