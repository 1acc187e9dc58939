/*
 * Holds the due time of a repeating tick; the loop asks Proximo when to wake and then calls
 * DisparaSeVencido.
 */
#include "service/temporizador_servico.h"

namespace balvira::service {

void TemporizadorServico::SetInterval(int32_t ms) {
  intervalo_ = ms;
  if (ligado_) Start();
}

void TemporizadorServico::Start() {
  ligado_ = true;
  proximo_ = Relogio::now() + std::chrono::milliseconds(intervalo_);
}

std::optional<TemporizadorServico::Relogio::time_point> TemporizadorServico::Proximo() const {
  if (!ligado_ || intervalo_ <= 0) return std::nullopt;
  return proximo_;
}

void TemporizadorServico::DisparaSeVencido(Relogio::time_point agora) {
  if (!ligado_ || intervalo_ <= 0 || agora < proximo_) return;
  // The next tick counts from `agora`, not from the missed slot, so a loop that woke late fires
  // once.
  proximo_ = agora + std::chrono::milliseconds(intervalo_);
  if (tick_) tick_();
}

}  // namespace balvira::service
