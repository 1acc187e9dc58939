#include "temporizador_laco.h"

#include <algorithm>
#include <thread>

namespace balvira::cli {
namespace {

// How often a wait looks at its stop condition: a signal is answered within this time.
constexpr std::chrono::milliseconds kFatiaDeEspera{20};

}  // namespace

void TemporizadorDeLaco::SetInterval(int32_t ms) {
  interval_ = ms;
  if (enabled_) Start();
}

void TemporizadorDeLaco::Start() {
  enabled_ = true;
  // The component never starts a timer of 0 ms; should anyone do it, it must not spin.
  proximo_ = Relogio::now() + std::chrono::milliseconds(std::max<int32_t>(interval_, 1));
}

bool TemporizadorDeLaco::EsperaEDispara(const std::function<bool()>& parar) {
  while (enabled_) {
    if (parar()) return false;
    const auto agora = Relogio::now();
    if (agora >= proximo_) {
      if (!tick_) return false;
      tick_();
      return true;
    }
    std::this_thread::sleep_for(std::min<Relogio::duration>(proximo_ - agora, kFatiaDeEspera));
  }
  return false;
}

}  // namespace balvira::cli
