#include <signal.h>

#include <csignal>

#include "util/parada.h"

namespace balvira {
namespace {

volatile std::sig_atomic_t gParada = 0;

extern "C" void AoReceberSinal(int) { gParada = 1; }

}  // namespace

void InstalaParadaPorSinal() {
  struct sigaction acao {};
  acao.sa_handler = AoReceberSinal;
  sigemptyset(&acao.sa_mask);
  // Restart what can be restarted; the serial waits retry on EINTR themselves.
  acao.sa_flags = SA_RESTART;
  sigaction(SIGINT, &acao, nullptr);
  sigaction(SIGTERM, &acao, nullptr);
}

bool ParadaPedida() { return gParada != 0; }

}  // namespace balvira
