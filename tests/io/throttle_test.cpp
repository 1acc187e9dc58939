#include "io/throttle.h"

#include <gtest/gtest.h>

namespace balvira {
namespace {

TEST(LimiteDeBanda, WaitsTheRestOfThePauseAcrossTheWrap) {
  struct Caso {
    uint32_t scheduledAt;
    int64_t length;
    int32_t max;
    uint32_t now;
    uint32_t delay;
  };
  const Caso casos[] = {
      {1000, 100, 1000, 1000, 100},              // 100 bytes at 1000/s: 100 ms
      {1000, 100, 1000, 1060, 40},
      {1000, 100, 1000, 1100, 0},
      {1000, 100, 1000, 5000, 0},
      {0xFFFFFF00u, 100, 1000, 0xFFFFFF10u, 84},  // before the wrap
      {0xFFFFFFF0u, 100, 1000, 0xFFFFFFF8u, 92},  // next lies after the wrap, now before it
      {0xFFFFFFF0u, 100, 1000, 0x00000020u, 52},  // both after the wrap
      {0xFFFFFFF0u, 100, 1000, 0x00000060u, 0},
      // A transfer weeks later, when next-now looks like a huge pause: no wait beyond the
      // pause that was scheduled.
      {1000, 100, 1000, 1000 + 0x80000010u, 0},
      {1000, 100, 1000, 1000 - 0x7FFFFF00u, 100},
      {0, 3, 7, 0, 428},  // truncated, computed without overflow
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.scheduledAt << " " << c.now);
    TBandwidthThrottle t;
    t.Schedule(c.scheduledAt, c.length, c.max);
    EXPECT_EQ(t.DelayAt(c.now), c.delay);
  }
}

TEST(LimiteDeBanda, LongTransfersDoNotOverflow) {
  TBandwidthThrottle t;
  t.Schedule(0, 3'000'000'000LL, 1);  // 3e12 ms: capped, never negative
  EXPECT_EQ(t.DelayAt(0), static_cast<uint32_t>(INT32_MAX));
  t.Schedule(0, 2'000'000, 1000);  // length x 1000 beyond 32 bits
  EXPECT_EQ(t.DelayAt(0), 2'000'000u);
}

}  // namespace
}  // namespace balvira
