// YieldPacer: the count of check-ins between two clock reads.
#include "Universal/YieldPacer.h"

#include <time.h>

uint64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void YieldPacer::Start() {
  mCountdown = mGiven = 1;
  mTickTime = mYieldTime = mClock();
}

bool YieldPacer::Tick() {
  uint64_t now = mClock();
  int64_t done = int64_t(mGiven) - mCountdown;
  uint64_t checks = done > 0 ? uint64_t(done) : 1;
  uint64_t elapsed = now - mTickTime;
  // As many check-ins as fill kTickNs at the rate just seen, growing at most
  // twofold a tick so that one fast stretch does not set a count that slow
  // passes would take long to work off.
  uint64_t next = 2 * checks;
  if (elapsed) {
    uint64_t work = checks * kTickNs;
    // A 32-bit division where both fit: no 64-bit division routine per tick.
    bool narrow = (work >> 32) == 0 && (elapsed >> 32) == 0;
    next = narrow ? uint32_t(work) / uint32_t(elapsed) : work / elapsed;
  }
  if (next > 2 * checks) next = 2 * checks;
  if (next > uint64_t(kMaxCount)) next = uint64_t(kMaxCount);
  if (next < 1) next = 1;
  mCountdown = mGiven = int32_t(next);
  mTickTime = now;
  return now - mYieldTime >= kYieldIntervalNs;
}

void YieldPacer::Yielded() { mTickTime = mYieldTime = mClock(); }

namespace {
YieldPacer* sLongWorkPacer = nullptr;
}

void SetLongWorkPacer(YieldPacer* pacer) { sLongWorkPacer = pacer; }

void NoteLongWorkSlow() {
  if (sLongWorkPacer) sLongWorkPacer->Hurry();
}
