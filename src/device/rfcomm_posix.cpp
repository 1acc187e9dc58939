// RFCOMM through the kernel's Bluetooth sockets. The channel is asked of the device itself
// with a service discovery query over L2CAP, since devices put their serial-port service
// on channels of their own choosing. Every connect and wait is bounded by the caller's
// time-out: a device out of range must not hold the caller for the stack's own minutes.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "device/bluetooth_socket.h"
#include "device/sdp.h"
#include "util/oserror.h"
#include "util/tick.h"

namespace balvira {
namespace {

// The protocol numbers and socket addresses of the kernel's Bluetooth family; the system
// header package is not needed for these few.
constexpr int kProtoL2cap = 0;
constexpr int kProtoRfcomm = 3;
constexpr uint16_t kPsmSdp = 1;
constexpr size_t kMaiorPduSdp = 65535;
constexpr int kMaximoPedacosSdp = 64;

struct [[gnu::packed]] EnderecoBt {
  uint8_t b[6];
};

struct EnderecoL2cap {
  sa_family_t familia;
  uint16_t psm;  // little-endian
  EnderecoBt endereco;
  uint16_t cid;
  uint8_t tipoEndereco;
};

struct EnderecoRfcomm {
  sa_family_t familia;
  EnderecoBt endereco;
  uint8_t canal;
};
static_assert(sizeof(EnderecoL2cap) == 14 && sizeof(EnderecoRfcomm) == 10, "the kernel's socket address sizes");

int Restante(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  return agora >= limite ? 0 : static_cast<int>(std::min<uint64_t>(limite - agora, INT32_MAX));
}

bool EsperaEvento(int fd, short evento, uint64_t limite, std::string& motivo) {
  for (;;) {
    pollfd p{fd, evento, 0};
    const int r = ::poll(&p, 1, Restante(limite));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      motivo = DescricaoErroSistema(errno);
      return false;
    }
    if (r == 0) {
      motivo = "tempo esgotado";
      return false;
    }
    return true;
  }
}

// A non-blocking socket of `tipo` and `protocolo`, connected to `endereco` before `limite`;
// -1 with `motivo` otherwise.
int ConectaSocket(int tipo, int protocolo, const void* endereco, socklen_t tamanho, uint64_t limite,
                  std::string& motivo) {
  const int fd = ::socket(AF_BLUETOOTH, tipo | SOCK_NONBLOCK | SOCK_CLOEXEC, protocolo);
  if (fd < 0) {
    motivo = "Bluetooth indisponível neste sistema: " + DescricaoErroSistema(errno);
    return -1;
  }
  if (::connect(fd, static_cast<const sockaddr*>(endereco), tamanho) < 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) {
      motivo = DescricaoErroSistema(errno);
      ::close(fd);
      return -1;
    }
    if (!EsperaEvento(fd, POLLOUT, limite, motivo)) {
      ::close(fd);
      return -1;
    }
    int erro = 0;
    socklen_t n = sizeof erro;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) < 0) erro = errno;
    if (erro != 0) {
      motivo = DescricaoErroSistema(erro);
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

// Sends one request and waits for its answer before `limite`.
std::optional<ByteString> Pergunta(int fd, const ByteString& pedido, uint64_t limite, std::string& motivo) {
  if (::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(pedido.size())) {
    motivo = DescricaoErroSistema(errno);
    return std::nullopt;
  }
  for (;;) {
    if (!EsperaEvento(fd, POLLIN, limite, motivo)) return std::nullopt;
    ByteString resposta(kMaiorPduSdp, '\0');
    const ssize_t n = ::recv(fd, resposta.data(), resposta.size(), 0);
    if (n > 0) {
      resposta.resize(static_cast<size_t>(n));
      return resposta;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    motivo = n == 0 ? "o dispositivo fechou a consulta SDP" : DescricaoErroSistema(errno);
    return std::nullopt;
  }
}

// The RFCOMM channel of the device's service `uuid`, asked of the device.
std::optional<uint8_t> CanalDoServico(const EnderecoBt& endereco, const sdp::Uuid& uuid, uint64_t limite,
                                      std::string& motivo) {
  EnderecoL2cap destino{};
  destino.familia = AF_BLUETOOTH;
  destino.psm = kPsmSdp;  // little-endian on every target of this build
  destino.endereco = endereco;
  const int fd = ConectaSocket(SOCK_SEQPACKET, kProtoL2cap, &destino, sizeof destino, limite, motivo);
  if (fd < 0) {
    motivo = "consulta SDP: " + motivo;
    return std::nullopt;
  }
  ByteString listas;
  ByteString continuacao;
  std::optional<uint8_t> canal;
  for (uint16_t transacao = 1; transacao <= kMaximoPedacosSdp; ++transacao) {
    const auto pdu = Pergunta(fd, sdp::PedidoBuscaAtributos(transacao, uuid, continuacao), limite, motivo);
    if (!pdu) break;
    const sdp::TRespostaSdp resposta = sdp::LeRespostaBuscaAtributos(*pdu, transacao);
    if (!resposta.Valida) {
      motivo = resposta.Erro;
      break;
    }
    listas += resposta.Atributos;
    continuacao = resposta.Continuacao;
    if (continuacao.empty()) {
      canal = sdp::CanalRfcomm(listas);
      if (!canal) motivo = "o dispositivo não oferece o serviço de porta serial";
      break;
    }
  }
  ::close(fd);
  return canal;
}

class TConectorRFCOMM final : public IBlueToothConector {
 public:
  TSocket Conecta(const TBlueToothDispositivo& dispositivo, const std::string& uuid, int32_t timeoutMs,
                  std::string& motivo) override {
    const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(timeoutMs, 0));
    const auto bytes = sdp::EnderecoDoTexto(dispositivo.Endereco);
    const auto servico = sdp::UuidDoTexto(uuid);
    if (!bytes || !servico) {
      motivo = "endereço ou serviço inválido: " + dispositivo.Endereco + " " + uuid;
      return INVALID_SOCKET;
    }
    EnderecoBt endereco{};
    std::copy(bytes->begin(), bytes->end(), endereco.b);
    const auto canal = CanalDoServico(endereco, *servico, limite, motivo);
    if (!canal) return INVALID_SOCKET;
    EnderecoRfcomm destino{};
    destino.familia = AF_BLUETOOTH;
    destino.endereco = endereco;
    destino.canal = *canal;
    return ConectaSocket(SOCK_STREAM, kProtoRfcomm, &destino, sizeof destino, limite, motivo);
  }
};

}  // namespace

std::unique_ptr<IBlueToothConector> ConectorRFCOMM() { return std::make_unique<TConectorRFCOMM>(); }

}  // namespace balvira
