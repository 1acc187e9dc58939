/*
 * Runs the built service as a child process for one test and drives it from outside. The
 * constructor makes the temporary folders and a link folder under /dev/shm, picks a free port, and
 * puts a pty scale behind the link; UsaSimulador swaps that scale for a simulator process.
 * EscreveConfig must come before Inicia, because the service starts with that config.ini; later
 * calls rewrite the file for reloads. Status and EsperaStatus read the service's own /status
 * through PedeAoServico, and Corpos reads what the service posted to the loopback receiver api.
 */
#include "servico_em_processo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process_posix.h"
#include "util/logfile.h"

namespace balvira::test {
namespace {

// How the simulator prints a request it received.
const std::string kPerguntaImpressa = "RX <- ";

std::string LeArquivo(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string CaminhoDoServico() { return BALVIRA_SERVICE_PATH; }
std::string CaminhoDoSimulador() { return BALVIRA_SIM_PATH; }

RespostaServico PedeAoServico(uint16_t porta, const std::string& caminho, const std::string& host,
                              const std::string& metodo, const std::string& extras) {
  RespostaServico r;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in e{};
  e.sin_family = AF_INET;
  e.sin_port = htons(porta);
  e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Without a socket, or when the connection is refused, Status stays 0, the value tests use for a
  // port that no longer listens.
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&e), sizeof e) != 0) {
    if (fd >= 0) close(fd);
    return r;
  }
  // Connection: close makes the server end the stream after its answer, which is what ends the
  // read loop below. extras goes right before the final empty line, so extras that end their own
  // headers with an empty line and then bytes send those bytes as a body.
  const std::string pedido =
      metodo + " " + caminho + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" + extras + "\r\n";
  for (size_t enviado = 0; enviado < pedido.size();) {
    // MSG_NOSIGNAL keeps a write to an already closed socket from raising SIGPIPE in the test
    // process.
    const ssize_t n = send(fd, pedido.data() + enviado, pedido.size() - enviado, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early on a request it refuses
    enviado += static_cast<size_t>(n);
  }
  std::string resposta;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    resposta.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // Takes the three digits after the protocol version: 'HTTP/1.1 200 OK' gives 200. A shorter
  // answer, or one that is not HTTP, leaves 0.
  if (resposta.rfind("HTTP/1.", 0) == 0 && resposta.size() > 12) r.Status = std::stoi(resposta.substr(9, 3));
  const auto fim = resposta.find("\r\n\r\n");
  if (fim != std::string::npos) r.Corpo = resposta.substr(fim + 4);
  return r;
}

PortaOcupada::PortaOcupada(const std::string& caminho) {
  // O_NOCTTY keeps the pty from becoming the test's controlling terminal. The path may be the
  // link, which open follows.
  fd_ = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The lock is tried without waiting. If it cannot be had, the descriptor is closed and Ocupada
  // reports false.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

PortaOcupada::~PortaOcupada() {
  if (fd_ >= 0) ::close(fd_);
}

SocketNotificacao::SocketNotificacao(std::string caminho) : caminho_(std::move(caminho)) {
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un e{};
  e.sun_family = AF_UNIX;
  caminho_.copy(e.sun_path, sizeof e.sun_path - 1);
  ::unlink(caminho_.c_str());
  // A socket file left at the path would make bind fail, so it is unlinked just before. The zeroed
  // struct supplies the terminator.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&e), sizeof e) != 0)
    throw std::runtime_error("notify socket " + caminho_ + ": " + std::strerror(errno));
}

SocketNotificacao::~SocketNotificacao() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(caminho_.c_str());
}

std::optional<std::string> SocketNotificacao::Recebe(int limiteMs) {
  pollfd p{fd_, POLLIN, 0};
  // A timeout or a poll error gives nothing. Each recv takes one whole datagram of up to 4096
  // bytes.
  if (::poll(&p, 1, limiteMs) <= 0) return std::nullopt;
  char buffer[4096];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

std::string QuadroFilizola(double kg) {
  // Grams are rounded and left-padded to five digits: 1.25 kg gives 1250, then 01250. 100 kg or
  // more keeps all its digits.
  std::string gramas = std::to_string(std::lround(kg * 1000));
  gramas.insert(0, 5 - std::min<size_t>(5, gramas.size()), '0');
  return "\x02" + gramas + "\x03";
}

// pastaDoLink joins the process id and the temporary folder's name, so fixtures running at the
// same time get separate link folders.
ServicoEmProcesso::ServicoEmProcesso()
    : pastaDoLink("/dev/shm/balvira-teste-" + std::to_string(::getpid()) + "-" + pasta.Caminho().filename().string()),
      config((pasta.Caminho() / "config.ini").string()),
      estado((pasta.Caminho() / "estado").string()),
      logs((pasta.Caminho() / "logs").string()),
      porta(""),
      portaServico(PeerProcess::FreePort()) {
  std::filesystem::create_directories(pastaDoLink);
  // porta is built from pastaDoLink once that folder exists. TrocaBalanca below needs both to
  // create the link.
  porta = pastaDoLink + "/balanca";
  std::filesystem::create_directories(estado);
  std::filesystem::create_directories(logs);
  TrocaBalanca();
}

ServicoEmProcesso::~ServicoEmProcesso() {
  // The service is stopped before its link folder goes. Errors while removing the folder are
  // ignored.
  Para();
  std::error_code ec;
  std::filesystem::remove_all(pastaDoLink, ec);
}

void ServicoEmProcesso::TrocaBalanca() {
  // The old scale and its link go first, so neither create_symlink nor the simulator meets an
  // existing path.
  RemoveBalanca();
  if (argumentosDoSimulador_) {
    std::vector<std::string> argumentos = {"--model", "balFilizola", "--pty", porta, "--weight", "0"};
    argumentos.insert(argumentos.end(), argumentosDoSimulador_->begin(), argumentosDoSimulador_->end());
    simulador = std::make_unique<SimuladorEmProcesso>(CaminhoDoSimulador(), argumentos);
    // Waits for the simulator to report its link and checks that it is the configured path. A
    // fatal failure here returns from TrocaBalanca only.
    ASSERT_EQ(simulador->Linha("link "), porta) << simulador->Saida();
    return;
  }
  escala = std::make_unique<PtyScale>();
  escala->Answer(kENQ, QuadroFilizola(0));
  std::filesystem::create_symlink(escala->Port(), porta);
}

// A simulator removes its own link when it stops.
void ServicoEmProcesso::RemoveBalanca() {
  escala.reset();
  simulador.reset();
  std::error_code ec;
  std::filesystem::remove(porta, ec);
}

void ServicoEmProcesso::UsaSimulador(const std::vector<std::string>& argumentos) {
  // Even an empty list engages the optional, so every later TrocaBalanca starts a simulator.
  argumentosDoSimulador_ = argumentos;
  TrocaBalanca();
}

bool ServicoEmProcesso::EsperaEnvios(const std::string& quadro, size_t n, int limiteMs) {
  // The expected line is built the same way the simulator prints frames. The count is relative to
  // what was printed before the call. Needs UsaSimulador first.
  const std::string impresso = "TX -> " + TraduzNaoImprimiveis(quadro) + "\n";
  return simulador->Imprimiu(impresso, simulador->Vezes(impresso) + n, limiteMs);
}

void ServicoEmProcesso::EscreveConfig(const std::map<std::string, std::string>& chaves) {
  std::map<std::string, std::map<std::string, std::string>> secoes;
  const std::map<std::string, std::string> padroes = {
      {"Service/Porta", std::to_string(portaServico)},
      {"Service/AtivarLog", "S"},
      {"Service/MonitorarBalancaManual", "S"},
      {"Service/IntervaloLeituraPesoMonitoraManual", "30"},
      {"Service/IntervaloPosEnvioPesoAPI", "30"},
      {"Service/IntervaloVerificaBalanca", "300"},
      {"Balanca/Modelo", "1"},
      {"Balanca/Porta", porta},
      {"Balanca/TimeOutLePeso", "300"},
      {"Balanca/QtdTentativasLeituraErro", "1"},
      {"Balanca/IntervaloTentativasLeitura", "50"},
      {"Balanca/CompararPesoAnterior", "S"},
      {"Balanca/IdBalanca", "balanca-7"},
      {"Webhook/IdIntegracao", "loja-42"},
      {"Webhook/URL", api.Url() + "/api/"},
      {"Webhook/Token", "token-secreto-123"},
      {"Webhook/EndpointEnvioPeso", "/pesos"},
      {"Webhook/EndpointEnvioStatus", "status"},
  };
  // Default keys are reset on every call, then the given keys are applied; overrides of keys
  // outside the defaults persist from earlier calls. For example, a later call that omits
  // Balanca/Modelo puts it back to 1.
  for (const auto& [k, v] : padroes) chaves_[k] = v;
  for (const auto& [k, v] : chaves) chaves_[k] = v;
  for (const auto& [k, v] : chaves_) {
    const auto barra = k.find('/');
    // A key is split at its first '/'. A key without one becomes both section and name, since npos
    // + 1 wraps to 0.
    secoes[k.substr(0, barra)][k.substr(barra + 1)] = v;
  }
  std::string texto;
  for (const auto& [secao, valores] : secoes) {
    texto += "[" + secao + "]\r\n";
    for (const auto& [k, v] : valores) texto += k + "=" + v + "\r\n";
  }
  // Written to a side file and renamed over config.ini, so a reload never reads a half-written
  // file. The temporary stream is closed before the rename.
  std::ofstream(config + ".novo", std::ios::binary) << texto;
  std::filesystem::rename(config + ".novo", config);
}

void ServicoEmProcesso::Inicia() {
  if (servico) saidasAnteriores_ += servico->Output();
  servico = std::make_unique<PeerProcess>();
  std::string porque;
  // Start waits up to 20 s for portaServico to answer. On failure the reason and the output go
  // into the message, and only Inicia returns.
  ASSERT_TRUE(servico->Start(CaminhoDoServico(), {"--config", config, "--state-dir", estado, "--log-dir", logs},
                             portaServico, porque, 20000))
      << porque << "\n" << servico->Output();
}

void ServicoEmProcesso::MataComSigkill() {
  ::kill(servico->Pid(), SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !servico->Running(); }, 10000));
}

