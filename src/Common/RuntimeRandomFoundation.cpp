// Park and Miller's minimal standard generator with Schrage's decomposition
// (see header). Built with a 64-bit time_t so the clock seed keeps working
// after 2038 instead of reading the error value -1.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include "Common/RuntimeRandomFoundation.h"

#include <ctime>

#include "Common/RuntimeInt64Foundation.h"

static_assert(sizeof(time_t) == 8, "the clock seed needs a 64-bit time_t");

namespace {

constexpr int32_t kModulus = 2147483647;
constexpr int32_t kQ = 127773;
constexpr int32_t kR = 2836;
// Draws thrown away after a clock seed, so nearby clock readings diverge.
constexpr int kWarmUpDraws = 7;

int32_t lSeed = 0;

// A seed that is a multiple of the modulus maps to itself forever
// (every draw would be 2^31 - 1); move it to a working one.
int32_t WorkingSeed(int32_t seed) {
  return (seed == kModulus || seed == -kModulus) ? 1 : seed;
}

}  // namespace

int32_t rndNum() {
  int32_t hi = lSeed / kQ;
  int32_t lo = lSeed - hi * kQ;
  int32_t next = 16807 * lo - kR * hi;  // |each product| < 2^31
  if (next <= 0) next += kModulus;
  lSeed = next;
  return next & 0x7FFFFFFF;
}

int32_t rndSeedFromClock(int64_t seconds) {
  int32_t seed = (int32_t)(seconds & 0x7FFFFFFF);
  if (seed == 0) seed = 1;
  return WorkingSeed(seed);
}

extern "C" {

double rnd() {
  if (lSeed == 0) {
    lSeed = rndSeedFromClock((int64_t)time(nullptr));
    for (int i = 0; i < kWarmUpDraws; ++i) rndNum();
  }
  return (rndNum() & 0xFFFFF) / 1048576.0;
}

double srnd(double x) {
  int32_t previous = lSeed;
  lSeed = WorkingSeed(RuntimeCvtReal64ToSInt32(x));
  return previous;
}
}
