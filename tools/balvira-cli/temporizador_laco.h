#pragma once
// The monitoring timer of a program without an event loop of its own: the command's loop
// waits for the next tick and fires it on its own thread, so ticks never overlap other calls
// of the component.

#include <chrono>
#include <cstdint>
#include <functional>

#include "scale/monitor_timer.h"

namespace balvira::cli {

class TemporizadorDeLaco : public IMonitorTimer {
 public:
  void SetOnTimer(std::function<void()> tick) override { tick_ = std::move(tick); }
  // A running timer counts its period again from now, as an interval timer does.
  void SetInterval(int32_t ms) override;
  int32_t Interval() const override { return interval_; }
  void Start() override;
  void Stop() override { enabled_ = false; }
  bool Enabled() const override { return enabled_; }

  // Waits for the next tick and fires it. Returns false without firing when the timer is
  // stopped, or when `parar` said so while waiting (it is asked every few milliseconds). A
  // tick that raises leaves the error to the caller.
  bool EsperaEDispara(const std::function<bool()>& parar);

 private:
  using Relogio = std::chrono::steady_clock;

  std::function<void()> tick_;
  int32_t interval_ = 0;
  bool enabled_ = false;
  Relogio::time_point proximo_{};
};

}  // namespace balvira::cli
