#pragma once
// Questions the facade asks one particular back end besides the routed operations: the
// printer list (RAW), the USB search and the Bluetooth search. The facade finds them with a
// dynamic_cast on the back end of the slot, so a back end that answers them plugs into its
// slot by its construction alone.

#include <cstdint>
#include <string>
#include <vector>

#include "device/DEDeDeviceTypes.h"

namespace balvira {

class IDEDeImpressoras {
 public:
  virtual ~IDEDeImpressoras() = default;
  // The names of the installed printers, in the platform's order.
  virtual std::vector<std::string> ImpressorasInstaladas() = 0;
  // Appends "RAW:" + name for each installed printer.
  virtual void AcharPortasRAW(std::vector<std::string>& AStringList) = 0;
};

class IDEDeBuscaUSB {
 public:
  virtual ~IDEDeBuscaUSB() = default;
  // Appends "USB:" + name for each USB device found.
  virtual void AcharPortasUSB(std::vector<std::string>& AStringList) = 0;
  // The kind and protocol of the USB device behind `APorta`; both untouched when none.
  virtual void DetectarTipoEProtocoloDispositivoUSB(const std::string& APorta,
                                                    TDEDeUSBHardwareType& TipoHardware,
                                                    int32_t& ProtocoloDEDe) = 0;
  // The log file of the USB access object, which follows the facade's.
  virtual void DefineArqLog(const std::string& arquivo) = 0;
};

class IDEDeBuscaBlueTooth {
 public:
  virtual ~IDEDeBuscaBlueTooth() = default;
  // Appends "BTH:" + name for each paired device, all of them or only the printers.
  virtual void AcharPortasBlueTooth(std::vector<std::string>& AStringList, bool TodasPortas) = 0;
};

}  // namespace balvira
