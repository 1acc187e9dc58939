/*
 * Reads CLOCK_MONOTONIC and turns seconds plus nanoseconds into whole milliseconds, dropping the
 * sub-millisecond rest.
 */
#include <time.h>

#include "util/tick.h"

#include <cstdint>

namespace balvira {

uint64_t MillisecondTick64() {
  timespec agora{};
  ::clock_gettime(CLOCK_MONOTONIC, &agora);
  return static_cast<uint64_t>(agora.tv_sec) * 1000u + static_cast<uint64_t>(agora.tv_nsec) / 1000000u;
}

}  // namespace balvira
