#pragma once
// Names a USB device from its vendor and product ids: vendor name, model, hardware kind and
// protocol number. The table is DEDeUSBID.ini in the configuration folder (/etc/balvira/ for
// an installed program, else next to the executable) when that file exists, else the table
// built into the program; the two are never merged.
//
// Table form (INI): lines trimmed; empty lines and lines beginning with ";" are comments;
// "[name]" starts a section; other lines are key=value. Sections and keys are compared
// without regard to letter case, and of two equal keys the first one counts. [Vendors] maps
// a vendor id to its name; the section named by a vendor id maps a product id to
// "model;kind;protocol" (trailing fields may be left out). A file may be Windows-1252,
// UTF-8 (with or without BOM) or UTF-16LE with BOM, with CR LF or LF line ends.

#include <cstdint>
#include <optional>
#include <string>

#include "device/DEDeDeviceTypes.h"
#include "util/ini_file.h"

namespace balvira {

class TDEDeUSBIDDataBase {
 public:
  // Empty texts select the defaults: NomeArquivoPadrao() and the built-in "DEDeUSBID".
  explicit TDEDeUSBIDDataBase(const std::string& ADataBaseFileName = "",
                              const std::string& AResourceName = "");

  // Forgets the loaded table.
  void Clear();
  // Reads the file when FileName names an existing file that can be read, else the built-in
  // table named ResourceName. True when a table was read.
  bool Load();
  bool Loaded() const { return FLoaded; }

  // Clears the outputs, checks both ids (hexadecimal digits only, the empty text passes:
  // "VendorID inválido [04g8]" otherwise), loads the table if needed and looks the device
  // up. A kind that is not a number, or not a member, reads as htUnknown; a protocol that
  // is not a number as 0. True when the vendor name or the model is known.
  bool FindDeviceByID(const std::string& AVendorID, const std::string& AProductID,
                      std::string& AVendorName, std::string& AProductModel,
                      int32_t& ADEDeProtocol, TDEDeUSBHardwareType& ADeviceKind);

  const std::string& FileName() const { return FFileName; }
  // The same name does nothing; a non-empty name of a missing file raises "Arquivo: <name>
  // não encontrado"; otherwise the name is kept and the table loaded again.
  void SetFileName(const std::string& value);
  const std::string& ResourceName() const { return FResourceName; }

  // DEDeUSBID.ini in the configuration folder (PastaConfiguracao).
  static std::string NomeArquivoPadrao();

 private:
  std::optional<IniFile> FIni;
  std::string FFileName;
  std::string FResourceName;
  bool FLoaded = false;
};

}  // namespace balvira
