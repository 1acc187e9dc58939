#pragma once
// The interval timer behind the scale component's monitoring. The core only declares it: the
// window implements it with a timer of its toolkit on the user-interface thread, while tests
// and command-line tools fire it by hand. Ticks must arrive on the thread that uses the
// component, never while another call of that component is running.

#include <cstdint>
#include <functional>

namespace balvira {

class IMonitorTimer {
 public:
  virtual ~IMonitorTimer() = default;

  // What one tick runs. It may raise: the implementation then shows the error the way the
  // program shows errors of its event handlers, and does not restart the timer on its own.
  virtual void SetOnTimer(std::function<void()> tick) = 0;

  // The period in milliseconds. Interval() gives back the value as the timer holds it, which
  // is what the component keeps as its own interval.
  virtual void SetInterval(int32_t ms) = 0;
  virtual int32_t Interval() const = 0;

  // Start (or restart) ticking every Interval() ms. The component calls it only with an
  // interval greater than 0: a timer of 0 ms would spin.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Enabled() const = 0;
};

}  // namespace balvira
