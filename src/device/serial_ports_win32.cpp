// The serial ports Windows knows: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which
// every serial driver (UART, USB adapter, Bluetooth link) fills with the COM names it serves.
#include "device/serial_ports.h"

#include <windows.h>

#include <algorithm>

#include "io/serial_os.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

std::vector<std::string> NomesDoRegistro() {
  std::vector<std::string> nomes;
  HKEY chave = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &chave) != ERROR_SUCCESS)
    return nomes;
  for (DWORD i = 0;; ++i) {
    wchar_t valor[256];
    DWORD tamValor = 256;
    wchar_t dado[256] = {};
    DWORD tamDado = sizeof dado - sizeof(wchar_t);
    DWORD tipo = 0;
    const LONG r = ::RegEnumValueW(chave, i, valor, &tamValor, nullptr, &tipo, reinterpret_cast<BYTE*>(dado), &tamDado);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_SUCCESS && tipo == REG_SZ) nomes.push_back(Estreito(dado));
  }
  ::RegCloseKey(chave);
  return nomes;
}

}  // namespace

// COM1..COM<UltimaPorta> first, in order; then every other port by its number.
std::vector<std::string> PortasSeriaisPresentes(int32_t UltimaPorta, const TRaizesPortasSeriais& /*raizes*/) {
  std::vector<std::string> nomes = NomesDoRegistro();
  std::sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
    const auto na = ComPortNumber(a), nb = ComPortNumber(b);
    if (na && nb) return *na < *nb;
    if (na || nb) return na.has_value();
    return a < b;
  });
  nomes.erase(std::unique(nomes.begin(), nomes.end()), nomes.end());
  std::stable_partition(nomes.begin(), nomes.end(), [UltimaPorta](const std::string& n) {
    const auto numero = ComPortNumber(n);
    return numero && *numero <= UltimaPorta;
  });
  return nomes;
}

}  // namespace balvira
