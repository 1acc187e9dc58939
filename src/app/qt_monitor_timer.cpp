#include "app/qt_monitor_timer.h"

#include <exception>
#include <utility>

namespace balvira {

TQtMonitorTimer::TQtMonitorTimer(MostraErro mostraErro) : fMostraErro(std::move(mostraErro)) {
  QObject::connect(&fTimer, &QTimer::timeout, [this] { Dispara(); });
}

void TQtMonitorTimer::SetOnTimer(std::function<void()> tick) { fTick = std::move(tick); }

void TQtMonitorTimer::SetInterval(int32_t ms) {
  // The value is kept as given, so that the component's rule sees a negative interval too;
  // the toolkit's timer only ever gets a usable one.
  fIntervalo = ms;
  if (ms > 0) fTimer.setInterval(ms);
  else fTimer.stop();
}

void TQtMonitorTimer::Start() {
  if (fIntervalo > 0) fTimer.start(fIntervalo);
  else fTimer.stop();
}

void TQtMonitorTimer::Dispara() noexcept {
  if (!fTick) return;
  QString erro;
  try {
    fTick();
    return;
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  } catch (...) {
    erro = QStringLiteral("Erro inesperado.");
  }
  // Stopped before the box: its event loop must not run further ticks into the same fault.
  fTimer.stop();
  if (!fMostraErro) return;
  try {
    fMostraErro(erro);
  } catch (...) {
    // Nobody is left to tell; the program goes on.
  }
}

}  // namespace balvira
