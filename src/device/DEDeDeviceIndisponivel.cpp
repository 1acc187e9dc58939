/*
 * Implements the refusing back end: Recusa logs and raises the "not available" error for
 * connecting, sending and reading. The USB and Bluetooth searches only log and add no ports.
 */
#include "device/DEDeDeviceIndisponivel.h"

#include <utility>

#include "util/text.h"

namespace balvira {

TDEDeDeviceIndisponivel::TDEDeDeviceIndisponivel(TDEDeDevice* AOwner, std::string tipo)
    : TDEDeDeviceClass(AOwner), fsTipo(std::move(tipo)) {}

void TDEDeDeviceIndisponivel::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  // The base logs the attempt first, so the log shows which port was refused.
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  Recusa();
}

void TDEDeDeviceIndisponivel::EnviaString(const ByteString&) { Recusa(); }

// Recusa never returns, so no value is returned.
ByteString TDEDeDeviceIndisponivel::LeString(int32_t, int32_t, const ByteString&) { Recusa(); }

void TDEDeDeviceIndisponivel::AcharPortasUSB(std::vector<std::string>&) { GravaLog("AcharPortasUSB"); }

void TDEDeDeviceIndisponivel::AcharPortasBlueTooth(std::vector<std::string>&, bool) {
  GravaLog("AcharPortasBlueTooth");
}

void TDEDeDeviceIndisponivel::Recusa() {
  DoException(EDEDeException(TextoNativo("Dispositivo " + fsTipo + " não disponível nesta versão")));
}

}  // namespace balvira
