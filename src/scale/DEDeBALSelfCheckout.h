#pragma once
// Scales built into self-checkout stands: the base driver plus five one-byte commands. Each
// command sends its byte alone (no framing, no clearing of the input, no answer awaited) and
// then logs its name. The on and off commands of a pair send the same byte: the scale itself
// toggles, and the driver keeps no record of which state it is in.

#include "scale/DEDeBALClass.h"

namespace balvira {

class TDEDeBALSelfCheckout : public TDEDeBALClass {
 public:
  explicit TDEDeBALSelfCheckout(TDEDeBAL& AOwner, const PerfilBalanca& perfil = kPerfilGenerico);

  void AtivarTara();        // "T"
  void DesativarTara();     // "T"
  void ZerarDispositivo();  // "Z"
  void LigarDisplay();      // "L"
  void DesligarDisplay();   // "L"

 private:
  // A send that raises leaves before the log line.
  void EnviaComando(char comando, const char* textoLog);
};

}  // namespace balvira
