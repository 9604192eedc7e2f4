#include <gtest/gtest.h>

#include "link/clock.h"

namespace vesk {
namespace {

struct Moved : Clock {
  int64_t ms = 5000;
  int64_t nowMs() override { return ms; }
};

// A time to wait for passes when the clock reaches it, never before, and never holds anything
// up on a clock other than the one it was set on.
TEST(NotBefore, PassesWhenTheClockReachesIt) {
  Moved clock;
  SetClock(&clock);
  NotBefore next;
  EXPECT_TRUE(next.passed());  // none set
  next.set(40);
  EXPECT_FALSE(next.passed());
  EXPECT_EQ(next.remainingMs(), 40);
  clock.ms += 39;
  EXPECT_FALSE(next.passed());
  EXPECT_EQ(next.remainingMs(), 1);
  clock.ms += 1;
  EXPECT_TRUE(next.passed());
  EXPECT_EQ(next.remainingMs(), 0);

  next.set(40);
  next.clear();
  EXPECT_TRUE(next.passed());

  // Another clock, standing before the moment it was set: passed.
  next.set(40);
  Moved earlier;
  earlier.ms = 100;
  SetClock(&earlier);
  EXPECT_TRUE(next.passed());
  EXPECT_EQ(next.remainingMs(), 0);
  SetClock(nullptr);
}

}  // namespace
}  // namespace vesk
