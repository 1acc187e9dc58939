#pragma once
// The back end of a device type this build cannot reach yet. It never pretends: connecting,
// sending and reading raise "Dispositivo <tipo> não disponível nesta versão", and its searches
// find nothing.

#include <string>

#include "device/DEDeDeviceClass.h"
#include "device/DEDeDevicePapeis.h"

namespace balvira {

class TDEDeDeviceIndisponivel final : public TDEDeDeviceClass,
                                      public IDEDeImpressoras,
                                      public IDEDeBuscaUSB,
                                      public IDEDeBuscaBlueTooth {
 public:
  // `tipo` names the device in the message: "TCP", "USB", "Bluetooth"...
  TDEDeDeviceIndisponivel(TDEDeDevice* AOwner, std::string tipo);

  const char* ClassName() const override { return "TDEDeDeviceIndisponivel"; }

  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  void EnviaString(const ByteString& AString) override;
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                      const ByteString& Terminador) override;

  std::vector<std::string> ImpressorasInstaladas() override { return {}; }
  void AcharPortasRAW(std::vector<std::string>&) override {}
  void AcharPortasUSB(std::vector<std::string>& AStringList) override;
  void DetectarTipoEProtocoloDispositivoUSB(const std::string&, TDEDeUSBHardwareType&,
                                            int32_t&) override {}
  void DefineArqLog(const std::string&) override {}
  void AcharPortasBlueTooth(std::vector<std::string>& AStringList, bool TodasPortas) override;

 private:
  [[noreturn]] void Recusa();

  std::string fsTipo;
};

}  // namespace balvira
