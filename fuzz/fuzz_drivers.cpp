// Every scale driver against arbitrary answers. The first byte picks the model (the generic
// driver stands in for a model without a driver of its own), the next two set PosIni and
// PosFim, the rest is the answer. It goes to InterpretarRepostaPeso whole, then, cut into
// slices, it plays a scale behind a hook port for one request and one read of the driver, so
// that the drivers that read several times (lines, waiting bytes, listening) get one slice
// per read. Every weight must be finite; a read must never raise.
//
// Speed: the reads run with SolicitarPeso and LeSerial only. LePeso is left out, since it
// pauses 200 ms after each request (600 ms for some models) and some models loop until their
// deadline. During a read the hook never returns without taking input: each call consumes at
// least one byte, and once the input is used up every call raises the way a time-out does,
// so no read waits for its time-out. During the request it answers one byte of its own and
// the device's time-out is 0, so that emptying the input (read until a read comes back
// empty, for at most that time-out) stops after one read instead of eating the script. A run
// takes microseconds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "device/DEDeDevice.h"
#include "scale/DEDeBAL.h"
#include "scale/DEDeBALClass.h"
#include "scale/DEDeBALModelo.h"
#include "support/manual_timer.h"
#include "util/bytes.h"
#include "util/errors.h"

namespace {

using balvira::ByteString;

void Confere(bool condicao) {
  if (!condicao) std::abort();
}

// The scale behind the hook port: each read gets the next slice of the script, whose first
// byte gives its length (0..63).
class EscalaRoteirizada {
 public:
  void Carrega(std::string_view roteiro) {
    roteiro_ = roteiro;
    pos_ = 0;
  }
  void SetPedindo(bool pedindo) { pedindo_ = pedindo; }
  void Le(ByteString& retorno) {
    if (pedindo_) {
      retorno.assign(1, '\0');
      return;
    }
    if (pos_ >= roteiro_.size()) throw balvira::EDEDeException("Tempo esgotado na leitura");
    const size_t tamanho = static_cast<unsigned char>(roteiro_[pos_++]) % 64;
    const std::string_view fatia = roteiro_.substr(pos_, tamanho);
    pos_ += fatia.size();
    retorno.assign(fatia);
  }

 private:
  std::string_view roteiro_;
  size_t pos_ = 0;
  bool pedindo_ = false;
};

struct Bancada {
  Bancada() : bal(std::make_unique<balvira::test::ManualTimer>()) {
    bal.SetPorta("DLLFuzz");
    balvira::TDEDeDevice& device = bal.Device();
    device.SetHookLeString([this](int32_t, int32_t, ByteString& retorno) { escala.Le(retorno); });
    device.SetHookEnviaString([](const ByteString&) {});
  }
  EscalaRoteirizada escala;
  balvira::TDEDeBAL bal;
};

Bancada& Bancada1() {
  static Bancada bancada;
  return bancada;
}

void Interpreta(balvira::TDEDeBALClass& driver, const ByteString& resposta) {
  try {
    Confere(std::isfinite(driver.InterpretarRepostaPeso(resposta)));
  } catch (const balvira::EDEDeException&) {
    // Some formats raise on a field that is not a number; their reads record -9 for it.
  }
}

void PedeELe(Bancada& bancada, balvira::TDEDeBALClass& driver, std::string_view roteiro) {
  bancada.escala.Carrega(roteiro);
  bancada.escala.SetPedindo(true);
  driver.SolicitarPeso();
  bancada.escala.SetPedindo(false);
  driver.LeSerial(1);
  Confere(std::isfinite(driver.UltimoPesoLido()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho < 3) return 0;
  Bancada& bancada = Bancada1();
  const auto modelo = balvira::ModeloPorNumero(dados[0] % balvira::kQuantidadeModelos);
  Confere(modelo.has_value());
  // A fresh driver every run: some keep what earlier answers told them.
  const auto driver = balvira::CriaDriver(*modelo, bancada.bal);
  bancada.bal.Device().SetTimeOutMilissegundos(0);
  driver->SetPosIni(static_cast<int8_t>(dados[1]));
  driver->SetPosFim(static_cast<int8_t>(dados[2]));
  const ByteString resposta(reinterpret_cast<const char*>(dados) + 3, tamanho - 3);

  Interpreta(*driver, resposta);
  PedeELe(bancada, *driver, resposta);
  return 0;
}
