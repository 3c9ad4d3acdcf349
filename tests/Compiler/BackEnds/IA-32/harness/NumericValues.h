// Values of the numeric types for tests that run generated code over them
// and compare its results with C++: their width, signedness and the bits
// they occupy in memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Compiler/datatypes.h"

namespace numeric_values {

// One operand value: integers (and Currency) in i, floats in d.
struct Value {
  int64_t i;
  double d;
};

inline bool IsFloatType(SimpleDataType t) { return t == kSingleType || t == kDoubleType; }
inline unsigned Size(SimpleDataType t) { return IRDataType(t).StorageSize(); }
inline bool IsSigned(SimpleDataType t) { return IRDataType(t).Signed(); }

// An integer value of type t extended to 64 bits by the type's signedness.
inline int64_t Extend(SimpleDataType t, int64_t v) {
  unsigned bits = 8 * Size(t);
  if (bits == 64) return v;
  uint64_t mask = (uint64_t(1) << bits) - 1;
  uint64_t u = uint64_t(v) & mask;
  if (IsSigned(t) && (u >> (bits - 1))) u |= ~mask;
  return int64_t(u);
}

// The value as a variable of the float type t holds it.
inline double FloatOf(SimpleDataType t, double d) {
  return t == kSingleType ? double(float(d)) : d;
}

// The bits an integer (or Currency) / a float of type t occupies in memory.
inline uint64_t IntBits(SimpleDataType t, int64_t v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, Size(t));
  return bits;
}
inline uint64_t FloatBits(SimpleDataType t, double d) {
  uint64_t bits = 0;
  if (t == kSingleType) {
    float f = float(d);
    std::memcpy(&bits, &f, 4);
  } else {
    std::memcpy(&bits, &d, 8);
  }
  return bits;
}
inline uint64_t Bits(SimpleDataType t, Value v) {
  return IsFloatType(t) ? FloatBits(t, v.d) : IntBits(t, v.i);
}

// Whether a and b are both NaN bits of the float type t: any NaN stands for
// any other.
inline bool BothNaN(SimpleDataType t, uint64_t a, uint64_t b) {
  if (!IsFloatType(t)) return false;
  if (t == kSingleType) {
    float x, y;
    uint32_t a32 = uint32_t(a), b32 = uint32_t(b);
    std::memcpy(&x, &a32, 4);
    std::memcpy(&y, &b32, 4);
    return std::isnan(x) && std::isnan(y);
  }
  double x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return std::isnan(x) && std::isnan(y);
}

}  // namespace numeric_values
