// The strict decimal reader: whatever it accepts is finite, the grouped reader agrees with it,
// and the written form of the result reads back to the same number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/decimal.h"

namespace {

void Confere(bool condicao) {
  if (!condicao) std::abort();
}

// FormataReal keeps 15 significant digits: reading it back lands within half a unit of the
// 15th digit, and writing that again gives the same text.
void ConfereEscritaERelida(double valor, char separador) {
  Confere(std::isfinite(valor));
  const std::string escrito = balvira::FormataReal(valor, separador);
  const auto relido = balvira::LeDecimal(escrito, separador);
  Confere(relido.has_value());
  Confere(std::fabs(*relido - valor) <= std::fabs(valor) * 1e-14);
  Confere(balvira::FormataReal(*relido, separador) == escrito);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho == 0) return 0;
  // The first byte picks the separators; the rest is the text.
  const char separador = (dados[0] & 1) ? ',' : '.';
  const char grupo = separador == ',' ? '.' : ',';
  const std::string_view texto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);

  const auto simples = balvira::LeDecimal(texto, separador);
  const auto agrupado = balvira::LeDecimalAgrupado(texto, separador, grupo);
  if (simples) {
    ConfereEscritaERelida(*simples, separador);
    Confere(agrupado.has_value() && *agrupado == *simples);
  }
  if (agrupado) ConfereEscritaERelida(*agrupado, separador);
  return 0;
}
