// Windows has no pseudo-terminals: the simulator reaches a reader there through a serial
// port (a null-modem pair of COM ports) or TCP.
#include <stdexcept>

#include "transporte.h"

namespace balvira::sim {

std::unique_ptr<Transporte> NovoPty(const std::string& /*link*/, Anuncio /*anuncio*/) {
  throw std::invalid_argument("--pty só existe no Linux; no Windows use --serial COMn ou --tcp HOST:PORTA");
}

}  // namespace balvira::sim
