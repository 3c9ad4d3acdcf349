// 64-bit bitwise operations and floating-point functions (see header).
#include "Common/RuntimeMathFoundation.h"

#include <cmath>

// Supplies the 64-bit bitwise operations and floating-point functions as stateless one-step calls,
// most handed straight to the C library, with NaN() as the shared result for arc sine and arc
// cosine arguments outside their domain.
double NaN() { return std::nan(""); }

extern "C" {

uint64_t BitwiseAnd(uint64_t a, uint64_t b) { return a & b; }
uint64_t BitwiseOr(uint64_t a, uint64_t b) { return a | b; }
uint64_t BitwiseXor(uint64_t a, uint64_t b) { return a ^ b; }

// A NaN argument fails both comparisons, so it also gets NaN() without reaching the library.
double RuntimeACos(double x) { return (x >= -1.0 && x <= 1.0) ? std::acos(x) : NaN(); }
double RuntimeASin(double x) { return (x >= -1.0 && x <= 1.0) ? std::asin(x) : NaN(); }
double RuntimeATan(double x) { return std::atan(x); }
double RuntimeATan2(double y, double x) { return std::atan2(y, x); }
double RuntimeCos(double x) { return std::cos(x); }
double RuntimeSin(double x) { return std::sin(x); }
double RuntimeTan(double x) { return std::tan(x); }
double RuntimeExp(double x) { return std::exp(x); }
double RuntimeLog(double x) { return std::log(x); }
double RuntimeSqrt(double x) { return std::sqrt(x); }
double RuntimeCeil(double x) { return std::ceil(x); }
double RuntimeFloor(double x) { return std::floor(x); }
double RuntimeRound(double x) { return std::round(x); }
double RuntimeAbs(double x) { return x < 0.0 ? -x : x; }
double RuntimePow(double base, double exponent) { return std::pow(base, exponent); }

// NaN fails both comparisons and falls through to 0, as does -0.0, so the result cannot tell them
// from zero.
int32_t RuntimeSign(double x) {
  if (x < 0.0) return -1;
  if (x > 0.0) return 1;
  return 0;
}
}
