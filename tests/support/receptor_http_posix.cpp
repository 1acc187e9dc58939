/*
 * Serves a loopback HTTP receiver from one thread. Escuta binds, listens and publishes the socket
 * in escuta_ under trava_. Executa polls that socket together with the read end of the parada_
 * pipe and serves connections one at a time through Atende. Atende reads the header and body, asks
 * the current policy for an answer, records the request and answers. Para and Retoma swap escuta_
 * from the test thread, and Executa reads it again each turn. The destructor writes a byte to the
 * pipe, which wakes whichever poll the thread is in, then joins.
 */
#include "support/receptor_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/http_server.h"

namespace balvira::test {
namespace {

// Longest wait for each further chunk of a request. A client silent that long is dropped
// unrecorded.
constexpr int kEsperaCorpoMs = 5000;

std::string Minusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string SemBrancos(const std::string& s) {
  const auto i = s.find_first_not_of(" \t");
  // Also drops the trailing CR that getline leaves, since header lines end in CR LF.
  const auto f = s.find_last_not_of(" \t\r");
  return i == std::string::npos ? "" : s.substr(i, f - i + 1);
}

// The first line gives method and path, and the version is ignored. Lines without a colon are
// skipped, and a repeated header keeps its last value.
PedidoRecebido LeCabecalho(const std::string& cabecalho) {
  PedidoRecebido p;
  std::istringstream linhas(cabecalho);
  std::string linha;
  std::getline(linhas, linha);
  std::istringstream primeira(linha);
  primeira >> p.Metodo >> p.Caminho;
  while (std::getline(linhas, linha)) {
    const auto doisPontos = linha.find(':');
    if (doisPontos == std::string::npos) continue;
    p.Cabecalhos[Minusculas(linha.substr(0, doisPontos))] = SemBrancos(linha.substr(doisPontos + 1));
  }
  return p;
}

std::string TextoDaResposta(const RespostaReceptor& r) {
  // Content-Length comes from the body. Extra headers go after the fixed ones and before the blank
  // line.
  return "HTTP/1.1 " + std::to_string(r.Status) + " Teste\r\nContent-Length: " +
         std::to_string(r.Corpo.size()) + "\r\nConnection: close\r\n" + r.CabecalhosExtras + "\r\n" +
         r.Corpo;
}

}  // namespace

std::string PedidoRecebido::Cabecalho(const std::string& nome) const {
  const auto it = Cabecalhos.find(nome);
  return it == Cabecalhos.end() ? "" : it->second;
}

ReceptorHttp::ReceptorHttp(uint16_t porta) : porta_(porta) {
  // Set before the thread starts, so the first request finds a policy.
  RespondeSempre(200);
  if (pipe2(parada_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
  if (!Escuta()) throw std::runtime_error("the receiver could not listen on its port");
  linha_ = std::thread([this] { Executa(); });
}

ReceptorHttp::~ReceptorHttp() {
  const char sinal = 'x';
  (void)!write(parada_[1], &sinal, 1);
  linha_.join();
  if (escuta_ >= 0) close(escuta_);
  close(parada_[0]);
  close(parada_[1]);
}

bool ReceptorHttp::Escuta() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int um = 1;
  // Lets Retoma bind the same port again while old connections linger.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  sockaddr_in e{};
  e.sin_family = AF_INET;
  e.sin_port = htons(porta_);
  e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&e), sizeof e) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return false;
  }
  socklen_t tamanho = sizeof e;
  getsockname(fd, reinterpret_cast<sockaddr*>(&e), &tamanho);
  // With `porta` 0 the kernel picks the port. Keeping it makes Retoma rebind the same one.
  porta_ = ntohs(e.sin_port);
  std::lock_guard trava(trava_);
  escuta_ = fd;
  return true;
}

void ReceptorHttp::Para() {
  std::lock_guard trava(trava_);
  if (escuta_ >= 0) {
    // shutdown wakes the poll of the serving thread, which then sees no listener.
    shutdown(escuta_, SHUT_RDWR);
    close(escuta_);
    escuta_ = -1;
  }
}

bool ReceptorHttp::Retoma() {
  {
    std::lock_guard trava(trava_);
    // Already listening counts as success.
    if (escuta_ >= 0) return true;
  }
  return Escuta();
}

void ReceptorHttp::Responde(Politica politica) {
  std::lock_guard trava(trava_);
  politica_ = std::move(politica);
}

