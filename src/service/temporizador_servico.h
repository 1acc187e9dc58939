#pragma once
// The monitoring timer of the service's scale loop: it only keeps the schedule; the loop waits
// for the next tick (or for work from other threads) and fires it on its own thread.

#include <chrono>
#include <functional>
#include <optional>

#include "scale/monitor_timer.h"

namespace balvira::service {

class TemporizadorServico : public IMonitorTimer {
 public:
  using Relogio = std::chrono::steady_clock;

  void SetOnTimer(std::function<void()> tick) override { tick_ = std::move(tick); }
  void SetInterval(int32_t ms) override;
  int32_t Interval() const override { return intervalo_; }
  void Start() override;
  void Stop() override { ligado_ = false; }
  bool Enabled() const override { return ligado_; }

  // When the next tick is due; nothing while stopped.
  std::optional<Relogio::time_point> Proximo() const;
  // Fires the tick when it is due, and schedules the one after.
  void DisparaSeVencido(Relogio::time_point agora);

 private:
  std::function<void()> tick_;
  int32_t intervalo_ = 0;
  bool ligado_ = false;
  Relogio::time_point proximo_{};
};

}  // namespace balvira::service
