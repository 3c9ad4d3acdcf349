// 64-bit integer and Currency arithmetic and conversions (see header).
// Everything wrapping is computed in unsigned arithmetic so that C++ sees no
// signed overflow; float-to-integer conversions test the range first, since
// the processor's indefinite results are what scripts have always seen.
#include "Common/RuntimeInt64Foundation.h"

#include <cmath>

namespace {

// Does the 64-bit and Currency operations through a few shared helpers, with the exported
// functions as thin wrappers around them. Signed division and remainder go through DivS64 and
// ModS64, which take out the divisors 0 and -1 first. Floating-point input goes through the Trunc
// helpers, and ToCurrency scales and rounds before using the same path. No function keeps state.
constexpr int64_t kCurrencyScale = 10000;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo31 = 2147483648.0;

inline int64_t Wrap(uint64_t v) { return (int64_t)v; }

int64_t DivS64(int64_t a, int64_t b) {
  if (b == 0) return 0;  // as the inline 32-bit division does
  // The minimum divided by -1 does not fit in 64 bits and would trap on x86, so negate with
  // wrapping instead.
  if (b == -1) return Wrap(0 - (uint64_t)a);
  return a / b;
}

int64_t ModS64(int64_t a, int64_t b) {
  if (b == 0) return a;
  // The remainder is 0 anyway, but the minimum % -1 is undefined in C++.
  if (b == -1) return 0;
  return a % b;
}

int64_t TruncToSInt64(double v) {
  // NaN fails both comparisons and so takes this branch; -2^63 itself is exact and passes.
  if (!(v >= -kTwo63 && v < kTwo63)) return INT64_MIN;
  return (int64_t)v;
}

int32_t TruncToSInt32(double v) {
  // The lower bound is one below the minimum because truncation comes after: -2147483648.5 still
  // gives -2147483648.
  if (!(v > -kTwo31 - 1.0 && v < kTwo31)) return INT32_MIN;
  return (int32_t)v;
}

uint64_t TruncToUInt64(double v) {
  // The upper half is moved down by 2^63 to fit the signed conversion, then the top bit puts it
  // back.
  if (v >= kTwo63) return (uint64_t)TruncToSInt64(v - kTwo63) | (1ull << 63);
  return (uint64_t)TruncToSInt64(v);
}

// 0.03125 becomes 312.5 and rounds to 313, that is 0.0313.
int64_t ToCurrency(double v) { return TruncToSInt64(std::round(v * 10000.0)); }

}  // namespace

extern "C" {

int64_t RuntimeMulSInt64(int64_t a, int64_t b) { return Wrap((uint64_t)a * (uint64_t)b); }
uint64_t RuntimeMulUInt64(uint64_t a, uint64_t b) { return a * b; }
int64_t RuntimeDivSInt64(int64_t a, int64_t b) { return DivS64(a, b); }
uint64_t RuntimeDivUInt64(uint64_t a, uint64_t b) { return b ? a / b : 0; }
int64_t RuntimeModSInt64(int64_t a, int64_t b) { return ModS64(a, b); }
uint64_t RuntimeModUInt64(uint64_t a, uint64_t b) { return b ? a % b : a; }

// The mask keeps the count below 64, as C++ requires: 64 shifts by 0, -1 by 63.
int64_t RuntimeShiftLeftInt64(int64_t a, int64_t n) {
  return Wrap((uint64_t)a << ((uint32_t)n & 63));
}
int64_t RuntimeShiftRightInt64(int64_t a, int64_t n) { return a >> ((uint32_t)n & 63); }
uint64_t RuntimeShiftRightUInt64(uint64_t a, int64_t n) { return a >> ((uint32_t)n & 63); }

// The product carries the scale twice, so one is divided out: 1.5 x 2.25 is 15000 x 22500 / 10000
// = 33750, or 3.375.
int64_t RuntimeMulCurrency(int64_t a, int64_t b) {
  return DivS64(Wrap((uint64_t)a * (uint64_t)b), kCurrencyScale);
}
// Scaling the dividend first keeps four decimals: 1 / 3 is 100000000 / 30000 = 3333.
int64_t RuntimeDivCurrency(int64_t a, int64_t b) {
  return DivS64(Wrap((uint64_t)a * (uint64_t)kCurrencyScale), b);
}

double RuntimeCvtSInt32ToReal64(int32_t v) { return v; }
double RuntimeCvtUInt32ToReal64(uint32_t v) { return v; }
double RuntimeCvtSInt64ToReal64(int64_t v) { return (double)v; }
double RuntimeCvtUInt64ToReal64(uint64_t v) { return (double)v; }

int64_t RuntimeCvtSInt32ToCurrency(int32_t v) { return (int64_t)v * kCurrencyScale; }
int64_t RuntimeCvtUInt32ToCurrency(uint32_t v) { return (int64_t)v * kCurrencyScale; }
int64_t RuntimeCvtSInt64ToCurrency(int64_t v) {
  return Wrap((uint64_t)v * (uint64_t)kCurrencyScale);
}
int64_t RuntimeCvtUInt64ToCurrency(uint64_t v) { return Wrap(v * (uint64_t)kCurrencyScale); }

int32_t RuntimeCvtReal32ToSInt32(float v) { return TruncToSInt32(v); }
// Going through Int64 keeps values from 2^31 up to 2^32 - 1 intact; -1.0 gives 4294967295.
uint32_t RuntimeCvtReal32ToUInt32(float v) { return (uint32_t)TruncToSInt64(v); }
int64_t RuntimeCvtReal32ToSInt64(float v) { return TruncToSInt64(v); }
uint64_t RuntimeCvtReal32ToUInt64(float v) { return TruncToUInt64(v); }
int32_t RuntimeCvtReal64ToSInt32(double v) { return TruncToSInt32(v); }
uint32_t RuntimeCvtReal64ToUInt32(double v) { return (uint32_t)TruncToSInt64(v); }
int64_t RuntimeCvtReal64ToSInt64(double v) { return TruncToSInt64(v); }
uint64_t RuntimeCvtReal64ToUInt64(double v) { return TruncToUInt64(v); }
int64_t RuntimeCvtReal32ToCurrency(float v) { return ToCurrency(v); }
int64_t RuntimeCvtReal64ToCurrency(double v) { return ToCurrency(v); }

// The cast keeps the low word: a Currency of 3000000000 comes out as -1294967296.
int32_t RuntimeCvtCurrencyToSInt32(int64_t c) { return (int32_t)(c / kCurrencyScale); }
uint32_t RuntimeCvtCurrencyToUInt32(int64_t c) { return (uint32_t)(c / kCurrencyScale); }
int64_t RuntimeCvtCurrencyToSInt64(int64_t c) { return c / kCurrencyScale; }
uint64_t RuntimeCvtCurrencyToUInt64(int64_t c) { return (uint64_t)(c / kCurrencyScale); }
double RuntimeCvtCurrencyToReal64(int64_t c) { return (double)c / 10000.0; }
}
