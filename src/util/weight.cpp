/*
 * Turns weight fields into doubles. ComSeparador first rewrites both '.' and ',' as the process's
 * decimal separator. The field is then read as a decimal when it holds one, or else as an integer
 * divided by the caller's divisor. Any failure raises EConvertError quoting the original field.
 * PesoDeStatus maps status letters to the negative codes.
 */
#include "util/weight.h"

#include <string>

#include "util/decimal.h"
#include "util/errors.h"

namespace balvira {
namespace {

std::string ComSeparador(std::string_view campo, char separador) {
  std::string t(campo);
  for (char& c : t)
    if (c == '.' || c == ',') c = separador;
  return t;
}

[[noreturn]] void ErroConversao(std::string_view campo) {
  throw EConvertError("'" + std::string(campo) + "' is not a valid number");
}

double LeDecimalOuErro(const std::string& t, std::string_view original, char separador) {
  auto valor = LeDecimal(t, separador);
  if (!valor) ErroConversao(original);
  return *valor;
}

}  // namespace

double ConverterPeso(std::string_view campo, int divisor) {
  const char separador = SeparadorDecimal();
  const std::string t = ComSeparador(campo, separador);
  // Example with ',' as the separator: "1.5" becomes "1,5" and is read as 1.5, while "1500" with
  // divisor 1000 is read as 1500 / 1000 = 1.5.
  if (t.find(separador) != std::string::npos) return LeDecimalOuErro(t, campo, separador);
  std::string_view inteiro(t);
  while (!inteiro.empty() && inteiro.front() == ' ') inteiro.remove_prefix(1);
  auto valor = LeInteiro(inteiro);
  // A zero divisor raises instead of dividing.
  if (!valor || divisor == 0) ErroConversao(campo);
  return static_cast<double>(*valor) / divisor;
}

double ConverterDecimal(std::string_view campo) {
  const char separador = SeparadorDecimal();
  return LeDecimalOuErro(ComSeparador(campo, separador), campo, separador);
}

std::string ComSeparadorDoProcesso(std::string_view campo) {
  return ComSeparador(campo, SeparadorDecimal());
}

double PesoDeStatus(std::string_view campo, std::string_view letras, double padrao) {
  while (!campo.empty() && static_cast<unsigned char>(campo.front()) <= 0x20) campo.remove_prefix(1);
  const char letra = campo.empty() ? ' ' : campo.front();
  // A letter must be both in `letras` and among the five cases below; a listed letter that is not
  // handled gives `padrao`.
  if (letras.find(letra) == std::string_view::npos) return padrao;
  switch (letra) {
    case 'I': return kPesoInstavel;
    case 'N': return kPesoNegativo;
    case 'S': return kPesoSobrecarga;
    case 'C': return kPesoStatusC;
    case 'E': return kPesoStatusE;
    default: return padrao;
  }
}

}  // namespace balvira
