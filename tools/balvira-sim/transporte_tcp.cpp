// The TCP transport: one connection at a time, the next one taken when it closes.
#include <stdexcept>

#include "io/blocksocket.h"
#include "transporte.h"

namespace balvira::sim {
namespace {

class TransporteTcp : public Transporte {
 public:
  TransporteTcp(const std::string& host, const std::string& porta, Anuncio anuncio) : anuncio_(std::move(anuncio)) {
    escuta_.Bind(host, porta);
    if (escuta_.LastError() == 0) escuta_.Listen();
    if (escuta_.LastError() != 0)
      throw std::runtime_error("tcp " + host + ":" + porta + ": " + escuta_.LastErrorDesc());
    anuncio_("tcp " + escuta_.GetLocalSinIP() + ":" + std::to_string(escuta_.GetLocalSinPort()));
  }

  // While no client is connected, a readable listening socket means a connection is waiting; it is
  // accepted here, but the call still returns empty, so the client's first bytes arrive on a later
  // call.
  ByteString Recebe(int32_t ms) override {
    if (!conectado_) {
      if (escuta_.CanRead(ms)) Aceita();
      return {};
    }
    if (!cliente_.CanRead(ms)) return {};
    ByteString bytes = cliente_.RecvPacket(0);
    // An error, or an empty packet after CanRead reported data, is treated as the peer closing, so
    // the next Recebe goes back to accepting.
    if (cliente_.LastError() != 0 || bytes.empty()) Fecha();
    return bytes;
  }

  void Envia(const ByteString& bytes) override {
    // With no client, the bytes are dropped, as on an unplugged cable.
    if (!conectado_) return;
    cliente_.SendString(bytes);
    if (cliente_.LastError() != 0) Fecha();
  }

  // Only the client socket is closed; the listening socket stays bound, so another client can
  // connect.
  void Fecha() override {
    if (!conectado_) return;
    cliente_.CloseSocket();
    conectado_ = false;
    anuncio_("desconectado");
  }

 private:
  void Aceita() {
    const TSocket s = escuta_.Accept();
    // A failed accept leaves the transport unconnected, and the next Recebe tries again.
    if (escuta_.LastError() != 0) return;
    cliente_.SetSocket(s);
    conectado_ = true;
    anuncio_("conectado " + cliente_.GetRemoteSinIP() + ":" + std::to_string(cliente_.GetRemoteSinPort()));
  }

  Anuncio anuncio_;
  TTCPBlockSocket escuta_;
  TTCPBlockSocket cliente_;
  bool conectado_ = false;
};

}  // namespace

std::unique_ptr<Transporte> NovoTcp(const std::string& host, const std::string& porta, Anuncio anuncio) {
  return std::make_unique<TransporteTcp>(host, porta, std::move(anuncio));
}

}  // namespace balvira::sim
