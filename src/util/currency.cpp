#include "util/currency.h"

#include <cmath>

namespace balvira {

std::optional<Currency> RealParaCurrency(double valor) {
  const double escalado = std::nearbyint(valor * kCurrencyEscala);  // default mode: half to even
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  if (!std::isfinite(escalado) || escalado >= 9223372036854775808.0 || escalado < -9223372036854775808.0)
    return std::nullopt;
  return static_cast<Currency>(escalado);
}

}  // namespace balvira
