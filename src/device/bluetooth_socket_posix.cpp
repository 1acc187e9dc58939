/*
 * Linux side of the Bluetooth stream: Connect takes a descriptor from the connector and makes it
 * non-blocking, then SendData and ReceiveData loop over send and recv, waiting with poll until a
 * deadline fixed once per call. Failures are raised as errno codes, and ErroDeLinkPerdido decides
 * which of them mark the link as lost.
 */
#include "device/bluetooth_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "util/oserror.h"
#include "util/tick.h"

namespace balvira {
namespace {

constexpr size_t kPedacoLeitura = 4096;

// The errno values after which the link counts as gone; any other failure is raised with
// LinkPerdido false.
bool ErroDeLinkPerdido(int codigo) {
  switch (codigo) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ECONNABORTED:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETRESET:
    case EBADF:
      return true;
    default:
      return false;
  }
}

// Milliseconds left until `limite` as poll takes them: 0 once it has passed, at most INT32_MAX;
// with limite 1500 ms ahead it gives 1500.
int Restante(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  return agora >= limite ? 0 : static_cast<int>(std::min<uint64_t>(limite - agora, INT32_MAX));
}

// Waits for `eventos` on `fd` until `limite`; the revents, 0 on time-out, -1 with errno set.
int Espera(int fd, short eventos, uint64_t limite) {
  for (;;) {
    pollfd p{fd, eventos, 0};
    const int r = ::poll(&p, 1, Restante(limite));
    // A signal interrupted poll: poll again with what is left of the same deadline.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    // Any revents, POLLHUP and POLLERR included, lets the caller try the transfer, whose own
    // result then reports the failure.
    return p.revents;
  }
}

}  // namespace

EBlueToothError::EBlueToothError(int codigo, const std::string& descricao, bool linkPerdido)
    : EDEDeException("Bluetooth socket error " + std::to_string(codigo) + ": " + descricao),
      fsCodigo(codigo),
      fsLinkPerdido(linkPerdido) {}

TBlueToothSocket::TBlueToothSocket(IBlueToothConector& conector, TBlueToothDispositivo dispositivo, std::string uuid)
    : fsConector(conector), fsDispositivo(std::move(dispositivo)), fsUuid(std::move(uuid)) {}

TBlueToothSocket::~TBlueToothSocket() { Close(); }

void TBlueToothSocket::Connect(int32_t timeoutMs) {
  // Closing first means a second Connect drops the old descriptor instead of keeping two open.
  Close();
  fsMotivo.clear();
  const int fd = fsConector.Conecta(fsDispositivo, fsUuid, std::max<int32_t>(timeoutMs, 0), fsMotivo);
  // The connector has already written the reason into fsMotivo.
  if (fd < 0) return;
  // The waits below are poll's: the descriptor itself must never block.
  const int flags = ::fcntl(fd, F_GETFL);
  // On failure the descriptor is closed here, so fsDescritor stays -1 and Connected() false.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    fsMotivo = DescricaoErroSistema(errno);
    ::close(fd);
    return;
  }
  fsDescritor = fd;
}

void TBlueToothSocket::Close() {
  if (fsDescritor < 0) return;
  ::close(fsDescritor);
  fsDescritor = -1;
}

void TBlueToothSocket::SendData(const ByteString& dados, int32_t timeoutMs) {
  if (fsDescritor < 0) throw EBlueToothError(ENOTCONN, DescricaoErroSistema(ENOTCONN), true);
  // One deadline for the whole send, not per chunk: progress does not extend it.
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(timeoutMs, 0));
  size_t enviados = 0;
  while (enviados < dados.size()) {
    // MSG_NOSIGNAL makes a broken link answer EPIPE instead of raising SIGPIPE, which would end
    // the process.
    const ssize_t n = ::send(fsDescritor, dados.data() + enviados, dados.size() - enviados, MSG_NOSIGNAL);
    if (n > 0) {
      enviados += static_cast<size_t>(n);
      continue;
    }
    // A send that moved nothing without an error is taken as EPIPE, a lost link.
    const int codigo = n < 0 ? errno : EPIPE;
    if (codigo == EINTR) continue;
    if (codigo != EAGAIN && codigo != EWOULDBLOCK)
      throw EBlueToothError(codigo, DescricaoErroSistema(codigo), ErroDeLinkPerdido(codigo));
    // The socket buffer is full: wait for room until the deadline.
    const int eventos = Espera(fsDescritor, POLLOUT, limite);
    if (eventos == 0)  // the device stopped taking bytes: not a lost link, it is still there
      throw EBlueToothError(ETIMEDOUT, "Timeout during send", false);
    if (eventos < 0) throw EBlueToothError(errno, DescricaoErroSistema(errno), ErroDeLinkPerdido(errno));
  }
}

ByteString TBlueToothSocket::ReceiveData(int32_t timeoutMs) {
  if (fsDescritor < 0) return {};
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(timeoutMs, 0));
  for (;;) {
    const int eventos = Espera(fsDescritor, POLLIN, limite);
    // A time-out and a poll failure both answer empty, leaving the socket open.
    if (eventos <= 0) return {};
    char buffer[kPedacoLeitura];
    const ssize_t n = ::recv(fsDescritor, buffer, sizeof buffer, 0);
    if (n > 0) return ByteString(buffer, static_cast<size_t>(n));
    // Readiness that produced no data, or a signal: read again while time remains.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Restante(limite) == 0) return {};
      continue;
    }
    // The end of the stream or a failed link: nothing more will come on this socket.
    fsMotivo = n == 0 ? "o dispositivo fechou a conexão" : DescricaoErroSistema(errno);
    Close();
    return {};
  }
}

}  // namespace balvira
