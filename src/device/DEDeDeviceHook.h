#pragma once
// The back end for "DLL" ports: every operation goes to callbacks the application set on
// the facade (HookAtivar, HookDesativar, HookEnviaString, HookLeString), so that a caller
// can plug in a transport of its own. A callback that is not set makes its operation do
// nothing; an error a callback raises reaches the caller unchanged.

#include <cstdint>
#include <string>

#include "device/DEDeDevice.h"
#include "device/DEDeDeviceClass.h"

namespace balvira {

class TDEDeDeviceHook final : public TDEDeDeviceClass {
 public:
  explicit TDEDeDeviceHook(TDEDeDevice* AOwner);

  const char* ClassName() const override { return "TDEDeDeviceHook"; }

  // The callbacks, kept by the facade.
  const TDEDeDeviceHookAtivar& HookAtivar() const { return fpOwner.HookAtivar(); }
  const TDEDeDeviceHookDesativar& HookDesativar() const { return fpOwner.HookDesativar(); }
  const TDEDeDeviceHookEnviaString& HookEnviaString() const { return fpOwner.HookEnviaString(); }
  const TDEDeDeviceHookLeString& HookLeString() const { return fpOwner.HookLeString(); }

  // HookAtivar gets the port and the facade's full parameter text.
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  // HookDesativar gets the port of the last connection.
  void Desconectar(bool IgnorarErros) override;
  void EnviaString(const ByteString& AString) override;
  // Asks HookLeString for max(NumBytes, 1) bytes, again and again (for that many each
  // time) until it has gathered them or the time-out has passed. With a terminator, a
  // piece that ends with it ends the read, the terminator removed. Empty at once without
  // the callback.
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) override;
};

}  // namespace balvira
