#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace balvira::teste {
namespace {

const std::string kFimCabecalho = "\r\n\r\n";
const std::string kSemRoteiro = "HTTP/1.1 599 Sem roteiro\r\nContent-Length: 0\r\n\r\n";

sockaddr_in EnderecoLoopback(uint16_t porta) {
  sockaddr_in e{};
  e.sin_family = AF_INET;
  e.sin_port = htons(porta);
  e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return e;
}

// 0 when the address cannot be read.
uint16_t PortaDe(int fd) {
  sockaddr_in e{};
  socklen_t tamanho = sizeof e;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&e), &tamanho) != 0) return 0;
  return ntohs(e.sin_port);
}

}  // namespace

void EnviaTudo(int fd, const std::string& bytes) {
  size_t enviado = 0;
  while (enviado < bytes.size()) {
    // MSG_NOSIGNAL makes a vanished peer an error return rather than a SIGPIPE that would end the
    // test process.
    const ssize_t n = send(fd, bytes.data() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero or failed send stops quietly; a partial send resumes from `enviado`.
    if (n <= 0) return;
    enviado += static_cast<size_t>(n);
  }
}

// Fields in order: bytes, fechaAposEnviar, nuncaResponde.
RespostaHttp RespostaFechando(std::string bytes) { return {std::move(bytes), true, false}; }
RespostaHttp RespostaMantendoConexao(std::string bytes) { return {std::move(bytes), false, false}; }
RespostaHttp SemResposta() { return {"", false, true}; }

ServidorHttpTeste::ServidorHttpTeste(std::vector<RespostaHttp> roteiro, uint16_t porta)
    : fRoteiro(std::move(roteiro)) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
  const int um = 1;
  // Lets a port just freed by PortaLivre or an earlier server be bound again while old connections
  // linger.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  const sockaddr_in e = EnderecoLoopback(porta);
  // Unlike socket and pipe failures, which throw, a port that cannot be taken leaves fEscuta at
  // -1: Escutando is false, no thread runs, and the destructor does nothing.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&e), sizeof e) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  if (pipe2(fParada, O_CLOEXEC) != 0) {
    close(fd);
    throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
  }
  // Set only after the pipe exists, so the destructor never writes to an unopened pipe.
  fEscuta = fd;
  fPorta = PortaDe(fd);
  fLinha = std::thread([this] { Executa(); });
}

ServidorHttpTeste::~ServidorHttpTeste() {
  if (fEscuta < 0) return;
  const char sinal = 'x';
  (void)!write(fParada[1], &sinal, 1);
  fLinha.join();
  close(fEscuta);
  close(fParada[0]);
  close(fParada[1]);
}

std::vector<std::string> ServidorHttpTeste::Recebido() const {
  std::lock_guard trava(fTrava);
  return fRecebido;
}

size_t ServidorHttpTeste::Conexoes() const {
  std::lock_guard trava(fTrava);
  return fRecebido.size();
}

// Binds port 0, reads the kernel's choice and closes; 0 when that fails.
uint16_t ServidorHttpTeste::PortaLivre() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in e = EnderecoLoopback(0);
  uint16_t porta = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&e), sizeof e) == 0)
    porta = PortaDe(fd);
  if (fd >= 0) close(fd);
  return porta;
}

bool ServidorHttpTeste::EsperaLeitura(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {fParada[0], POLLIN, 0}};
  for (;;) {
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // Stop is checked before data, so it wins when both are ready.
    if (n < 0 || (fds[1].revents & POLLIN)) return false;
    // Hang-up or error also counts as readable; the following recv then returns 0 or -1 and ends
    // the connection.
    if (fds[0].revents != 0) return true;
  }
}

void ServidorHttpTeste::Anexa(size_t conexao, const char* dados, size_t tamanho) {
  std::lock_guard trava(fTrava);
  fRecebido[conexao].append(dados, tamanho);
}

void ServidorHttpTeste::Executa() {
  for (size_t proxima = 0;; ++proxima) {
    if (!EsperaLeitura(fEscuta)) return;
    const int cliente = accept4(fEscuta, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) continue;
    {
      std::lock_guard trava(fTrava);
      // Added before Atende, so Conexoes() - 1 there is this connection's index, and readers count
      // the connection before any bytes arrive.
      fRecebido.emplace_back();
    }
    const RespostaHttp resposta =
        proxima < fRoteiro.size() ? fRoteiro[proxima] : RespostaFechando(kSemRoteiro);
    Atende(cliente, resposta);
    close(cliente);
  }
}

// Reads the request head, answers, and then keeps recording whatever the client still sends
// (a second request on a kept connection would show up here) until it closes.
void ServidorHttpTeste::Atende(int cliente, const RespostaHttp& resposta) {
  // Only this thread appends records, so the index cannot shift during the connection.
  const size_t conexao = Conexoes() - 1;
  std::string cabecalho;
  bool respondido = false;
  char buffer[4096];
  while (EsperaLeitura(cliente)) {
    const ssize_t n = recv(cliente, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    Anexa(conexao, buffer, static_cast<size_t>(n));
    // After the answer, or with nuncaResponde, bytes are still recorded but no longer checked for
    // a head.
    if (respondido || resposta.nuncaResponde) continue;
    cabecalho.append(buffer, static_cast<size_t>(n));
    // The head accumulates across reads, so "\r\n" in one read and "\r\n" in the next still end
    // it.
    if (cabecalho.find(kFimCabecalho) == std::string::npos) continue;
    EnviaTudo(cliente, resposta.bytes);
    respondido = true;
    // A kept connection stays in the loop until the client closes it or the server stops.
    if (resposta.fechaAposEnviar) return;
  }
}

}  // namespace balvira::teste
