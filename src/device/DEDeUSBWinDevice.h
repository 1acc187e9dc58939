#pragma once
// The USB devices one search found: a record per device, named through the USB id database,
// and the list that owns the records and the database.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/DEDeDeviceTypes.h"
#include "device/DEDeUSBIDDataBase.h"

namespace balvira {

class TDEDeUSBWinDeviceList;

class TDEDeUSBWinDevice {
 public:
  explicit TDEDeUSBWinDevice(TDEDeUSBWinDeviceList* AOwner) : FOwner(AOwner) {}

  // Kind, protocol, vendor name and model come from the database, asked once.
  TDEDeUSBHardwareType DeviceKind();
  int32_t DEDeProtocol();
  const std::string& VendorName();
  const std::string& ProductModel();

  // Four hexadecimal digits, kept in lower case. Anything but hexadecimal digits (the empty
  // text passes) raises "VendorID inválido [...]" / "ProductID inválido [...]".
  const std::string& VendorID() const { return FVendorID; }
  void SetVendorID(const std::string& value);
  const std::string& ProductID() const { return FProductID; }
  void SetProductID(const std::string& value);

  // The path that opens the device.
  const std::string& DeviceInterface() const { return FDeviceInterface; }
  void SetDeviceInterface(std::string value) { FDeviceInterface = std::move(value); }
  // Where the device is plugged (the sysfs device name, e.g. 1-1.2).
  const std::string& USBPort() const { return FUSBPort; }
  void SetUSBPort(std::string value) { FUSBPort = std::move(value); }
  // The class searched for and the device's own class (here: the driver that serves it);
  // both kept in lower case.
  const std::string& ClassGUID() const { return FClassGUID; }
  void SetClassGUID(const std::string& value);
  const std::string& GUID() const { return FGUID; }
  void SetGUID(const std::string& value);
  const std::string& FrendlyName() const { return FFrendlyName; }
  void SetFrendlyName(std::string value) { FFrendlyName = std::move(value); }
  const std::string& HardwareID() const { return FHardwareID; }
  void SetHardwareID(std::string value) { FHardwareID = std::move(value); }
  // The device's directory in sysfs (symbolic links resolved): one physical device.
  const std::string& CaminhoSysfs() const { return FCaminhoSysfs; }
  void SetCaminhoSysfs(std::string value) { FCaminhoSysfs = std::move(value); }

  // Vendor and model joined with ", " (the model alone when it has a comma of its own);
  // "<vendor id>, <product id>" for a device the database does not know.
  std::string DeviceDEDeName();
  // DeviceDEDeName, or the friendly name when it carries more: for a device named by its
  // ids, or whose friendly name begins with the vendor text.
  std::string DeviceName();

  TDEDeUSBWinDeviceList* Owner() const { return FOwner; }

 private:
  void CarregaDescricoes();

  int32_t FDEDeProtocol = 0;
  std::string FClassGUID;
  TDEDeUSBHardwareType FDeviceKind = TDEDeUSBHardwareType::htUnknown;
  std::string FFrendlyName;
  std::string FGUID;
  std::string FHardwareID;
  TDEDeUSBWinDeviceList* FOwner;
  std::string FDeviceInterface;
  std::string FProductID;
  std::string FProductModel;
  std::string FUSBPort;
  std::string FVendorID;
  std::string FVendorName;
  bool FDescriptionsLoaded = false;
  std::string FCaminhoSysfs;
};

class TDEDeUSBWinDeviceList {
 public:
  // Creates the database with ADataBaseFileName (empty: DEDeUSBID.ini next to the program).
  explicit TDEDeUSBWinDeviceList(const std::string& ADataBaseFileName = "");

  int32_t Count() const { return static_cast<int32_t>(FItens.size()); }
  TDEDeUSBWinDevice& operator[](int32_t i) { return *FItens.at(static_cast<size_t>(i)); }
  void Delete(int32_t i);
  void Clear() { FItens.clear(); }

  // Appends a record with these ids; an id that is not hexadecimal raises and appends
  // nothing.
  TDEDeUSBWinDevice& New(const std::string& AVendorID, const std::string& AProductID);

  // First record whose GUID is AGUID in lower case; -1 for an empty list or a blank GUID.
  int32_t FindDeviceByGUID(const std::string& AGUID);
  // First record whose DeviceName, serial port masked and cut to the length of ADeviceName,
  // equals ADeviceName masked, without regard to letter case (so a stored name still finds
  // its device after the port number changed); 0 for an empty name, -1 when none or empty.
  int32_t FindDeviceByDescription(const std::string& ADeviceName);

  TDEDeUSBIDDataBase& Database() { return FDataBase; }

 private:
  std::vector<std::unique_ptr<TDEDeUSBWinDevice>> FItens;
  TDEDeUSBIDDataBase FDataBase;
};

// The serial port a device description names in parentheses: "(COM7)" or, for the ports
// of this system, a path ("(/dev/ttyUSB0)"). Empty when none.
std::string NomePortaNaDescricao(std::string_view descricao);
// The description with that port name replaced by "VCOM" wherever it occurs.
std::string MascaraPortaNaDescricao(std::string_view descricao);

}  // namespace balvira
