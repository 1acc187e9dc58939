#pragma once
// Money: a signed 64-bit count of ten-thousandths of the unit.

#include <cstdint>
#include <optional>

namespace balvira {

using Currency = int64_t;

inline constexpr Currency kCurrencyEscala = 10000;

// value x 10000 rounded half to even, as money is held; nothing when the value is not
// finite or does not fit.
std::optional<Currency> RealParaCurrency(double valor);

inline double CurrencyParaReal(Currency valor) {
  return static_cast<double>(valor) / kCurrencyEscala;
}

}  // namespace balvira
