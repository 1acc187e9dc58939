/*
 * Applies a purple palette and a stylesheet read from a file to the application, on top of Qt's
 * Fusion style, after registering the style's compiled resources once. AplicarEstiloAmethystKamri
 * returns an error text when the sheet cannot be opened or Fusion cannot be created, and nullopt
 * on success. Both failures return before the style, palette or sheet are touched, so the
 * application keeps its current look.
 */
#include "app/amethyst_kamri.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

// The resource lives in a static library: nothing references it, so it must be registered by
// name, and Q_INIT_RESOURCE only works outside a namespace.
static void RegistraRecursosDoEstilo() {
  // The function-local static runs Q_INIT_RESOURCE only on the first call; later calls find it
  // already initialised and do nothing.
  static const bool registrado = [] {
    Q_INIT_RESOURCE(amethyst_kamri);
    return true;
  }();
  (void)registrado;
}

namespace balvira {
namespace {

QPalette PaletaAmetista() {
  const QColor fundo(0xF4, 0xF0, 0xF8);
  const QColor botao(0xE6, 0xDC, 0xF0);
  const QColor texto(0x2A, 0x1B, 0x3D);
  const QColor ametista(0x8E, 0x5C, 0xC2);
  QPalette p;
  p.setColor(QPalette::Window, fundo);
  p.setColor(QPalette::WindowText, texto);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, fundo);
  p.setColor(QPalette::Text, texto);
  p.setColor(QPalette::Button, botao);
  p.setColor(QPalette::ButtonText, texto);
  p.setColor(QPalette::Highlight, ametista);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xFB, 0xF8, 0xFF));
  p.setColor(QPalette::ToolTipText, texto);
  p.setColor(QPalette::Link, ametista.darker(120));
  const QColor apagado(0x9A, 0x8F, 0xA8);
  // These Disabled entries must follow the group-less setColor calls, which set every colour group
  // and would otherwise overwrite them.
  p.setColor(QPalette::Disabled, QPalette::WindowText, apagado);
  p.setColor(QPalette::Disabled, QPalette::Text, apagado);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, apagado);
  p.setColor(QPalette::Disabled, QPalette::Base, fundo);
  return p;
}

}  // namespace

std::optional<QString> AplicarEstiloAmethystKamri(QApplication& app, const QString& folha) {
  // Registration comes before the open so that a resource path given as folha can be found.
  RegistraRecursosDoEstilo();
  QFile arquivo(folha);
  if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
    return QStringLiteral("Não foi possível carregar o estilo visual \"Amethyst Kamri\" (%1): %2")
        .arg(folha, arquivo.errorString());
  const QString regras = QString::fromUtf8(arquivo.readAll());
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  if (fusion == nullptr)
    return QStringLiteral("Não foi possível aplicar o estilo visual \"Amethyst Kamri\": "
                          "o estilo Fusion não está disponível.");
  QApplication::setStyle(fusion);  // the application takes ownership
  QApplication::setPalette(PaletaAmetista());
  // The sheet goes on last; its rules apply over the palette's colours where both style a widget.
  app.setStyleSheet(regras);
  return std::nullopt;
}

}  // namespace balvira