void ServicoEmProcesso::Para() {
  if (servico) servico->Stop();
}

nlohmann::json ServicoEmProcesso::Status() {
  const RespostaServico r = PedeAoServico(portaServico, "/status");
  // No answer, a non-200 answer or a body that is not JSON all give a non-object value and never
  // an exception, so EsperaStatus simply keeps polling.
  if (r.Status != 200) return nullptr;
  return nlohmann::json::parse(r.Corpo, nullptr, false);
}

bool ServicoEmProcesso::EsperaStatus(const std::function<bool(const nlohmann::json&)>& condicao, int limiteMs) {
  return WaitUntil(
      [&] {
        const nlohmann::json s = Status();
        return s.is_object() && condicao(s);
      },
      limiteMs);
}

std::vector<nlohmann::json> ServicoEmProcesso::Corpos(const std::string& caminho) const {
  std::vector<nlohmann::json> corpos;
  for (const auto& p : api.Pedidos())
    if (p.Caminho == caminho) corpos.push_back(nlohmann::json::parse(p.Corpo));
  return corpos;
}

bool ServicoEmProcesso::EsperaCorpos(const std::string& caminho, size_t n, int limiteMs) const {
  return WaitUntil([&] { return Corpos(caminho).size() >= n; }, limiteMs);
}

bool ServicoEmProcesso::EsperaPerguntas(size_t n, int limiteMs) {
  if (simulador) return simulador->Imprimiu(kPerguntaImpressa, simulador->Vezes(kPerguntaImpressa) + n, limiteMs);
  const size_t agora = escala->Received().size();
  // Each question to the pty scale is one ENQ byte, so n more questions means n more bytes
  // received.
  return escala->WaitReceived(agora + n * kENQ.size(), limiteMs);
}

std::string ServicoEmProcesso::TodosOsLogs() const {
  std::string tudo = saidasAnteriores_ + (servico ? servico->Output() : "");
  for (const auto& e : std::filesystem::directory_iterator(logs)) tudo += LeArquivo(e.path());
  return tudo;
}

}  // namespace balvira::test
