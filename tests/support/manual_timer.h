#pragma once
// A monitoring timer that ticks only when the test says so, and only while it is enabled, as
// a real interval timer would at the end of its period.

#include <cstdint>
#include <functional>
#include <utility>

#include "scale/monitor_timer.h"

namespace balvira::test {

class ManualTimer : public IMonitorTimer {
 public:
  void SetOnTimer(std::function<void()> tick) override { tick_ = std::move(tick); }
  void SetInterval(int32_t ms) override { interval_ = ms; }
  int32_t Interval() const override { return interval_; }
  void Start() override {
    ++starts_;
    if (interval_ <= 0) ++startsWithoutInterval_;
    enabled_ = true;
  }
  void Stop() override { enabled_ = false; }
  bool Enabled() const override { return enabled_; }

  // One tick when enabled; false when the timer was stopped and nothing ran.
  bool Fire() {
    if (!enabled_ || !tick_) return false;
    tick_();
    return true;
  }

  int Starts() const { return starts_; }
  // Starts with an interval of 0 or less: a real timer would spin.
  int StartsWithoutInterval() const { return startsWithoutInterval_; }

 private:
  std::function<void()> tick_;
  int32_t interval_ = 0;
  bool enabled_ = false;
  int starts_ = 0;
  int startsWithoutInterval_ = 0;
};

}  // namespace balvira::test
