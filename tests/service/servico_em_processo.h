#pragma once
// The built balvira-service as a process for one test, with its own config.ini, state and log
// folders, a scale on a pty (reached through a stable link, as a by-id name would be) and a
// loopback API that records every post. The scale is anything that answers on a serial port,
// so a simulator program can take the pty scale's place.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/pasta_temporaria.h"
#include "support/peer_process.h"
#include "support/pty_scale.h"
#include "support/receptor_http.h"
#include "support/simulador_em_processo.h"

namespace balvira::test {

// The program under test and the simulated scale (compile definitions of the test target).
std::string CaminhoDoServico();
std::string CaminhoDoSimulador();

struct RespostaServico {
  int Status = 0;  // 0: no answer (connection refused or closed)
  std::string Corpo;
};

// One HTTP/1.1 request to 127.0.0.1:`porta` on a plain socket, so that tests can send what a
// browser or an attacker would (any Host, any method, huge headers).
RespostaServico PedeAoServico(uint16_t porta, const std::string& caminho, const std::string& host = "localhost",
                              const std::string& metodo = "GET", const std::string& extras = "");

// Holds a serial port the way another program using it would (an exclusive lock).
class PortaOcupada {
 public:
  explicit PortaOcupada(const std::string& caminho);
  ~PortaOcupada();
  PortaOcupada(const PortaOcupada&) = delete;
  PortaOcupada& operator=(const PortaOcupada&) = delete;
  bool Ocupada() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The supervisor's end of sd_notify: a datagram socket whose path goes in NOTIFY_SOCKET.
class SocketNotificacao {
 public:
  explicit SocketNotificacao(std::string caminho);
  ~SocketNotificacao();
  SocketNotificacao(const SocketNotificacao&) = delete;
  SocketNotificacao& operator=(const SocketNotificacao&) = delete;
  const std::string& Caminho() const { return caminho_; }
  // The next message, or nothing after `limiteMs`.
  std::optional<std::string> Recebe(int limiteMs);

 private:
  std::string caminho_;
  int fd_ = -1;
};

// A Filizola frame for `kg` (five digits of grams), and the scale's status frames.
std::string QuadroFilizola(double kg);
inline const std::string kFilizolaInstavel = "\x02IIIII\x03";
inline const std::string kENQ = "\x05";

class ServicoEmProcesso : public ::testing::Test {
 protected:
  ServicoEmProcesso();

  // config.ini for the pty scale (Filizola, polled every 30 ms), the receiver as the API and
  // `chaves` ("Secao/Chave" -> value) over those defaults.
  void EscreveConfig(const std::map<std::string, std::string>& chaves = {});
  // Starts the program and waits until its port answers; fails the test otherwise.
  void Inicia();
  void MataComSigkill();
  void Para();

  nlohmann::json Status();
  // Waits until /status satisfies `condicao`.
  bool EsperaStatus(const std::function<bool(const nlohmann::json&)>& condicao, int limiteMs);
  // The posts received on a path, bodies parsed.
  std::vector<nlohmann::json> Corpos(const std::string& caminho) const;
  bool EsperaCorpos(const std::string& caminho, size_t n, int limiteMs) const;
  // Waits until the scale was asked `n` more times than now.
  bool EsperaPerguntas(size_t n, int limiteMs);

  // Every log file and the process's own output, for searching.
  std::string TodosOsLogs() const;

  // Replaces the scale by a new one (the old port disappears) and points the link at it.
  void TrocaBalanca();
  void RemoveBalanca();

  // From now on the scale is balvira-sim playing Filizola at 0 kg on the link, `argumentos`
  // after those (a --model there wins); TrocaBalanca and RemoveBalanca start and stop it.
  void UsaSimulador(const std::vector<std::string>& argumentos = {});
  // Waits until the simulator sent `quadro` `n` more times than now.
  bool EsperaEnvios(const std::string& quadro, size_t n, int limiteMs);

  PastaTemporaria pasta;
  // The link must look like a device ("/dev/...") to be opened as a serial port.
  std::string pastaDoLink;
  std::string config;
  std::string estado;
  std::string logs;
  std::string porta;  // the link the config names
  ~ServicoEmProcesso() override;
  uint16_t portaServico = 0;
  std::unique_ptr<PtyScale> escala;
  std::unique_ptr<SimuladorEmProcesso> simulador;
  std::optional<std::vector<std::string>> argumentosDoSimulador_;
  ReceptorHttp api;
  std::unique_ptr<PeerProcess> servico;
  std::map<std::string, std::string> chaves_;
  std::string saidasAnteriores_;
};

}  // namespace balvira::test
