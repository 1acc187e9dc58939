/*
 * Drives the openssl program to make a test authority and server certificates in a temporary
 * folder, and starts socat as a TLS listener in front of a loopback port. Emite signs with the key
 * and certificate that Cria wrote, so Cria must succeed first. Each step reports failure through
 * its return value with the reason in `porque`.
 */
#include "support/terminador_tls.h"

namespace balvira::test {
namespace {

// Elliptic-curve keys: made in milliseconds, unlike RSA.
const std::vector<std::string> kChaveNova = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// Appends b to a copy of a. Used to put the fixed key options after a command's first words and
// before its own.
std::vector<std::string> Junta(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int AutoridadeDeTeste::Openssl(const std::vector<std::string>& args, std::string& porque) const {
  if (!FindProgram("openssl")) {
    porque = "openssl is not installed (Debian package openssl)";
    return -1;
  }
  std::string saida;
  const int status = RunProgram("openssl", args, saida);
  // The reason names the subcommand and carries openssl's output.
  if (status != 0) porque = "openssl " + args.front() + ": " + saida;
  return status;
}

bool AutoridadeDeTeste::Cria(std::string& porque) {
  const std::string d = pasta_.Caminho().string();
  return Openssl(Junta({"req", "-x509"}, Junta(kChaveNova, {"-keyout", d + "/ca.key", "-out", Certificado(), "-days", "2",
                                                            "-subj", "/CN=Autoridade de teste do Balvira", "-addext",
                                                            "basicConstraints=critical,CA:TRUE", "-addext",
                                                            "keyUsage=critical,keyCertSign"})),
                 porque) == 0;
}

bool AutoridadeDeTeste::Emite(const std::string& nomes, CertificadoServidor& emitido, std::string& porque) const {
  // The counter gives each certificate its own files (servidor-1, servidor-2, ...). It is mutable
  // so Emite stays const.
  const std::string base = pasta_.Caminho().string() + "/servidor-" + std::to_string(++emitidos_);
  emitido = {base + ".pem", base + ".key"};
  const std::string extensoes = pasta_.Grava("servidor-" + std::to_string(emitidos_) + ".ext",
                                             "subjectAltName=" + nomes + "\nextendedKeyUsage=serverAuth\n");
  // First a new key and a request, then signing with the authority's key. The .ext file adds
  // subjectAltName and serverAuth, and signing runs only if the first step succeeded.
  return Openssl(Junta({"req"}, Junta(kChaveNova, {"-keyout", emitido.Chave, "-out", base + ".csr", "-subj", "/CN=servidor"})),
                 porque) == 0 &&
         Openssl({"x509", "-req", "-in", base + ".csr", "-CA", Certificado(), "-CAkey", pasta_.Arquivo("ca.key"),
                  "-CAcreateserial", "-days", "2", "-extfile", extensoes, "-out", emitido.Certificado},
                 porque) == 0;
}

bool TerminadorTls::Inicia(const CertificadoServidor& c, uint16_t destino, std::string& porque) {
  if (!PeerProcess::Find("socat")) {
    porque = "socat is not installed (Debian package socat)";
    return false;
  }
  // Up to three tries, each on a fresh port from FreePort. After three failures, `porque` holds
  // the last reason.
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    porta_ = PeerProcess::FreePort();
    if (socat_.Start("socat",
                     {"OPENSSL-LISTEN:" + std::to_string(porta_) + ",bind=127.0.0.1,reuseaddr,fork,cert=" + c.Certificado +
                          ",key=" + c.Chave + ",verify=0",
                      "TCP:127.0.0.1:" + std::to_string(destino)},
                     porta_, porque))
      return true;
  }
  return false;
}

}  // namespace balvira::test
