// YieldPacer: when work that checks in often (loop passes, calls, parser
// actions) hands a yield to the host: about once per millisecond of that
// work, whatever one check-in costs. A check-in only counts a word down;
// when the word runs out, Tick reads the monotonic clock and sets the next
// count from the rate of check-ins it measured (few when they are slow, many
// when they are fast), so the clock is read about every kTickNs and the word
// can just as well be counted down by generated code. Relies on the C
// library's monotonic clock.
#pragma once

#include <cstdint>

// The monotonic clock in nanoseconds.
uint64_t MonotonicNanoseconds();

class YieldPacer {
 public:
  using Clock = uint64_t (*)();

  // The host gets a yield when this much time has passed since the last one.
  static constexpr uint64_t kYieldIntervalNs = 1000000;
  // The clock is read about this often while check-ins come fast...
  static constexpr uint64_t kTickNs = 100000;
  // ...but at least every kMaxCount check-ins: a loop whose passes turn slow
  // after fast ones waits at most this many slow passes for its next tick,
  // unless the work that makes them slow says so itself (NoteLongWork).
  static constexpr int32_t kMaxCount = 4096;

  // Tests pace against a clock of their own.
  explicit YieldPacer(Clock clock = &MonotonicNanoseconds) : mClock(clock) {}

  // Starts anew: the last yield counts as now and the first check-in ticks.
  void Start();
  // One check-in; true when the host is due a yield (then call Yielded once
  // it had it).
  bool CheckIn() { return --mCountdown > 0 ? false : Tick(); }
  // The countdown ran out (it may be below 0): reads the clock and sets the
  // next count; true when the host is due a yield.
  bool Tick();
  // The host had its yield: the time it took does not count as work.
  void Yielded();
  // Long work is under way: the next check-in reads the clock, whatever
  // count the passes before it set.
  void Hurry() {
    if (mCountdown <= 1) return;
    mGiven -= mCountdown - 1;
    mCountdown = 1;
  }

  // The word check-ins count down; generated code decrements it in place and
  // calls the entry that ticks only when it is no longer above 0.
  int32_t* Countdown() { return &mCountdown; }

 private:
  Clock mClock;
  int32_t mCountdown = 1;
  int32_t mGiven = 1;        // the count the last tick set
  uint64_t mTickTime = 0;    // ns, when it set it
  uint64_t mYieldTime = 0;   // ns, when the host last had a yield
};

// Work whose cost grows with its data (a large copy, sort or allocation)
// hurries the pacer of the running script, so that a loop whose passes turn
// slow after fast ones yields after each such pass rather than after the
// count the fast passes set. Below kLongWorkBytes the work is too short to
// matter and nothing happens.
constexpr uint64_t kLongWorkBytes = 64 * 1024;
// The pacer NoteLongWork hurries (nullptr: none).
void SetLongWorkPacer(YieldPacer* pacer);
void NoteLongWorkSlow();
inline void NoteLongWork(uint64_t bytes) {
  if (bytes >= kLongWorkBytes) NoteLongWorkSlow();
}
