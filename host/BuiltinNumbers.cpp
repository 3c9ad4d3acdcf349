// Built-in functions over numbers: number texts, reading numbers, masks,
// digit texts, Max and Min, the clocks and Sign.
#include <cmath>
#include <ctime>

#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeVariantFoundation.h"
#include "Universal/FormatNumber.h"
#include "host/BuiltinSupport.h"
#include "host/HostBuiltins.h"

namespace {

// Fills the buffer from its end, lowest digit first, so no reversal is needed; 32 binary digits
// are the longest case. Digits(255, 3) writes 7, 7, then 3, giving "377". The do loop runs once
// even for 0, which gives "0".
Text Digits(uint32_t value, unsigned bitsPerDigit) {
  char digits[33];
  char* p = digits + sizeof digits;
  uint32_t mask = (1u << bitsPerDigit) - 1;
  do {
    *--p = "0123456789ABCDEF"[value & mask];
    value >>= bitsPerDigit;
  } while (value);
  return NewText(p, (uint64_t)(digits + sizeof digits - p), kEncodingASCII);
}

// Turns an exception from taking the body into the nil-object exception, so none leaves the
// built-in.
Text Owned(string const& s) {
  try {
    return s.ExtractStringStorage();
  } catch (...) {
    return RaiseForFailedText();
  }
}

template <typename Better>
double Extreme(double a, double b, RuntimeArrayObject* others, Better better) {
  double result = a;
  auto consider = [&](double x) {
    // A NaN result gives way to whatever comes next, while a NaN x compares false and cannot
    // displace a number.
    if (std::isnan(result) || better(x, result)) result = x;
  };
  consider(b);
  // The bound is the last index, inclusive, so a bound of -1 adds no elements. Arrays of other
  // dimensions are ignored.
  if (others && others->buffer && others->dimensions == 1)
    for (int32_t i = 0; i <= others->upperBounds[0]; ++i) consider(static_cast<double const*>(others->buffer)[i]);
  return result;
}

double SecondsSinceStart() {
  // Set on the first call, which the initializer of sClockStarted makes at startup.
  static timespec const start = [] {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
  }();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative and still sums correctly: from 1.9 s to 3.1 s is 2 - 0.8 =
  // 1.2.
  return (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) * 1e-9;
}

// The clock starts with the host.
[[maybe_unused]] double const sClockStarted = SecondsSinceStart();

}  // namespace

Text HostStr(double value) { return Owned(doubleStr(value, -1, 7)); }

double HostVal(Text s) {
  try {
    return DuplicateVal(string(s));
  } catch (...) {
    return 0.0;
  }
}

Text HostFormat(double value, Text mask) {
  if (!mask) return HostStr(value);
  try {
    return Owned(FormatNumber(value, string(mask)));
  } catch (...) {
    return RaiseForFailedText();
  }
}

// The unsigned cast makes the shifts bring in zeros, so -1 ends after eight digits as FFFFFFFF.
Text HostHex(int32_t value) { return Digits((uint32_t)value, 4); }
Text HostOct(int32_t value) { return Digits((uint32_t)value, 3); }
Text HostBin(int32_t value) { return Digits((uint32_t)value, 1); }

double HostMax(double val1, double val2, RuntimeArrayObject* others) {
  return Extreme(val1, val2, others, [](double x, double best) { return x > best; });
}

double HostMin(double val1, double val2, RuntimeArrayObject* others) {
  return Extreme(val1, val2, others, [](double x, double best) { return x < best; });
}

// Going through 64 bits keeps the conversion from double in range; the 32-bit count wraps after
// about 414 days.
int32_t HostTicks() { return (int32_t)(int64_t)(SecondsSinceStart() * 60.0); }
double HostMicroseconds() { return std::floor(SecondsSinceStart() * 1e6); }

// NaN fails both comparisons and gives 0.
double HostSign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }
