// The serial transport: a real port (a null-modem cable to the reader's port).
#include <stdexcept>

#include "io/blockserial.h"
#include "transporte.h"

namespace balvira::sim {
namespace {

class TransporteSerial : public Transporte {
 public:
  TransporteSerial(std::string porta, const ParametrosSerial& p, Anuncio anuncio)
      : porta_(std::move(porta)), parametros_(p), anuncio_(std::move(anuncio)) {
    Abre();
    anuncio_("serial " + porta_);
  }

  ByteString Recebe(int32_t ms) override {
    if (!serial_.CanRead(ms)) return {};
    return serial_.RecvPacket(0);
  }

  void Envia(const ByteString& bytes) override { serial_.SendString(bytes); }

  // The port closed and opened again: the modem lines drop for a moment.
  void Fecha() override {
    serial_.CloseSocket();
    Abre();
  }

 private:
  void Abre() {
    serial_.Connect(porta_);
    if (serial_.LastError() == 0)
      serial_.Config(parametros_.Baud, parametros_.Data, parametros_.Parity, parametros_.Stop, false, false);
    if (serial_.LastError() != 0) throw std::runtime_error(porta_ + ": " + serial_.LastErrorDesc());
  }

  std::string porta_;
  ParametrosSerial parametros_;
  Anuncio anuncio_;
  TBlockSerial serial_;
};

}  // namespace

std::unique_ptr<Transporte> NovaSerial(const std::string& porta, const ParametrosSerial& p, Anuncio anuncio) {
  return std::make_unique<TransporteSerial>(porta, p, std::move(anuncio));
}

}  // namespace balvira::sim
