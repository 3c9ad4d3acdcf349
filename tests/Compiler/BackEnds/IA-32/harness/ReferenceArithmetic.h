// What generated arithmetic, logic, shifts and comparisons must give, for
// the tests of every code generator: the edge values of each numeric type
// and the expected result bits of an operation over two of them. 32-bit
// division never leaves its result to the processor (by 0: quotient 0,
// remainder the dividend; signed by -1: the negation, remainder 0), right
// shifts are arithmetic for signed and logical for unsigned types, LE of
// floats is "not greater" (true with a NaN).
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>
#include <vector>

#include "Common/RuntimeInt64Foundation.h"
#include "Common/RuntimeMathFoundation.h"
#include "Compiler/InterRep.h"
#include "harness/NumericValues.h"

namespace numeric_values {

inline std::vector<Value> EdgeValues(SimpleDataType t) {
  auto ints = [](std::initializer_list<int64_t> l) {
    std::vector<Value> v;
    for (int64_t x : l) v.push_back(Value{x, 0});
    return v;
  };
  auto floats = [](std::initializer_list<double> l) {
    std::vector<Value> v;
    for (double x : l) v.push_back(Value{0, x});
    return v;
  };
  double inf = std::numeric_limits<double>::infinity();
  double nan = std::numeric_limits<double>::quiet_NaN();
  switch (t) {
    case kSInt8Type: return ints({-128, -7, -1, 0, 1, 2, 3, 7, 127});
    case kUInt8Type: return ints({0, 1, 2, 3, 7, 128, 255});
    case kSInt16Type: return ints({-32768, -7, -1, 0, 1, 2, 3, 300, 32767});
    case kUInt16Type: return ints({0, 1, 2, 7, 32768, 65535});
    case kSInt32Type: return ints({INT32_MIN, -40000, -7, -1, 0, 1, 2, 3, 7, 65536, INT32_MAX});
    case kUInt32Type: return ints({0, 1, 2, 3, 7, 40000, 0x80000000LL, 0xFFFFFFFFLL});
    case kSInt64Type:
      return ints({INT64_MIN, -0x100000000LL, -7, -1, 0, 1, 2, 3, 0xFFFFFFFFLL, 0x123456789LL,
                   INT64_MAX});
    case kUInt64Type:
      return ints({0, 1, 2, 3, 7, 0xFFFFFFFFLL, 0x100000000LL, INT64_MIN, -1});
    case kCurrencyType: return ints({INT64_MIN, -15000, -1, 0, 1, 15000, 20000, INT64_MAX});
    case kSingleType: return floats({0.0, -0.0, 1.5, -2.5, 3.0, 1e30, -1e-30, FLT_MAX, inf, nan});
    default: return floats({0.0, -0.0, 1.5, -2.5, 3.0, 0.1, 1e300, -1e-300, DBL_MAX, -inf, nan});
  }
}

inline bool IsComparison(TacOpcode op) {
  return op == TacOpcode::EQ || op == TacOpcode::NE || op == TacOpcode::LT || op == TacOpcode::LE;
}
inline bool IsUnary(TacOpcode op) { return op == TacOpcode::Neg || op == TacOpcode::BitNot; }
inline bool IsShift(TacOpcode op) {
  return op == TacOpcode::BitShiftLeft || op == TacOpcode::BitShiftRight;
}

// How a 32-bit shift takes its count: modulo 32, or modulo 64 with 32 to
// 63 shifting every bit out. 64-bit shifts take theirs modulo 64.
enum class ShiftCounts { kModulo32, kModulo64 };

// The expected result bits of op over a and b of type t (a comparison's
// 1 or 0).
inline uint64_t Expected(TacOpcode op, SimpleDataType t, Value a, Value b,
                         ShiftCounts counts = ShiftCounts::kModulo32) {
  using Op = TacOpcode;
  if (IsFloatType(t)) {
    double x = FloatOf(t, a.d), y = FloatOf(t, b.d);
    switch (op) {
      case Op::Add: return Bits(t, Value{0, FloatOf(t, x + y)});
      case Op::Sub: return Bits(t, Value{0, FloatOf(t, x - y)});
      case Op::Mul: return Bits(t, Value{0, FloatOf(t, x * y)});
      case Op::Div: return Bits(t, Value{0, FloatOf(t, x / y)});
      case Op::Pow: return Bits(t, Value{0, FloatOf(t, RuntimePow(x, y))});
      case Op::Neg: return Bits(t, Value{0, -x});
      case Op::EQ: return x == y;
      case Op::NE: return !(x == y);
      case Op::LT: return x < y;
      default: return !(x > y);
    }
  }
  bool s = IsSigned(t);
  bool wide = Size(t) == 8;
  int64_t x = Extend(t, a.i), y = Extend(t, b.i);
  uint64_t ux = uint64_t(x), uy = uint64_t(y);
  unsigned n = unsigned(b.i) & (wide || counts == ShiftCounts::kModulo64 ? 63 : 31);
  int64_t r = 0;
  if (t == kCurrencyType && op == Op::Mul) return uint64_t(RuntimeMulCurrency(x, y));
  if (t == kCurrencyType && op == Op::Div) return uint64_t(RuntimeDivCurrency(x, y));
  switch (op) {
    case Op::Add: r = int64_t(ux + uy); break;
    case Op::Sub: r = int64_t(ux - uy); break;
    case Op::Mul: r = int64_t(ux * uy); break;
    case Op::Div:
      if (y == 0) r = 0;
      else if (s && y == -1) r = int64_t(0 - ux);
      else r = s ? x / y : int64_t(ux / uy);
      break;
    case Op::Mod:
      if (y == 0) r = x;
      else if (s && y == -1) r = 0;
      else r = s ? x % y : int64_t(ux % uy);
      break;
    case Op::BitAnd: r = x & y; break;
    case Op::BitOr: r = x | y; break;
    case Op::BitXor: r = x ^ y; break;
    case Op::Neg: r = int64_t(0 - ux); break;
    case Op::BitNot: r = ~x; break;
    case Op::BitShiftLeft:
      if (wide) r = int64_t(ux << n);
      else r = n < 32 ? int64_t(uint32_t(x) << n) : 0;
      break;
    case Op::BitShiftRight:
      if (wide) r = s ? x >> n : int64_t(ux >> n);
      else if (s) r = int32_t(x) >> (n < 32 ? n : 31);
      else r = n < 32 ? int64_t(uint32_t(x) >> n) : 0;
      break;
    case Op::EQ: return x == y;
    case Op::NE: return x != y;
    case Op::LT: return s ? x < y : ux < uy;
    default: return s ? x <= y : ux <= uy;
  }
  return Bits(t, Value{r, 0});
}

}  // namespace numeric_values
