#pragma once
// https on loopback for one test: a certificate authority made with the openssl program (so
// that a test trusts it, or not, without touching the system's store), the server
// certificates it issues, and socat as the TLS end in front of a plain loopback server.

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"
#include "support/peer_process.h"

namespace balvira::test {

struct CertificadoServidor {
  std::string Certificado;  // PEM files
  std::string Chave;
};

class AutoridadeDeTeste {
 public:
  // False, with the reason, when openssl is missing or failed; the test skips or fails on it.
  bool Cria(std::string& porque);
  // The authority's own certificate: the file a client trusts.
  std::string Certificado() const { return pasta_.Arquivo("ca.pem"); }
  // A server certificate for `nomes` (a subjectAltName value: "DNS:localhost,IP:127.0.0.1").
  bool Emite(const std::string& nomes, CertificadoServidor& emitido, std::string& porque) const;

 private:
  int Openssl(const std::vector<std::string>& args, std::string& porque) const;

  PastaTemporaria pasta_{"balvira-ca-"};
  mutable int emitidos_ = 0;
};

// socat listening with TLS on a free loopback port, each connection relayed in clear to
// 127.0.0.1:`destino`.
class TerminadorTls {
 public:
  bool Inicia(const CertificadoServidor& certificado, uint16_t destino, std::string& porque);
  uint16_t Porta() const { return porta_; }
  // socat's own output: the handshakes it refused and why.
  std::string Saida() const { return socat_.Output(); }

 private:
  PeerProcess socat_;
  uint16_t porta_ = 0;
};

}  // namespace balvira::test
