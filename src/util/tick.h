#pragma once
// The millisecond clock of every time-out in the I/O classes. Monotonic: changing the
// system's date and time does not move it.

#include <cstdint>

namespace balvira {

// Milliseconds of the monotonic clock, low 32 bits: wraps around every 2^32 ms (~49.7 days).
uint32_t MillisecondTick();

// The same clock in 64 bits, which does not wrap: for deadlines.
uint64_t MillisecondTick64();

// Milliseconds from `anterior` to `posterior`, two MillisecondTick readings, correct across
// one wrap-around (0xFFFFFFF0 then 0x10 gives 32). A clock read backwards gives the
// distance between the readings instead of a huge value.
uint32_t TickElapsed(uint32_t anterior, uint32_t posterior);

// What is left of `timeout` ms after a round that began at the MillisecondTick `start`;
// negative once it is spent.
int RemainingAfter(int timeout, uint32_t start);

// Blocks the calling thread for `ms` milliseconds; nothing for 0 or less.
void DormeMs(int64_t ms);

}  // namespace balvira
