#include "util/tick.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace balvira {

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

void DormeMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace balvira
