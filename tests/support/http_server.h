#pragma once
// A loopback HTTP peer for one test: it accepts connections one after the other on 127.0.0.1,
// records every byte each client sends, and answers each connection with the next scripted
// reply. Plain POSIX sockets on a thread of its own; it stops with its destructor.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace balvira::teste {

struct RespostaHttp {
  // Sent as is once the request head (up to the blank line) has arrived.
  std::string bytes;
  // Close right after sending; otherwise keep the connection until the client closes it.
  bool fechaAposEnviar = true;
  // Read the request and never answer: the client must give up by itself.
  bool nuncaResponde = false;
};

// Sends all of `bytes` on a connected socket; stops quietly when the peer has gone.
void EnviaTudo(int fd, const std::string& bytes);

RespostaHttp RespostaFechando(std::string bytes);
RespostaHttp RespostaMantendoConexao(std::string bytes);
RespostaHttp SemResposta();

class ServidorHttpTeste {
 public:
  // `porta` 0 takes a free port. A connection beyond the script gets a 599 answer.
  explicit ServidorHttpTeste(std::vector<RespostaHttp> roteiro, uint16_t porta = 0);
  ~ServidorHttpTeste();
  ServidorHttpTeste(const ServidorHttpTeste&) = delete;
  ServidorHttpTeste& operator=(const ServidorHttpTeste&) = delete;

  // False when the port asked for could not be taken (then nothing runs).
  bool Escutando() const { return fEscuta >= 0; }
  uint16_t Porta() const { return fPorta; }

  // Everything each connection sent, in the order of the connections.
  std::vector<std::string> Recebido() const;
  size_t Conexoes() const;

  // A port on which nothing listened a moment ago.
  static uint16_t PortaLivre();

 private:
  void Executa();
  void Atende(int cliente, const RespostaHttp& resposta);
  // Waits until `fd` is readable or the server stops; false on stop.
  bool EsperaLeitura(int fd) const;
  void Anexa(size_t conexao, const char* dados, size_t tamanho);

  std::vector<RespostaHttp> fRoteiro;
  int fEscuta = -1;
  int fParada[2] = {-1, -1};
  uint16_t fPorta = 0;
  mutable std::mutex fTrava;
  std::vector<std::string> fRecebido;
  std::thread fLinha;
};

}  // namespace balvira::teste
