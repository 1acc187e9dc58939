/*
 * Reads the toolkit's locale and installs its translations, so both helpers need the QApplication
 * to exist first.
 */
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/inicio.h"
#include "util/paths.h"

namespace balvira {

char SeparadorDaLocalidade() {
  const QString ponto = QLocale::system().decimalPoint();
  // Only a single printable, non-space ASCII character is accepted: ',' under Brazilian settings
  // passes, while a multi-character or non-ASCII separator falls back to '.'.
  if (ponto.size() == 1 && ponto[0].unicode() > 0x20 && ponto[0].unicode() < 0x7F)
    return static_cast<char>(ponto[0].unicode());
  return '.';
}

QTranslator* InstalaTraducoesDoQt(QCoreApplication& app) {
  auto* traducoes = new QTranslator(&app);
  const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  if (!traducoes->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(traducoes)) {
    delete traducoes;
    return nullptr;
  }
  return traducoes;
}

std::string CaminhoConfigIni() { return CaminhoConfig(); }

}  // namespace balvira
