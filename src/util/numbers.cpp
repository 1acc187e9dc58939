#include "util/numbers.h"

#include <cmath>
#include <cstdlib>

#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"

namespace balvira {
namespace {

// Every "." and "," becomes `separador`; then all of them but the last are dropped.
std::string SoUltimoSeparador(std::string t, char separador) {
  for (char& c : t)
    if (c == '.' || c == ',') c = separador;
  const size_t ultimo = t.rfind(separador);
  if (ultimo == std::string::npos) return t;
  std::string r;
  r.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != separador || i == ultimo) r += t[i];
  return r;
}

// 10^n, exact while it fits the 64-bit significand (n <= 27); infinite far beyond.
long double PotenciaDeDez(int n) {
  long double p = 1.0L;
  for (int i = 0; i < n && std::isfinite(p); ++i) p *= 10.0L;
  return p;
}

long double ArredondaLongeDoZero(long double x) {
  return x < 0 ? std::trunc(x - 0.5L) : std::trunc(x + 0.5L);
}

[[noreturn]] void ForaDaFaixa(double valor, int decimais) {
  throw EConvertError("'" + FormataReal(valor, '.') + "' with " + std::to_string(decimais) +
                      " decimals does not fit a 64-bit integer");
}

}  // namespace

double TextoParaReal(std::string_view texto) {
  const char separador = SeparadorDecimal();
  const std::string normalizado = SoUltimoSeparador(AparaControles(texto), separador);
  if (auto valor = LeDecimal(normalizado, separador)) return *valor;
  throw EConvertError("'" + std::string(texto) + "' is not a valid floating point value");
}

double TextoParaRealPadrao(std::string_view texto, double padrao) noexcept {
  if (texto.empty()) return padrao;
  try {
    return TextoParaReal(texto);
  } catch (...) {
    return padrao;
  }
}

std::string RealParaInteiroEscalado(double valor, int16_t decimais) {
  const int casas = std::abs(static_cast<int>(decimais));
  if (valor == 0) return "0";  // also for -0, and without 0 x infinity for huge |decimais|
  if (!std::isfinite(valor)) ForaDaFaixa(valor, casas);
  const long double escalado = ArredondaLongeDoZero(static_cast<long double>(valor) * PotenciaDeDez(casas));
  // 2^63 is exact in long double; the range of int64_t is [-2^63, 2^63).
  constexpr long double kLimite = 9223372036854775808.0L;
  if (!std::isfinite(escalado) || escalado >= kLimite || escalado < -kLimite) ForaDaFaixa(valor, casas);
  return std::to_string(static_cast<int64_t>(escalado));
}

}  // namespace balvira
