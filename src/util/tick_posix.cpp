#include <time.h>

#include "util/tick.h"

#include <algorithm>
#include <cstdint>

namespace balvira {

uint64_t MillisecondTick64() {
  timespec agora{};
  ::clock_gettime(CLOCK_MONOTONIC, &agora);
  return static_cast<uint64_t>(agora.tv_sec) * 1000u + static_cast<uint64_t>(agora.tv_nsec) / 1000000u;
}

uint32_t MillisecondTick() { return static_cast<uint32_t>(MillisecondTick64()); }

uint32_t TickElapsed(uint32_t anterior, uint32_t posterior) {
  if (anterior == posterior) return 0;
  if (anterior > posterior) {
    // Shifting both by half the range brings a reading taken after a wrap-around back
    // behind its successor.
    anterior += 0x80000000u;
    posterior += 0x80000000u;
  }
  return anterior > posterior ? anterior - posterior : posterior - anterior;
}

int RemainingAfter(int timeout, uint32_t start) {
  const int64_t left = static_cast<int64_t>(timeout) - TickElapsed(start, MillisecondTick());
  return static_cast<int>(std::max<int64_t>(left, INT32_MIN));
}

}  // namespace balvira
