#pragma once
// The scale component's monitoring timer on the window's event loop. A tick that raises is not
// allowed to leave the event loop: its message goes to the window's error presentation and the
// timer stays stopped until the component starts it again.

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "scale/monitor_timer.h"

namespace balvira {

class TQtMonitorTimer final : public IMonitorTimer {
 public:
  using MostraErro = std::function<void(const QString& texto)>;

  explicit TQtMonitorTimer(MostraErro mostraErro);

  void SetOnTimer(std::function<void()> tick) override;
  void SetInterval(int32_t ms) override;
  int32_t Interval() const override { return fIntervalo; }
  // Without an interval above 0 the timer stays stopped: a 0 ms timer would spin.
  void Start() override;
  void Stop() override { fTimer.stop(); }
  bool Enabled() const override { return fTimer.isActive(); }

 private:
  void Dispara() noexcept;

  QTimer fTimer;
  std::function<void()> fTick;
  MostraErro fMostraErro;
  int32_t fIntervalo = 0;
};

}  // namespace balvira
