#pragma once
// The USB devices of this machine as sysfs describes them, read without opening any device.
// Printers served by usblp have a node /dev/usb/lpN; serial adapters a tty node.

#include <string>
#include <vector>

namespace balvira {

// Where the search looks and where the device nodes are on Linux; tests give trees of their
// own. Windows asks SetupAPI, which no tree stands for, and ignores them.
struct TRaizesUSB {
  std::string Sys = "/sys";
  std::string Dev = "/dev";
  std::string ArquivoIDs;  // the USB id table; empty: DEDeUSBID.ini next to the program
};

enum class TClasseUSB {
  Impressoras,   // usblp interfaces: class/usbmisc/lp*, node Dev/usb/lpN
  Portas,        // ttys whose device hangs from a USB device, node Dev/<tty>
  Dispositivos,  // every USB device: bus/usb/devices, node its usblp or tty node if any
};

// One device (or one node of a device) as sysfs gives it; texts trimmed, "" when absent.
struct TUSBEncontrado {
  std::string Nome;          // the sysfs entry (lp0, ttyUSB0, 1-1.2), for messages
  std::string VendorID;      // idVendor
  std::string ProductID;     // idProduct
  std::string Fabricante;    // manufacturer
  std::string Produto;       // product
  std::string Modalias;      // of the serving interface (the first one for a device)
  std::string Driver;        // the driver bound to that interface
  std::string Porta;         // the device's sysfs name, e.g. 1-1.2
  std::string No;            // the node to open, "" when none
  bool NoSerial = false;     // whether No is a tty
  std::string CaminhoSysfs;  // the device's directory, links resolved
};

// The entries of one class in natural order (lp2 before lp10). An unreadable tree gives
// none; entries without idVendor and idProduct are not USB devices and are left out.
std::vector<TUSBEncontrado> ProcuraUSB(TClasseUSB classe, const TRaizesUSB& raizes);

}  // namespace balvira
