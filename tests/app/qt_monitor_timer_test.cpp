// The monitoring timer on the window's event loop: it never spins at 0 ms, and a tick that
// raises shows its message once and leaves the timer stopped.

#include <gtest/gtest.h>

#include <QStringList>
#include <QtTest/QTest>
#include <stdexcept>

#include "app/qt_monitor_timer.h"

namespace balvira {
namespace {

TEST(TimerDeMonitoramento, SemIntervaloPositivoNaoComeca) {
  QStringList erros;
  TQtMonitorTimer timer([&](const QString& t) { erros << t; });
  int batidas = 0;
  timer.SetOnTimer([&] { ++batidas; });
  for (int intervalo : {0, -5}) {
    timer.SetInterval(intervalo);
    EXPECT_EQ(timer.Interval(), intervalo);
    timer.Start();
    EXPECT_FALSE(timer.Enabled());
  }
  // A running timer set to 0 stops rather than spin.
  timer.SetInterval(20);
  timer.Start();
  EXPECT_TRUE(timer.Enabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return batidas >= 3; }, 5000));
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_TRUE(erros.isEmpty());
}

TEST(TimerDeMonitoramento, BatidaComErroMostraUmaVezEFicaParado) {
  QStringList erros;
  TQtMonitorTimer timer([&](const QString& t) { erros << t; });
  int batidas = 0;
  // Like a tick whose event handler fails: it does not stop the timer by itself.
  timer.SetOnTimer([&] {
    ++batidas;
    throw std::runtime_error("Falha na leitura ção");
  });
  timer.SetInterval(10);
  timer.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !erros.isEmpty(); }, 5000));
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(erros, QStringList{QStringLiteral("Falha na leitura ção")});
  EXPECT_EQ(batidas, 1);

  // The component may start it again.
  timer.Start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return erros.size() == 2; }, 5000));
  EXPECT_EQ(batidas, 2);
}

}  // namespace
}  // namespace balvira
