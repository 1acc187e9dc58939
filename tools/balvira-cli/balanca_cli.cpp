#include "balanca_cli.h"

#include <exception>

#include "device/DEDeDevice.h"
#include "erros_cli.h"
#include "util/text.h"

namespace balvira::cli {

BalancaCli::BalancaCli() {
  auto timer = std::make_unique<TemporizadorDeLaco>();
  timer_ = timer.get();
  bal_ = std::make_unique<TDEDeBAL>(std::move(timer));
}

BalancaCli::~BalancaCli() {
  try {
    bal_->Desativar();
  } catch (const std::exception&) {
    // Closing a port that already failed: nothing left to tell the caller.
  }
}

void BalancaCli::Aplica(const AjustesBalanca& ajustes) {
  try {
    bal_->SetModelo(ajustes.Modelo);
    if (ajustes.Posicoes) {
      bal_->SetPosIni(ajustes.Posicoes->first);
      bal_->SetPosFim(ajustes.Posicoes->second);
    }
    TDEDeDevice& device = bal_->Device();
    if (!ajustes.ArqLOGDevice.empty()) device.SetArqLOG(ajustes.ArqLOGDevice);
    device.SetHandShake(ajustes.HandShake);
    device.SetParity(ajustes.Parity);
    device.SetStop(ajustes.Stop);
    device.SetData(ajustes.Data);
    device.SetBaud(ajustes.Baud);
    bal_->SetPorta(ajustes.Porta);
    bal_->SetArqLOG(ajustes.ArqLOG);
  } catch (const std::exception& e) {
    throw ErroDeUso(e.what());
  }
}

void BalancaCli::Ativa() {
  // The driver skips opening a device without a port and would then report a read error;
  // the test page refuses that activation, and so does this program.
  if (bal_->Porta().empty()) throw ErroDeDispositivo(TextoNativo("Porta não definida"));
  try {
    bal_->Ativar();
  } catch (const std::exception& e) {
    throw ErroDeDispositivo(e.what());
  }
}

}  // namespace balvira::cli
