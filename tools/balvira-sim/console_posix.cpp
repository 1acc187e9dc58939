#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "console.h"

namespace balvira::sim {
namespace {

std::atomic<bool> gParada{false};
std::string gDigitado;

void AoSinal(int) { gParada = true; }

}  // namespace

bool EntradaEhTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> LinhaDigitada() {
  for (;;) {
    if (const size_t fim = gDigitado.find('\n'); fim != std::string::npos) {
      std::string linha = gDigitado.substr(0, fim);
      gDigitado.erase(0, fim + 1);
      return linha;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    gDigitado.append(buffer, static_cast<size_t>(n));
  }
}

void CapturaSinaisDeParada() {
  struct sigaction sa {};
  sa.sa_handler = AoSinal;
  ::sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool ParadaPedida() { return gParada; }

}  // namespace balvira::sim
