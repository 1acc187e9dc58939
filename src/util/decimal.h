#pragma once
// The one strict decimal reader and writer. Contract texts (config.ini, frames, logs) never go
// through strtod, printf or iostreams: those follow the C locale, which a toolkit may switch.

#include <optional>
#include <string>
#include <string_view>

namespace balvira {

// Accepts: blanks, optional sign, digits with at most one `separador`, optional exponent
// (e/E, optional sign, digits), blanks. At least one mantissa digit. Finite results only:
// "nan", "inf", hexadecimal and out-of-range values are not numbers.
std::optional<double> LeDecimal(std::string_view texto, char separador);

// As LeDecimal, and also accepts the grouping a display produces ("1.000,0000"): `grupo`
// only between groups of three integer digits.
std::optional<double> LeDecimalAgrupado(std::string_view texto, char separador, char grupo);

// Shortest general decimal form with up to 15 significant digits and no grouping:
// 1.25 -> "1,25" (separador ','), -9 -> "-9", 1e-05 -> "1e-05". LeDecimal reads it back.
std::string FormataReal(double valor, char separador);

// Fixed form with `decimais` digits after the separator and `grupo` every three integer
// digits ('\0' for none): 1000 with 4 decimals -> "1.000,0000".
std::string FormataFixo(double valor, int decimais, char separador, char grupo);

// Decimal integer (optional sign, digits) in the 32-bit range; nothing otherwise.
std::optional<int32_t> LeInteiro(std::string_view texto);

// The regional separator comes from the user's locale and serves config.ini and the window's
// real fields; the process-wide one starts equal to it and serves drivers, logs and the
// weight on screen. Both default to ',' until the program sets them at start-up.
char SeparadorRegional();
char SeparadorDecimal();
void DefineSeparadores(char regional);         // both, at start-up
void DefineSeparadorDecimal(char separador);   // the process-wide one only

// The decimal separator of the user's locale as the environment names it (LC_ALL,
// LC_NUMERIC, LANG), '.' when it cannot be told. Changes no process state.
char SeparadorDoAmbiente();

}  // namespace balvira
