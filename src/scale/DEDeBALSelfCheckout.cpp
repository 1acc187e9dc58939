/*
 * The five commands go through one helper that writes a single byte through the component's device
 * and then logs the command's name. The paired on and off commands differ only in the text they
 * log.
 */
#include "scale/DEDeBALSelfCheckout.h"

#include "device/DEDeDevice.h"

namespace balvira {

TDEDeBALSelfCheckout::TDEDeBALSelfCheckout(TDEDeBAL& AOwner, const PerfilBalanca& perfil)
    : TDEDeBALClass(AOwner, perfil) {}

void TDEDeBALSelfCheckout::EnviaComando(char comando, const char* textoLog) {
  Device().EnviaString(ByteString(1, comando));
  GravaLinhaHora(textoLog);
}

void TDEDeBALSelfCheckout::AtivarTara() { EnviaComando('T', " Ativar Tara"); }
void TDEDeBALSelfCheckout::DesativarTara() { EnviaComando('T', " Desativar Tara"); }
void TDEDeBALSelfCheckout::ZerarDispositivo() { EnviaComando('Z', " Zerar Dispositivo"); }
void TDEDeBALSelfCheckout::LigarDisplay() { EnviaComando('L', " LigarDisplay"); }
void TDEDeBALSelfCheckout::DesligarDisplay() { EnviaComando('L', " DesligarDisplay"); }

}  // namespace balvira
