#pragma once
// The window's two real fields, "Margem Tolerâcia Variação Peso" and "Peso Mínimo Envio API":
// shown with thousands grouping and a fixed number of decimals in the regional separators, read
// back with the same separators, the grouping the display produced included.

#include <QString>
#include <optional>

namespace balvira {

// The grouping character that goes with SeparadorRegional(): '.' beside ',', ',' beside '.'.
char SeparadorGrupo();

QString FormataMargemTolerancia(double valor);  // four decimals: 1000 -> "1.000,0000"
QString FormataPesoMinimo(double valor);        // three decimals: 0.005 -> "0,005"

// The field's text as config.ini's reals are read; nothing when it is not a number.
std::optional<double> LeRealDoCampo(const QString& texto);

// The value a save writes: the value loaded while the field still shows what loading put there
// (no rounding by the display), otherwise the text read, or `padrao` when it is not a number.
double RealDoCampo(const QString& texto, const QString& textoCarregado, double carregado,
                   double padrao);

}  // namespace balvira
