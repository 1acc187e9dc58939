#pragma once
// The scale component as the test page prepares it: the settings applied in the page's order
// and the activation, each failure turned into the error that picks the exit status.

#include <memory>

#include "ajustes.h"
#include "scale/DEDeBAL.h"
#include "temporizador_laco.h"

namespace balvira::cli {

class BalancaCli {
 public:
  BalancaCli();
  // Deactivated on the way out, as the window does on closing.
  ~BalancaCli();
  BalancaCli(const BalancaCli&) = delete;
  BalancaCli& operator=(const BalancaCli&) = delete;

  TDEDeBAL& Componente() { return *bal_; }
  TemporizadorDeLaco& Temporizador() { return *timer_; }

  // Model first (a new driver resets the serial parameters), then handshake, parity, stop
  // bits, data bits, baud rate, the port and the logs. A value the device refuses raises
  // ErroDeUso.
  void Aplica(const AjustesBalanca& ajustes);
  // ErroDeDispositivo with the device's message when the port cannot be opened, and
  // "Porta não definida" for an empty port name; ErroDeUso for a name no rule understands.
  void Ativa();

 private:
  TemporizadorDeLaco* timer_ = nullptr;  // owned by the component
  std::unique_ptr<TDEDeBAL> bal_;
};

}  // namespace balvira::cli
