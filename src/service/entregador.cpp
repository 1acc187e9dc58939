/*
 * Runs one delivery thread. Roda takes the oldest outbox entry, and Entrega posts it and then
 * marks it delivered or rejected, or backs off and leaves it for the next round. Destino, Avisa
 * and Para set flags under trava_ and notify acorda_, and only Espera consumes them. sinalDeVida_
 * is refreshed on every round and on every wait slice.
 */
#include "service/entregador.h"

#include <chrono>

namespace balvira::service {
namespace {

constexpr int64_t kPedacoDeEsperaMs = 1000;

int64_t AgoraMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Entregador::Entregador(Outbox& outbox, Registro& registro) : outbox_(outbox), registro_(registro) {}

Entregador::~Entregador() { Para(); }

void Entregador::Destino(DestinoWebhook destino) {
  {
    std::lock_guard lock(trava_);
    destino_ = std::move(destino);
    novoDestino_ = true;
  }
  acorda_.notify_all();
}

void Entregador::Avisa() {
  {
    std::lock_guard lock(trava_);
    novoEnvio_ = true;
  }
  acorda_.notify_all();
}

void Entregador::Inicia() {
  sinalDeVida_ = AgoraMs();
  linha_ = std::thread([this] { Roda(); });
}

void Entregador::Para() {
  {
    std::lock_guard lock(trava_);
    parar_ = true;
  }
  acorda_.notify_all();
  if (linha_.joinable()) linha_.join();
}

std::optional<UltimaEntrega> Entregador::Ultima() const {
  std::lock_guard lock(trava_);
  return ultima_;
}

// The deadline is on the steady clock. Waiting in slices of at most one second keeps sinalDeVida_
// moving even during a long backoff.
bool Entregador::Espera(int64_t ms, bool acordaComNovo) {
  const int64_t fim = AgoraMs() + ms;
  std::unique_lock lock(trava_);
  for (;;) {
    sinalDeVida_ = AgoraMs();
    // A stop and new settings both end the wait with true and clear novoDestino_, which makes the
    // caller reset the backoff.
    if (parar_ || novoDestino_) {
      novoDestino_ = false;
      return true;
    }
    // Only the idle wait is cut short by a new post. During a backoff, or while no URL is set,
    // Avisa has no effect until the wait ends.
    if (acordaComNovo && novoEnvio_) {
      novoEnvio_ = false;
      return false;
    }
    const int64_t falta = fim - AgoraMs();
    if (falta <= 0) return false;
    acorda_.wait_for(lock, std::chrono::milliseconds(std::min(falta, kPedacoDeEsperaMs)));
  }
}

void Entregador::Registra(std::string resultado) {
  std::lock_guard lock(trava_);
  ultima_ = UltimaEntrega{std::move(resultado), std::chrono::system_clock::now()};
}

void Entregador::Roda() {
  while (!parar_) {
    sinalDeVida_ = AgoraMs();
    {
      // The flag is cleared before the outbox is read. A post added after this point sets it again
      // and wakes the idle wait, so that post is not missed.
      std::lock_guard lock(trava_);
      novoEnvio_ = false;
    }
    std::optional<Envio> envio;
    try {
      envio = outbox_.MaisAntigo();
    } catch (const std::exception& e) {
      registro_.Erro(std::string("Armazenamento de envios: ") + e.what());
    }
    if (!envio) {
      Espera(kPedacoDeEsperaMs * 5, true);
      continue;
    }
    DestinoWebhook destino;
    {
      std::lock_guard lock(trava_);
      destino = destino_;
    }
    Entrega(*envio, destino);
  }
}

void Entregador::Entrega(const Envio& envio, const DestinoWebhook& destino) {
  const std::string url =
      JuntaUrl(destino.URL, envio.Tipo == "status" ? destino.EndpointStatus : destino.EndpointPeso);
  const std::string qual = envio.Tipo + " " + std::to_string(envio.Sequencia) + " (" + envio.Id + ")";
  if (url.empty()) {
    registro_.Aviso("Sem URL de destino para " + qual + ": aguardando nova configuração");
    Registra("sem destino");
    // The entry stays in the outbox. After a minute, or sooner on new settings, the next round
    // tries it again.
    if (Espera(60 * kPedacoDeEsperaMs, false)) recuo_.Zera();
    return;
  }
  const RespostaPost r = Posta({url, destino.Token, envio.Id, envio.Corpo}, &parar_);
  // On a stop the result is neither recorded nor marked in the outbox, so the entry is still there
  // for the next start.
  if (parar_) return;
  const std::string status = r.Status ? "HTTP " + std::to_string(r.Status) : "falha: " + r.Erro;
  try {
    switch (DesfechoDe(r)) {
      case Desfecho::Entregue:
        outbox_.Entregue(envio.Sequencia);
        recuo_.Zera();
        registro_.Info("Entregue " + qual + ": " + status);
        Registra("entregue " + status);
        return;
      case Desfecho::Rejeitado:
        outbox_.Rejeita(envio.Sequencia, r.Status, r.InicioCorpo);
        recuo_.Zera();
        registro_.Erro("Rejeitado " + qual + ": " + status + ": " + r.InicioCorpo);
        Registra("rejeitado " + status);
        return;
      case Desfecho::Repetir:
        break;
    }
  } catch (const std::exception& e) {
    registro_.Erro(std::string("Armazenamento de envios: ") + e.what());
  }
  // The backoff is given the response's RetryAfterMs. New settings that arrive during the wait
  // reset the backoff.
  const int64_t espera = recuo_.ProximaEsperaMs(r.RetryAfterMs);
  registro_.Aviso("Não entregue " + qual + ": " + status + "; nova tentativa em " + std::to_string(espera) + " ms");
  Registra("nao entregue " + status);
  if (Espera(espera, false)) recuo_.Zera();
}

}  // namespace balvira::service
