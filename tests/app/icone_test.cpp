// The window's icon is compiled in and renders at the smallest size a panel shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>

#include "app/amethyst_kamri.h"

namespace balvira::teste {
namespace {

TEST(IconeDaJanela, DesenhaEm16Pixels) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(AplicarEstiloAmethystKamri(*app), std::nullopt) << "registers the resources";
  app->setStyleSheet(QString());
  const QImage imagem = QIcon(kIconeBalvira).pixmap(16, 16).toImage();
  ASSERT_FALSE(imagem.isNull()) << "no SVG image plug-in, or the icon is not compiled in";
  EXPECT_EQ(qAlpha(imagem.pixel(0, 0)), 0) << "a corner stays transparent";
  EXPECT_EQ(qAlpha(imagem.pixel(8, 11)), 255) << "the scale's body is drawn";
}

}  // namespace
}  // namespace balvira::teste
