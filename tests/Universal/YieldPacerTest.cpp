// YieldPacer against a clock the test moves: fast check-ins give the host a
// yield about once per millisecond and read the clock rarely, slow ones give
// it one each, the host's own time does not count, and check-ins that turn
// slow after fast ones are noticed within the largest count.
#include <gtest/gtest.h>

#include <cstdint>

#include "Universal/YieldPacer.h"

namespace {

uint64_t sNow = 0;
uint64_t sReads = 0;
uint64_t FakeClock() {
  ++sReads;
  return sNow;
}

class Pacer : public ::testing::Test {
 protected:
  Pacer() : pacer(&FakeClock) {
    sNow = 1000000000;
    sReads = 0;
    pacer.Start();
  }

  // n check-ins of ns nanoseconds each; how many found the host due (and
  // gave it its yield at once).
  int Work(long n, uint64_t ns) {
    int due = 0;
    int32_t largest = 0;
    for (long i = 0; i < n; ++i) {
      sNow += ns;
      if (pacer.CheckIn()) {
        ++due;
        pacer.Yielded();
      }
      if (*pacer.Countdown() > largest) largest = *pacer.Countdown();
    }
    EXPECT_LE(largest, YieldPacer::kMaxCount);
    return due;
  }

  YieldPacer pacer;
};

TEST_F(Pacer, FastCheckInsYieldAboutOncePerMillisecondAndReadTheClockRarely) {
  // 10,000,000 passes of 4 ns: 40 ms of work.
  int due = Work(10000000, 4);
  EXPECT_GE(due, 38);
  EXPECT_LE(due, 40);
  EXPECT_LE(sReads, 10000000u / (YieldPacer::kMaxCount / 2));
}

TEST_F(Pacer, SlowCheckInsYieldEachTime) {
  EXPECT_EQ(Work(10, 2000000), 10);
  // Slower than a tick but faster than a yield: every second one.
  EXPECT_EQ(Work(10, 600000), 5);
}

TEST_F(Pacer, TheHostsOwnTimeIsNotWork) {
  EXPECT_EQ(Work(1, 2000000), 1);
  sNow += 50000000;  // the host kept it 50 ms
  pacer.Yielded();
  // Then 0.9 ms of work: not yet due.
  EXPECT_EQ(Work(900, 1000), 0);
  EXPECT_EQ(Work(200, 1000), 1);
}

TEST_F(Pacer, PassesThatTurnSlowAreNoticedWithinTheLargestCount) {
  Work(1000000, 4);
  long slow = 0;
  while (Work(1, 2000000) == 0) ASSERT_LE(++slow, YieldPacer::kMaxCount);
  // From then on every slow pass yields.
  EXPECT_EQ(Work(20, 2000000), 20);
}

// Generated code counts the word down itself and ticks only when it ran out.
TEST_F(Pacer, AWordCountedDownOutsideKeepsThePace) {
  int due = 0;
  for (long pass = 0; pass < 10000000; ++pass) {
    sNow += 4;
    if (--*pacer.Countdown() > 0) continue;
    if (pacer.Tick()) {
      ++due;
      pacer.Yielded();
    }
  }
  EXPECT_GE(due, 38);
  EXPECT_LE(due, 40);
}

}  // namespace
