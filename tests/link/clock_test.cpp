#include <gtest/gtest.h>

#include "link/clock.h"

namespace vesk {
namespace {

struct Moved : Clock {
  int64_t ms = 5000;
  int64_t nowMs() override { return ms; }
};

// A time to wait for passes when the clock reaches it, never before, and never holds anything
// up on a clock that stands before the moment it was set (a clock set back, or set again on
// another clock).
TEST(NotBefore, PassesWhenTheClockReachesIt) {
  Moved clock;
  NotBefore next;
  EXPECT_TRUE(next.passed());  // none set
  next.set(clock, 40);
  EXPECT_FALSE(next.passed());
  EXPECT_EQ(next.remainingMs(), 40);
  clock.ms += 39;
  EXPECT_FALSE(next.passed());
  EXPECT_EQ(next.remainingMs(), 1);
  clock.ms += 1;
  EXPECT_TRUE(next.passed());
  EXPECT_EQ(next.remainingMs(), 0);

  next.set(clock, 40);
  next.clear();
  EXPECT_TRUE(next.passed());

  // The clock set back before the moment it was set: passed.
  next.set(clock, 40);
  clock.ms = 100;
  EXPECT_TRUE(next.passed());
  EXPECT_EQ(next.remainingMs(), 0);

  // It runs on the clock it was set on, whatever another clock says.
  Moved other;
  other.ms = 100;
  next.set(other, 40);
  clock.ms = 1000000;
  EXPECT_FALSE(next.passed());
  EXPECT_EQ(next.remainingMs(), 40);
  other.ms += 40;
  EXPECT_TRUE(next.passed());
}

}  // namespace
}  // namespace vesk
