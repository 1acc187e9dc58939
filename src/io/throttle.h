#pragma once
// A bandwidth limit for the I/O classes: after a transfer of N bytes at most M bytes per
// second, the next transfer waits until N/M seconds have passed. The times are readings of the
// wrapping 32-bit MillisecondTick, so every comparison is wrap-safe.

#include <cstdint>

namespace balvira {

class TBandwidthThrottle {
 public:
  // Milliseconds the transfer starting at `now` still has to wait; 0 when it may go. Never
  // more than the pause the previous transfer scheduled, so a clock that wrapped or a
  // transfer that comes weeks later never waits for days.
  uint32_t DelayAt(uint32_t now) const;

  // Schedules the next transfer after `length` bytes at `maxPerSecond` (above 0), from `now`.
  void Schedule(uint32_t now, int64_t length, int32_t maxPerSecond);

  uint32_t Next() const { return next_; }

 private:
  uint32_t next_ = 0;
  uint32_t pause_ = 0;
};

}  // namespace balvira
