#pragma once
// The wire of the simulated scale: a pseudo-terminal, a TCP port serving one connection at a
// time like a serial-to-Ethernet converter, or a real serial port.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/bytes.h"

namespace balvira::sim {

class Transporte {
 public:
  virtual ~Transporte() = default;
  // Waits up to `ms` for bytes and returns what came; empty when nothing did (or no peer is
  // there). Connections coming and going are reported through the announcement callback.
  virtual ByteString Recebe(int32_t ms) = 0;
  // Bytes nobody can take (no peer, a full queue no one reads) are lost, as on a cable.
  virtual void Envia(const ByteString& bytes) = 0;
  // Drops the peer: the TCP connection is closed, a pty hangs up and comes back as a new one.
  virtual void Fecha() = 0;
};

using Anuncio = std::function<void(const std::string& linha)>;

// A new pseudo-terminal, its slave in raw mode; announces "pty <slave>" and, with a
// `link`, makes it a symbolic link to the slave ("link <link>"), removed at the end. Raises
// std::runtime_error when it cannot.
std::unique_ptr<Transporte> NovoPty(const std::string& link, Anuncio anuncio);

// Listens on `host`:`porta` (0 picks one); announces "tcp <host>:<port>".
std::unique_ptr<Transporte> NovoTcp(const std::string& host, const std::string& porta, Anuncio anuncio);

struct ParametrosSerial {
  int32_t Baud = 9600;
  int32_t Data = 8;
  char Parity = 'N';  // N O E M S
  int32_t Stop = 0;   // 0 one, 1 one and a half, 2 two
};

// A real port through the project's serial class; announces "serial <device>".
std::unique_ptr<Transporte> NovaSerial(const std::string& porta, const ParametrosSerial& p, Anuncio anuncio);

}  // namespace balvira::sim
