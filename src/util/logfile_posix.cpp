// Opening, locking and writing log and data files; the local time of a log stamp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "util/logfile.h"
#include "util/logfile_os.h"
#include "util/oserror.h"

namespace balvira {
namespace {

class DescritorAberto {
 public:
  explicit DescritorAberto(int fd) : fd_(fd) {}
  ~DescritorAberto() {
    if (fd_ >= 0) ::close(fd_);
  }
  DescritorAberto(const DescritorAberto&) = delete;
  DescritorAberto& operator=(const DescritorAberto&) = delete;
  int fd() const { return fd_; }
  // Closes now, so that a failure to close (data not written after all) can be reported.
  int Fecha() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

[[noreturn]] void FalhaSistema(const std::string& oQue, const std::string& caminho, int erro) {
  FalhaDeArquivo(oQue, caminho, DescricaoErroSistema(erro));
}

bool Existe(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0;
}

std::string PastaDe(const std::string& arquivo) {
  const size_t barra = arquivo.rfind('/');
  return barra == std::string::npos ? std::string() : arquivo.substr(0, barra);
}

void CriaPastas(const std::string& pasta) {
  if (pasta.empty()) return;
  std::error_code erro;
  std::filesystem::create_directories(pasta, erro);
  if (erro) FalhaDeArquivo("Não foi possível criar a pasta", pasta, erro.message());
}

void EscreveTudo(int fd, std::string_view bloco, const std::string& arquivo) {
  while (!bloco.empty()) {
    const ssize_t n = ::write(fd, bloco.data(), bloco.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FalhaSistema("Erro ao gravar o arquivo", arquivo, errno);
    bloco.remove_prefix(static_cast<size_t>(n));
  }
}

[[noreturn]] void FalhaNaoComum(const std::string& arquivo) {
  FalhaDeArquivo("Não foi possível abrir o arquivo", arquivo, "não é um arquivo comum");
}

}  // namespace

void GravaArquivo(const std::string& arquivo, std::string_view dados, bool anexar,
                  bool quebraLinha, bool criaPasta) {
  if (arquivo.empty()) return;
  const bool existia = Existe(arquivo);
  if (existia && dados.empty()) return;
  if (!existia && criaPasta) CriaPastas(PastaDe(arquivo));

  // Not truncated at open: a file another writer holds must stay as it is. Non-blocking, so
  // that a FIFO without a reader fails at once instead of waiting for one.
  DescritorAberto arq(
      ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (arq.fd() < 0) {
    if (errno == ENXIO || errno == EISDIR) FalhaNaoComum(arquivo);
    FalhaSistema("Não foi possível abrir o arquivo", arquivo, errno);
  }
  struct stat st {};
  if (::fstat(arq.fd(), &st) != 0) FalhaSistema("Não foi possível abrir o arquivo", arquivo, errno);
  if (!S_ISREG(st.st_mode)) FalhaNaoComum(arquivo);
  if (::flock(arq.fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) FalhaDeArquivo("Não foi possível abrir o arquivo", arquivo, "em uso por outro gravador");
    FalhaSistema("Não foi possível abrir o arquivo", arquivo, errno);
  }
  if (!(anexar && existia) && ::ftruncate(arq.fd(), 0) != 0)
    FalhaSistema("Não foi possível abrir o arquivo", arquivo, errno);

  // One write for data and line break, so that a line reaches the file whole.
  std::string bloco(dados);
  if (quebraLinha) bloco += "\r\n";
  EscreveTudo(arq.fd(), bloco, arquivo);
  if (arq.Fecha() != 0) FalhaSistema("Erro ao gravar o arquivo", arquivo, errno);
}

std::tm TempoLocal(std::time_t instante) {
  std::tm tm{};
  ::localtime_r(&instante, &tm);
  return tm;
}

}  // namespace balvira
