#include "app/campos_reais.h"

#include <cmath>
#include <limits>

#include "util/config_ini.h"
#include "util/decimal.h"

namespace balvira {
namespace {

QString Formata(double valor, int decimais) {
  return QString::fromStdString(
      FormataFixo(valor, decimais, SeparadorRegional(), SeparadorGrupo()));
}

}  // namespace

char SeparadorGrupo() { return SeparadorRegional() == ',' ? '.' : ','; }

QString FormataMargemTolerancia(double valor) { return Formata(valor, 4); }
QString FormataPesoMinimo(double valor) { return Formata(valor, 3); }

std::optional<double> LeRealDoCampo(const QString& texto) {
  // The save's own conversion, so that the exit check and the file agree on what is a number.
  const double nada = std::numeric_limits<double>::quiet_NaN();
  const double valor = RealOuPadrao(texto.toStdString(), nada);
  if (std::isnan(valor)) return std::nullopt;
  return valor;
}

double RealDoCampo(const QString& texto, const QString& textoCarregado, double carregado,
                   double padrao) {
  if (texto == textoCarregado) return carregado;
  return LeRealDoCampo(texto).value_or(padrao);
}

}  // namespace balvira
