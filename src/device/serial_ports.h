#pragma once
// Which serial ports this machine has, found without opening them: opening a UART raises and
// drops its modem lines and may reprogram it, and one of them can be the system console.

#include <cstdint>
#include <string>
#include <vector>

namespace balvira {

// Where the search looks on Linux; tests point it at a tree of their own. Windows asks the
// registry and SetupAPI, which no tree stands for, and ignores it.
struct TRaizesPortasSeriais {
  std::string Sys = "/sys";            // sysfs: class/tty/<name>/type, class/tty/console/active
  std::string Dev = "/dev";            // the device nodes and serial/by-id
  std::string Travas = "/proc/locks";  // the file locks held, which mark a port in use
};

// First COM1..COM<UltimaPorta>, in order, for each ttyS<n-1> that has a UART behind it
// (sysfs type not 0), exists under Dev, is not the active console and is not locked by a
// program that has it open. Then every other hardware serial port (ttyUSB, ttyACM, ttyAMA,
// rfcomm) under the same conditions, in natural order, each named by its one link under
// Dev/serial/by-id when exactly one points to it (the name survives replugging), else as
// Dev/<name>.
std::vector<std::string> PortasSeriaisPresentes(int32_t UltimaPorta, const TRaizesPortasSeriais& raizes);

}  // namespace balvira
