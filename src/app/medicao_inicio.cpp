/*
 * When the environment asks for it, times the window's first paint: an event filter owned by the
 * window watches its events, prints the elapsed milliseconds once and queues an application quit.
 */
#include "app/medicao_inicio.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/decimal.h"

namespace balvira {
namespace {

class MedidorPrimeiraPintura final : public QObject {
 public:
  MedidorPrimeiraPintura(QWidget& janela, int64_t inicioNs) : QObject(&janela), fInicioNs(inicioNs) {
    janela.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (!fMedido && evento->type() == QEvent::Paint) {
      fMedido = true;
      const int64_t agoraNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
      // The figure is for scripts: a point whatever the locale, which Qt has applied by now.
      const std::string ms = FormataFixo(static_cast<double>(agoraNs - fInicioNs) / 1e6, 1, '.', '\0');
      std::printf("janela exibida em %s ms\n", ms.c_str());
      std::fflush(stdout);
      // Queued with zero delay so that the paint in progress finishes before the loop exits.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(alvo, evento);
  }

 private:
  int64_t fInicioNs;
  bool fMedido = false;
};

}  // namespace

void MedeInicioSePedido(QWidget& janela) {
  bool valido = false;
  const qint64 inicioNs = qEnvironmentVariable("BALVIRA_MEDIR_INICIO").toLongLong(&valido);
  if (!valido) return;
  new MedidorPrimeiraPintura(janela, inicioNs);
}

}  // namespace balvira
