#pragma once
// Tolerant number reading for fields an operator types, and the scaled integer text of a
// price sent to a scale.

#include <cstdint>
#include <string>
#include <string_view>

namespace balvira {

// Reads a decimal number in which both "." and "," count as the decimal point and all such
// marks but the last are thousands separators: "1.234,56", "1,234.56" -> 1234.56,
// "1.234.567" -> 1234.567. Blanks and control bytes around are ignored. Uses the
// process-wide separator (SeparadorDecimal) and the strict reader, so "nan", "inf" and
// hexadecimal are not numbers. Raises EConvertError for text that is not a number, the
// empty text included.
double TextoParaReal(std::string_view texto);

// TextoParaReal, or `padrao` for the empty text and for anything it refuses. Never raises.
double TextoParaRealPadrao(std::string_view texto, double padrao) noexcept;

// valor x 10^|decimais| in extended precision, rounded half away from zero, as decimal
// text: 12.345 with 2 gives "1235", 2.675 with 2 gives "267" (the stored double lies below
// 2.675), -0.5 with 0 gives "-1", 1.5 with -1 gives "15". Raises EConvertError when the
// value is not finite or the scaled result does not fit a signed 64-bit integer.
std::string RealParaInteiroEscalado(double valor, int16_t decimais);

}  // namespace balvira
