/*
 * Keeps a table of member names, in declaration order, for each device-layer enumeration. Each
 * table serves two purposes: checking whether an ordinal has a member, and naming the member for
 * logs. The size of each table sets the valid range, so every table has to list all members of its
 * enumeration in order.
 */
#include "device/DEDeDeviceTypes.h"

#include <array>
#include <string_view>

namespace balvira {
namespace {

// Only the array's size N is used: an ordinal is valid when 0 <= n < N, so negative values always
// fail.
template <typename E, size_t N>
bool Dentro(E valor, const std::array<std::string_view, N>&) {
  const auto n = static_cast<int32_t>(valor);
  return n >= 0 && static_cast<size_t>(n) < N;
}

template <typename E, size_t N>
std::string Nome(E valor, const std::array<std::string_view, N>& nomes) {
  // An out-of-range ordinal comes out as decimal text; for example, ordinal 12 of TDEDeDeviceType
  // gives "12".
  if (!Dentro(valor, nomes)) return std::to_string(static_cast<int32_t>(valor));
  return std::string(nomes[static_cast<size_t>(valor)]);
}

// Index order must match the enumeration: index 4 is "dtTCP" because dtTCP is the fifth member.
constexpr std::array<std::string_view, 9> kTipos = {
    "dtNenhum", "dtFile", "dtSerial", "dtParallel", "dtTCP",
    "dtRawPrinter", "dtHook", "dtUSB", "dtBlueTooth"};
constexpr std::array<std::string_view, 5> kParidades = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
constexpr std::array<std::string_view, 3> kStops = {"s1", "s1eMeio", "s2"};
constexpr std::array<std::string_view, 4> kHandShakes = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS",
                                                         "hsDTR_DSR"};
constexpr std::array<std::string_view, 4> kHardware = {"htUnknown", "htPOSPrinter",
                                                       "htLabelPrinter", "htFiscal"};

}  // namespace

bool MembroValido(TDEDeDeviceType valor) { return Dentro(valor, kTipos); }
bool MembroValido(TDEDeSerialParity valor) { return Dentro(valor, kParidades); }
bool MembroValido(TDEDeSerialStop valor) { return Dentro(valor, kStops); }
bool MembroValido(TDEDeHandShake valor) { return Dentro(valor, kHandShakes); }
bool MembroValido(TDEDeUSBHardwareType valor) { return Dentro(valor, kHardware); }

std::string NomeMembro(TDEDeDeviceType valor) { return Nome(valor, kTipos); }
std::string NomeMembro(TDEDeSerialParity valor) { return Nome(valor, kParidades); }
std::string NomeMembro(TDEDeSerialStop valor) { return Nome(valor, kStops); }
std::string NomeMembro(TDEDeHandShake valor) { return Nome(valor, kHandShakes); }
std::string NomeMembro(TDEDeUSBHardwareType valor) { return Nome(valor, kHardware); }

}  // namespace balvira