void ReceptorHttp::RespondeSempre(int status, const std::string& extras) {
  // Status and extras are captured by value. The answer has an empty body and is never silent.
  Responde([status, extras](const PedidoRecebido&) { return RespostaReceptor{status, extras, {}, false}; });
}

std::vector<PedidoRecebido> ReceptorHttp::Pedidos() const {
  std::lock_guard trava(trava_);
  return pedidos_;
}

bool ReceptorHttp::EsperaPedidos(size_t n, int timeoutMs) const {
  std::unique_lock trava(trava_);
  // Woken by the notify_all in Atende after each recorded request.
  return mudou_.wait_for(trava, std::chrono::milliseconds(timeoutMs), [&] { return pedidos_.size() >= n; });
}

bool ReceptorHttp::EsperaLeitura(int fd, int timeoutMs) const {
  // Returns false on time-out, stop byte or error. Any event on the client, hang-up included,
  // returns true and leaves recv to tell data from close.
  pollfd fds[2] = {{fd, POLLIN, 0}, {parada_[0], POLLIN, 0}};
  for (;;) {
    const int n = poll(fds, 2, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (fds[1].revents & POLLIN)) return false;
    return fds[0].revents != 0;
  }
}

void ReceptorHttp::Executa() {
  for (;;) {
    int escuta;
    {
      std::lock_guard trava(trava_);
      escuta = escuta_;
    }
    if (escuta < 0) {
      // Not listening: only the stop request matters; look again for a new listener soon.
      pollfd f{parada_[0], POLLIN, 0};
      // The 20 ms poll makes a listener from Retoma noticed within about that time.
      if (poll(&f, 1, 20) > 0) return;
      continue;
    }
    pollfd fds[2] = {{escuta, POLLIN, 0}, {parada_[0], POLLIN, 0}};
    // Wakes every 50 ms at most, so a listener swapped by Para or Retoma is read again that often.
    const int n = poll(fds, 2, 50);
    if (n < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) return;
    if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
    std::unique_lock trava(trava_);
    // Checked under the lock: when Para or Retoma replaced the listener since it was read, the
    // stale descriptor is not accepted on. Holding trava_ across accept4 also keeps Para from
    // closing it mid-call.
    if (escuta_ != escuta) continue;
    const int cliente = accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
    trava.unlock();
    if (cliente < 0) continue;
    Atende(cliente);
    close(cliente);
  }
}

void ReceptorHttp::Atende(int cliente) {
  std::string bytes;
  char buffer[8192];
  size_t fimCabecalho = std::string::npos;
  size_t esperado = 0;
  PedidoRecebido pedido;
  for (;;) {
    // Done once the header and the declared body are buffered. Header end at 100 with
    // Content-Length 20 needs 124 bytes; extra bytes are ignored.
    if (fimCabecalho != std::string::npos && bytes.size() >= fimCabecalho + 4 + esperado) break;
    if (!EsperaLeitura(cliente, kEsperaCorpoMs)) return;
    const ssize_t n = recv(cliente, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A close or error before the request is complete leaves it unrecorded.
    if (n <= 0) return;
    bytes.append(buffer, static_cast<size_t>(n));
    // The header is parsed once, when its blank line first appears.
    if (fimCabecalho == std::string::npos && (fimCabecalho = bytes.find("\r\n\r\n")) != std::string::npos) {
      pedido = LeCabecalho(bytes.substr(0, fimCabecalho));
      const std::string tamanho = pedido.Cabecalho("content-length");
      esperado = tamanho.empty() ? 0 : std::stoul(tamanho);
    }
  }
  pedido.Corpo = bytes.substr(fimCabecalho + 4, esperado);
  Politica politica;
  {
    std::lock_guard trava(trava_);
    // The policy is copied under the lock and run outside it, so Responde may be called meanwhile.
    politica = politica_;
  }
  const RespostaReceptor resposta = politica(pedido);
  {
    std::lock_guard trava(trava_);
    // Recorded after the policy ran and before the answer is sent, so EsperaPedidos can return
    // before the client has its answer.
    pedidos_.push_back(pedido);
  }
  mudou_.notify_all();
  if (resposta.Silencio) {
    // Hold the connection until the client gives up or the receiver stops.
    while (EsperaLeitura(cliente, -1)) {
      if (recv(cliente, buffer, sizeof buffer, 0) <= 0) return;
    }
    return;
  }
  teste::EnviaTudo(cliente, TextoDaResposta(resposta));
}

}  // namespace balvira::test
