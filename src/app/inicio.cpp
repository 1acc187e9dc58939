#include <QLocale>

#include "app/inicio.h"
#include "util/paths.h"

namespace balvira {

char SeparadorDaLocalidade() {
  const QString ponto = QLocale::system().decimalPoint();
  if (ponto.size() == 1 && ponto[0].unicode() > 0x20 && ponto[0].unicode() < 0x7F)
    return static_cast<char>(ponto[0].unicode());
  return '.';
}

std::string CaminhoConfigIni() { return CaminhoConfig(); }

}  // namespace balvira
