/*
 * Keeps when the next transfer may start and the pause that led there; Schedule sets both, DelayAt
 * reads them.
 */
#include "io/throttle.h"

#include <algorithm>

namespace balvira {

uint32_t TBandwidthThrottle::DelayAt(uint32_t now) const {
  // Signed difference survives wrap: next_ 5, now 4294967290 gives 11.
  const auto ahead = static_cast<int32_t>(next_ - now);
  if (ahead <= 0) return 0;
  return std::min(static_cast<uint32_t>(ahead), pause_);
}

void TBandwidthThrottle::Schedule(uint32_t now, int64_t length, int32_t maxPerSecond) {
  if (maxPerSecond <= 0 || length <= 0) {
    pause_ = 0;
    next_ = now;
    return;
  }
  const int64_t pause = length * 1000 / maxPerSecond;
  pause_ = static_cast<uint32_t>(std::min<int64_t>(pause, INT32_MAX));
  next_ = now + pause_;
}

}  // namespace balvira
