/*
 * Reads typed lines from standard input without blocking: bytes from poll and read pile up in
 * gDigitado until a newline completes a line; SIGPIPE is ignored besides the stop signals.
 */
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "console.h"
#include "util/parada.h"

namespace balvira::sim {
namespace {

std::string gDigitado;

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
    // A zero timeout makes poll only look; a partial line stays buffered for the next call.
    if (::poll(&p, 1, 0) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    gDigitado.append(buffer, static_cast<size_t>(n));
  }
}

void CapturaSinaisDeParada() {
  InstalaParadaPorSinal();
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace balvira::sim
