#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "device/lpt_output.h"
#include "util/tick.h"

namespace balvira {
namespace {

using Etapa = EFalhaSaidaLPT::Etapa;

// How long to rest when a device says it is ready but still takes nothing: the lp driver
// has no readiness test of its own, so poll always answers at once.
constexpr int kPausaSemEspaco = 10;

bool DispositivoDe(const struct stat& st, unsigned major) {
  return S_ISCHR(st.st_mode) && ::major(st.st_rdev) == major;
}

// SIGPIPE is held back while writing: a pipe whose reader went away must fail the write
// (EPIPE), not end the program.
class SemSigPipe {
 public:
  SemSigPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pendentes;
    sigpending(&pendentes);
    jaPendente_ = sigismember(&pendentes, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &anterior_);
  }
  ~SemSigPipe() {
    if (!jaPendente_) {
      sigset_t pendentes;
      sigpending(&pendentes);
      if (sigismember(&pendentes, SIGPIPE) == 1) {
        const timespec zero{};
        while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
  }
  SemSigPipe(const SemSigPipe&) = delete;
  SemSigPipe& operator=(const SemSigPipe&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t anterior_{};
  bool jaPendente_ = false;
};

}  // namespace

TDestinoLPT DestinoDaSaida(const std::string& NomeArq) { return DestinoDaSaida(NomeArq, TRegraDeNomes::Linux); }

std::unique_ptr<TSaidaLPT> TSaidaLPT::Abre(const TDestinoLPT& destino, bool anexar) {
  const std::string descricao = destino.Descricao();
  struct stat st{};
  const bool existe = !destino.Caminho.empty() && ::stat(destino.Caminho.c_str(), &st) == 0;
  const bool dispositivo = destino.SoDispositivo || (existe && !S_ISREG(st.st_mode));
  int fd = -1;
  if (destino.Caminho.empty()) {
    errno = ENOENT;
  } else if (dispositivo) {
    fd = ::open(destino.Caminho.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } else if (anexar && existe) {
    fd = ::open(destino.Caminho.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  } else {
    fd = ::open(destino.Caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) throw EFalhaSaidaLPT(Etapa::Abrir, errno, descricao);

  bool reservada = false;
  if (struct stat aberto{}; ::fstat(fd, &aberto) == 0) {
    // Without it the lp driver retries for ever while the printer is off-line or out of
    // paper; with it the write fails and the operator hears of it.
    if (DispositivoDe(aberto, LP_MAJOR)) ::ioctl(fd, LPABORT, 1);
    if (DispositivoDe(aberto, PP_MAJOR)) {
      if (::ioctl(fd, PPCLAIM) != 0) {
        const int erro = errno;
        ::close(fd);
        throw EFalhaSaidaLPT(Etapa::Reservar, erro, descricao);
      }
      reservada = true;
    }
  }
  return std::unique_ptr<TSaidaLPT>(new TSaidaLPT(fd, reservada, descricao));
}

void TSaidaLPT::Escreve(std::string_view dados, int32_t esperaMs) {
  if (fd_ < 0) throw EFalhaSaidaLPT(Etapa::Gravar, EBADF, descricao_);
  SemSigPipe semSigPipe;
  const auto espera = static_cast<uint64_t>(std::max(esperaMs, 0));
  uint64_t limite = MillisecondTick64() + espera;
  size_t feito = 0;
  bool prontoMasCheio = false;  // poll said ready and the write still took nothing
  while (feito < dados.size()) {
    const ssize_t n = ::write(fd_, dados.data() + feito, dados.size() - feito);
    if (n > 0) {
      feito += static_cast<size_t>(n);
      limite = MillisecondTick64() + espera;
      prontoMasCheio = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) throw EFalhaSaidaLPT(Etapa::Gravar, errno, descricao_);
    if (prontoMasCheio) std::this_thread::sleep_for(std::chrono::milliseconds(kPausaSemEspaco));
    const uint64_t agora = MillisecondTick64();
    if (agora >= limite) throw EFalhaSaidaLPT(Etapa::TempoEsgotado, 0, descricao_);
    pollfd p{static_cast<int>(fd_), POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<uint64_t>(limite - agora, 1000)));
    if (r > 0 && (p.revents & POLLOUT) == 0) throw EFalhaSaidaLPT(Etapa::Gravar, EPIPE, descricao_);
    prontoMasCheio = r > 0;
  }
}

int TSaidaLPT::Fecha() {
  if (fd_ < 0) return 0;
  if (reservada_) ::ioctl(fd_, PPRELEASE);
  const int r = ::close(fd_);
  fd_ = -1;
  return r == 0 || errno == EINTR ? 0 : errno;
}

bool ArquivoComum(const std::string& caminho) {
  struct stat st{};
  return !caminho.empty() && ::lstat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ApagaArquivoComum(const std::string& caminho) {
  if (!ArquivoComum(caminho)) return false;
  return ::unlink(caminho.c_str()) == 0;
}

}  // namespace balvira
