// The window on Xvfb with openbox in pt_BR: the arrangement holds with the fonts and metrics of
// a real display, the locale is the users', and the pictures of docs/ are taken here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTabWidget>
#include <QtTest/QTest>

#include "geometria_janela.h"
#include "janela_teste.h"

const std::string& ErroDoAmbienteX();

namespace balvira::teste {
namespace {

class JanelaNoX : public JanelaTeste {
 protected:
  void SetUp() override {
    ASSERT_EQ(ErroDoAmbienteX(), "") << "no X display for the test";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Abre();
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get(), 30000));
  }
  QTabWidget* Abas() const { return Controle<QTabWidget>("pgConfig"); }
};

TEST_F(JanelaNoX, AmbienteDeUmaInstalacao) {
  EXPECT_EQ(QLocale::system().name(), "pt_BR");
  EXPECT_EQ(QLocale::system().decimalPoint(), ",");
}

TEST_F(JanelaNoX, ArranjoComAsFontesDaTela) {
  SCOPED_TRACE(QFontInfo(janela->font()).family().toStdString());
  ConfereArranjoDasAbas(Abas());
}

// Pictures of the three tabs for docs/, as a real desktop shows them.
TEST_F(JanelaNoX, FotografaAsAbas) {
  FotografaAsAbas(*janela, Abas(), QStringLiteral(BALVIRA_PASTA_SAIDA_TESTE));
}

}  // namespace
}  // namespace balvira::teste
