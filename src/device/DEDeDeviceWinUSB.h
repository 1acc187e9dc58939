#pragma once
// The back end for USB devices ("USB:" + a device name, or a /dev/usb/lp path): lists the
// devices found as port names and routes the facade's operations to the USB access object,
// whose log file follows the facade's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/DEDeDeviceClass.h"
#include "device/DEDeDevicePapeis.h"
#include "device/DEDeUSBWinDeviceAPI.h"

namespace balvira {

class TDEDeDeviceWinUSB final : public TDEDeDeviceClass, public IDEDeBuscaUSB {
 public:
  explicit TDEDeDeviceWinUSB(TDEDeDevice* AOwner, TRaizesUSB raizes = {});

  const char* ClassName() const override { return "TDEDeDeviceWinUSB"; }

  // The access object's TimeOut.
  int32_t GetTimeOutMilissegundos() override;
  void SetTimeOutMilissegundos(int32_t value) override;
  // Opens the device, then takes the time-out for later transfers.
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros) override;
  // Sends in chunks of the facade's SendBytesCount (all at once when it is 0 or less),
  // pausing SendBytesInterval ms after each; a chunk not written whole raises.
  void EnviaString(const ByteString& AString) override;
  // NumBytes of 1 or more: that many; else a terminator: up to it; else a packet. Returns
  // what came within the time-out, possibly nothing.
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                      const ByteString& Terminador) override;
  void Limpar() override;

  // Appends "USB:" + the name of each device found (a fresh search).
  void AcharPortasUSB(std::vector<std::string>& AStringList) override;
  // The kind and protocol of the device behind a port name: "COMn" by the port in its
  // friendly name, a "\\?\" path by its interface path, "USB:" + name by its name, a /dev
  // path by the node it resolves to. For a USB port whose device is a serial adapter the
  // facade's Porta becomes that serial port.
  void DetectarTipoEProtocoloDispositivoUSB(const std::string& APorta, TDEDeUSBHardwareType& TipoHardware,
                                            int32_t& ProtocoloDEDe) override;
  void DefineArqLog(const std::string& arquivo) override;

  TDEDeUSBWinDeviceAPI& WinUSB() { return *fsWinUSB; }

 private:
  bool Corresponde(TDEDeUSBWinDevice& d, const std::string& APorta);

  std::unique_ptr<TDEDeUSBWinDeviceAPI> fsWinUSB;
};

}  // namespace balvira
