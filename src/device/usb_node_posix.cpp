/*
 * Implements the USB node calls on Linux over a non-blocking descriptor. Each read or write is
 * tried at once, and only on EAGAIN does the code wait in poll. The wait lasts for whatever is
 * left of a deadline taken from the millisecond tick when the call began. CodigoDoErrno turns
 * errno values into the header's Windows-style codes, so both platforms report the same numbers.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "device/usb_node.h"
#include "util/tick.h"

namespace balvira {
namespace {

// Several errno values fold into one code each. Any other keeps its number in the low bits, so
// ETIMEDOUT becomes 0x20000000 | ETIMEDOUT.
int32_t CodigoDoErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kUSBErroNaoEncontrado;
    case EACCES:
    case EPERM:
    case EBUSY: return kUSBErroSemAcesso;
    case ENODEV:
    case ENXIO:
    case EIO:
    case EPIPE:
    case EBADF: return kUSBErroSumiu;
    case EINVAL: return kUSBErroNaoSuportado;
    default: return 0x20000000 | err;  // the customer bit keeps other errno values apart
  }
}

// Gives 0 once limite has passed, and caps the rest at INT32_MAX so it fits poll's int time-out.
int32_t Restante(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  return agora >= limite ? 0 : static_cast<int32_t>(std::min<uint64_t>(limite - agora, INT32_MAX));
}

// A negative time-out counts as 0, so the call tries once without waiting.
uint64_t LimiteDe(int32_t timeoutMs) { return MillisecondTick64() + static_cast<uint64_t>(std::max(timeoutMs, 0)); }

// The poll result for `eventos`: 1 ready, 0 time-out, -1 hang-up or error.
int Espera(int fd, short eventos, int32_t ms) {
  for (;;) {
    pollfd p{fd, eventos, 0};
    const int r = ::poll(&p, 1, ms);
    // A signal restarts poll with the same ms, so the whole wait can run longer than ms.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    // The fd is ready only when a requested event is set; POLLHUP, POLLERR or POLLNVAL alone give
    // -1.
    if (p.revents & eventos) return 1;
    return -1;
  }
}

}  // namespace

TDescritorUSB AbreArquivoUSB(const std::string& caminho, int32_t& erro) {
  erro = 0;
  // O_NONBLOCK lets poll keep the deadlines below, and O_NOCTTY keeps a tty adapter from becoming
  // the controlling terminal.
  const int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) erro = CodigoDoErrno(errno);
  return fd;
}

int32_t FechaArquivoUSB(TDescritorUSB fd) {
  // On Linux the descriptor is released even after EINTR, so that case counts as closed.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return CodigoDoErrno(errno);
}

TEscritaUSB EscreveArquivoUSB(TDescritorUSB fd, std::string_view dados, int32_t timeoutMs) {
  TEscritaUSB r;
  const uint64_t limite = LimiteDe(timeoutMs);
  while (r.Escritos < dados.size()) {
    const ssize_t n = ::write(fd, dados.data() + r.Escritos, dados.size() - r.Escritos);
    if (n > 0) {
      r.Escritos += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      r.Erro = CodigoDoErrno(errno);
      return r;
    }
    // The deadline is checked only when the device refuses bytes, so a device that keeps taking
    // them is never cut short.
    const int32_t ms = Restante(limite);
    if (ms == 0) {
      r.TempoEsgotado = true;
      return r;
    }
    const int pronto = Espera(fd, POLLOUT, ms);
    if (pronto < 0) {
      r.Erro = kUSBErroSumiu;
      return r;
    }
    if (pronto == 0) {
      r.TempoEsgotado = true;
      return r;
    }
  }
  return r;
}

TLeituraUSB LeArquivoUSB(TDescritorUSB fd, size_t maximo, int32_t timeoutMs) {
  TLeituraUSB r;
  const uint64_t limite = LimiteDe(timeoutMs);
  // Imediata stays true only if the first read returns bytes, because it is cleared before the
  // first wait.
  r.Imediata = true;
  r.Dados.resize(maximo);
  for (;;) {
    const ssize_t n = ::read(fd, r.Dados.data(), maximo);
    if (n > 0) {
      r.Dados.resize(static_cast<size_t>(n));
      return r;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {
      // End of file: nobody will ever write again (a FIFO without writers).
      r.Erro = n == 0 ? kUSBErroSumiu : CodigoDoErrno(errno);
      break;
    }
    r.Imediata = false;
    // Once the time is gone Restante gives 0, so poll only checks readiness once more.
    const int pronto = Espera(fd, POLLIN, Restante(limite));
    if (pronto == 0) {
      r.TempoEsgotado = true;
      break;
    }
    if (pronto < 0) {
      // A hang-up may still leave bytes to read; the next read tells.
      const ssize_t m = ::read(fd, r.Dados.data(), maximo);
      if (m > 0) {
        r.Dados.resize(static_cast<size_t>(m));
        return r;
      }
      r.Erro = kUSBErroSumiu;
      break;
    }
  }
  // Dados is emptied on every path that returns no bytes.
  r.Dados.clear();
  return r;
}

void DescartaEntradaUSB(TDescritorUSB fd) {
  char lixo[1024];
  // At most 1024 reads of 1024 bytes, so a device that never stops sending cannot hold the call.
  // It stops at the first EAGAIN, end of file or error.
  for (int voltas = 0; voltas < 1024; ++voltas) {
    const ssize_t n = ::read(fd, lixo, sizeof lixo);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace balvira
