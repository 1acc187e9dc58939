/*
 * Forwards each back-end operation to the callbacks the facade holds, logging any error a callback
 * raises before passing it on. Conectar hands the callback the port and the facade's parameter
 * text. LeString loops on the read callback until enough bytes arrive, a terminator ends a piece,
 * or the deadline passes.
 */
#include "device/DEDeDeviceHook.h"

#include <algorithm>

#include "util/tick.h"

namespace balvira {

TDEDeDeviceHook::TDEDeDeviceHook(TDEDeDevice* AOwner) : TDEDeDeviceClass(AOwner) {}

void TDEDeDeviceHook::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  if (const auto& ativar = HookAtivar()) {
    // DeviceToString(false) is computed only when the activation callback is set.
    const std::string parametros = fpOwner.DeviceToString(false);
    RegistraErros([&] { ativar(APorta, parametros); });
  }
}

void TDEDeDeviceHook::Desconectar(bool IgnorarErros) {
  TDEDeDeviceClass::Desconectar(IgnorarErros);
  if (const auto& desativar = HookDesativar()) RegistraErros([&] { desativar(fpPorta); });
}

void TDEDeDeviceHook::EnviaString(const ByteString& AString) {
  const auto& enviar = HookEnviaString();
  if (!enviar) return;
  GravaLog("  TDEDeDeviceHook.EnviaString");
  RegistraErros([&] { enviar(AString); });
}

ByteString TDEDeDeviceHook::LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) {
  ByteString lido;
  const auto& ler = HookLeString();
  if (!ler) return lido;
  // Without a count, one byte is asked for, so any non-empty piece ends the read.
  int32_t quer = std::max<int32_t>(NumBytes, 1);
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(ATimeOutMilissegundos, 0));
  do {
    ByteString pedaco;
    // Each call passes the caller's whole time-out, not what remains of the deadline.
    RegistraErros([&] { ler(quer, ATimeOutMilissegundos, pedaco); });
    if (!Terminador.empty() && pedaco.size() >= Terminador.size() &&
        pedaco.compare(pedaco.size() - Terminador.size(), Terminador.size(), Terminador) == 0) {
      pedaco.resize(pedaco.size() - Terminador.size());
      // Setting quer to 0 makes the size check below end the loop with the trimmed piece.
      quer = 0;
    }
    lido += pedaco;
    if (lido.size() >= static_cast<size_t>(quer)) break;
  } while (MillisecondTick64() <= limite);
  return lido;
}

}  // namespace balvira
