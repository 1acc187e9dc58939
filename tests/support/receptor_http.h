#pragma once
// A loopback web API for one test: it accepts requests one after the other on 127.0.0.1,
// records each one whole (method, path, headers, body by Content-Length) and answers with
// what the test's policy says, closing the connection after each answer. It can stop
// listening (connections refused) and listen again on the same port, or stay silent.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace balvira::test {

struct PedidoRecebido {
  std::string Metodo;
  std::string Caminho;
  std::map<std::string, std::string> Cabecalhos;  // names in lower case
  std::string Corpo;
  std::string Cabecalho(const std::string& nomeMinusculo) const;
};

struct RespostaReceptor {
  int Status = 200;
  std::string CabecalhosExtras;  // whole lines, each ending in CR LF
  std::string Corpo;
  bool Silencio = false;  // read the request, record it, never answer
};

class ReceptorHttp {
 public:
  using Politica = std::function<RespostaReceptor(const PedidoRecebido&)>;

  // `porta` 0 takes a free port. Answers 200 until told otherwise.
  explicit ReceptorHttp(uint16_t porta = 0);
  ~ReceptorHttp();
  ReceptorHttp(const ReceptorHttp&) = delete;
  ReceptorHttp& operator=(const ReceptorHttp&) = delete;

  uint16_t Porta() const { return porta_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(porta_); }

  void Responde(Politica politica);
  void RespondeSempre(int status, const std::string& cabecalhosExtras = {});

  // Closes the listener (new connections are refused) and listens again on the same port.
  void Para();
  bool Retoma();

  // Every request recorded, answered or not, in arrival order.
  std::vector<PedidoRecebido> Pedidos() const;
  // Waits until at least `n` requests were recorded.
  bool EsperaPedidos(size_t n, int timeoutMs) const;

 private:
  bool Escuta();
  void Executa();
  void Atende(int cliente);
  bool EsperaLeitura(int fd, int timeoutMs) const;

  uint16_t porta_ = 0;
  int escuta_ = -1;
  int parada_[2] = {-1, -1};
  mutable std::mutex trava_;
  mutable std::condition_variable mudou_;
  Politica politica_;
  std::vector<PedidoRecebido> pedidos_;
  std::thread linha_;
};

}  // namespace balvira::test
