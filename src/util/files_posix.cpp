/*
 * Finds the executable's folder from the /proc/self/exe link.
 */
#include <unistd.h>

#include <string>

#include "util/files.h"

namespace balvira {

std::string PastaDoPrograma() {
  std::string caminho(4096, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", caminho.data(), caminho.size());
    if (n < 0) return {};
    // readlink gives no terminator and cuts silently, so only a result shorter than the buffer is
    // known to be whole; otherwise the buffer doubles.
    if (static_cast<size_t>(n) < caminho.size()) {
      caminho.resize(static_cast<size_t>(n));
      break;
    }
    caminho.resize(caminho.size() * 2);  // possibly cut: try again with more room
  }
  const size_t barra = caminho.rfind('/');
  if (barra == std::string::npos) return {};
  return ComBarraFinal(std::string_view(caminho).substr(0, barra + 1));
}

}  // namespace balvira
