/*
 * Checks that TickElapsed gives the distance between two 32-bit readings, even across the
 * wraparound, and that the 32- and 64-bit millisecond ticks follow the steady clock.
 */
#include "util/tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace balvira {
namespace {

TEST(TickElapsed, CorretoAtravesDaVolta) {
  struct Caso {
    uint32_t anterior, posterior, esperado;
  };
  const Caso casos[] = {
      {5, 5, 0},
      {100, 250, 150},
      {0xFFFFFFF0u, 0x10u, 32},
      {0xFFFFFFFFu, 0, 1},
      {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {250, 100, 150},  // a clock read backwards gives the distance, not ~2^32
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.anterior) + " -> " + std::to_string(c.posterior));
    EXPECT_EQ(TickElapsed(c.anterior, c.posterior), c.esperado);
  }
}

TEST(MillisecondTick, ContaMilissegundosDoRelogioMonotonico) {
  using Relogio = std::chrono::steady_clock;
  const auto inicio = Relogio::now();
  const uint64_t tick64 = MillisecondTick64();
  const uint32_t tick32 = MillisecondTick();
  // The loop sleeps until the steady clock has moved at least 60 ms, so both tick widths must show
  // at least that.
  while (Relogio::now() - inicio < std::chrono::milliseconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const uint32_t depois32 = MillisecondTick();
  const uint64_t depois64 = MillisecondTick64();
  const auto decorrido = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();

  EXPECT_GE(depois64 - tick64, 60u);
  // The upper bound allows 2 ms of rounding between the tick and the steady clock read after it.
  EXPECT_LE(depois64 - tick64, static_cast<uint64_t>(decorrido) + 2);
  // Read right after each other, the two widths show the same clock.
  EXPECT_LE(TickElapsed(static_cast<uint32_t>(tick64), tick32), 1000u);
  EXPECT_GE(TickElapsed(tick32, depois32), 60u);
  // The 32-bit span was read inside the 64-bit one, so it cannot be longer.
  EXPECT_LE(TickElapsed(tick32, depois32), depois64 - tick64);
}

}  // namespace
}  // namespace balvira
