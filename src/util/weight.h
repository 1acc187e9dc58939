#pragma once
// The weight value every driver, the scale component and the window share: above 0 a weight
// in kilograms, 0 and below one of the status codes; and the conversions of weight fields.

#include <string>
#include <string_view>

namespace balvira {

inline constexpr double kPesoNenhum = 0;         // scale at zero, empty answer or field
inline constexpr double kPesoInstavel = -1;      // status letter "I"
inline constexpr double kPesoNegativo = -2;      // status letter "N"
inline constexpr double kPesoErroLeitura = -9;   // error while reading or interpreting
inline constexpr double kPesoSobrecarga = -10;   // status letter "S"
inline constexpr double kPesoStatusC = -11;      // Toledo status letter "C"
inline constexpr double kPesoStatusE = -12;      // Toledo status letter "E"

// Every "." and "," counts as the decimal point. With one, the field is read as a decimal
// number (blanks around allowed); without, as a 32-bit integer (leading blanks allowed)
// divided by `divisor`. Raises EConvertError for anything else.
double ConverterPeso(std::string_view campo, int divisor);

// Every "." and "," of `campo` replaced by the process-wide separator: both count as the
// decimal point in a weight field.
std::string ComSeparadorDoProcesso(std::string_view campo);

// The decimal reading of ConverterPeso alone, separator or not. Raises EConvertError.
double ConverterDecimal(std::string_view campo);

// The status-letter rule: the first character of the trimmed field (a blank when empty),
// when it is one of `letras`, gives its code (I -1, N -2, S -10, C -11, E -12); any other
// character gives `padrao`.
double PesoDeStatus(std::string_view campo, std::string_view letras, double padrao = 0);

}  // namespace balvira
