// 64-bit and Currency entries, called both through a cdecl pointer of the
// type generated code assumes and through raw pushed words.
#include "Common/RuntimeInt64Foundation.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CdeclCall.h"

using namespace cdecl_call;

namespace {

// Checks the 64-bit integer, shift, Currency and conversion entries at their edges: wraparound,
// zero divisors, oversized shift counts, truncation and out-of-range input. Tables of cases drive
// the tests; the binary entries are called twice per row, once through a typed cdecl pointer and
// once by pushing words and reading EDX:EAX, so both views of the calling convention must agree.
// Currency values are integers counting ten-thousandths, and conversions to and from them are
// checked in that unit. The tests share constants and tables but no changing state.
#define CDECL __attribute__((cdecl))

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
// Exactly 2^63, the first Double above the signed range; kMax64 itself has no exact Double and
// rounds to this value.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Currency literal: value x 10000.
constexpr int64_t Cur(double v) { return (int64_t)(v * 10000.0 + (v < 0 ? -0.5 : 0.5)); }

using S64Binop = int64_t(CDECL*)(int64_t, int64_t);
using U64Binop = uint64_t(CDECL*)(uint64_t, uint64_t);

// The typed fn member makes the table fail to compile if an entry's signature stops matching; a
// void pointer would hide that.
struct S64Case {
  char const* name;
  S64Binop fn;
  int64_t a, b, expected;
};

// Division by zero yields 0 and modulo by zero yields the dividend, so a = q * b + r still holds.
// The minimum divided by -1 wraps to itself, where a plain x86 idiv would fault. Shift counts use
// their low six bits: 65 acts as 1, and 0x700000004 as 4. Currency products are divided by 10000
// and cut toward zero: -3 * 5000 = -15000 gives -1. Quotients scale the dividend first: 100000 *
// 10000 / 40000 = 25000, which is 2.5.
S64Case const kSigned[] = {
    {"mul small", RuntimeMulSInt64, -7, 6, -42},
    {"mul wraps", RuntimeMulSInt64, kMax64, 2, -2},
    {"mul min by -1 wraps", RuntimeMulSInt64, kMin64, -1, kMin64},
    {"mul crosses words", RuntimeMulSInt64, 0x100000000LL, 0x100000000LL - 1,
     (int64_t)0xFFFFFFFF00000000ull},
    {"div truncates", RuntimeDivSInt64, -7, 2, -3},
    {"div large", RuntimeDivSInt64, kMax64, 3, 3074457345618258602LL},
    {"div by zero is 0", RuntimeDivSInt64, 123456789012LL, 0, 0},
    {"div min by -1 wraps", RuntimeDivSInt64, kMin64, -1, kMin64},
    {"div by -1", RuntimeDivSInt64, kMax64, -1, -kMax64},
    {"mod sign of dividend", RuntimeModSInt64, -7, 2, -1},
    {"mod positive", RuntimeModSInt64, 7, -2, 1},
    {"mod by zero is dividend", RuntimeModSInt64, -55, 0, -55},
    {"mod min by -1", RuntimeModSInt64, kMin64, -1, 0},
    {"shl by 64 is by 0", RuntimeShiftLeftInt64, 1, 64, 1},
    {"shl to top bit", RuntimeShiftLeftInt64, 1, 63, kMin64},
    {"shl by 65 is by 1", RuntimeShiftLeftInt64, 3, 65, 6},
    {"shl crosses words", RuntimeShiftLeftInt64, 0x80000000LL, 1, 0x100000000LL},
    {"shl uses low word of count", RuntimeShiftLeftInt64, 1, 0x700000004LL, 16},
    {"shr arithmetic", RuntimeShiftRightInt64, -8, 1, -4},
    {"shr -1 stays", RuntimeShiftRightInt64, -1, 63, -1},
    {"shr min by 63", RuntimeShiftRightInt64, kMin64, 63, -1},
    {"shr by 64 is by 0", RuntimeShiftRightInt64, kMin64, 64, kMin64},
    {"shr crosses words", RuntimeShiftRightInt64, 0x100000000LL, 1, 0x80000000LL},
    {"currency mul", RuntimeMulCurrency, Cur(1.5), Cur(1.5), Cur(2.25)},
    {"currency mul cuts fifth decimal", RuntimeMulCurrency, Cur(0.0001), Cur(0.5), 0},
    {"currency mul negative truncates", RuntimeMulCurrency, Cur(-0.0003), Cur(0.5), Cur(-0.0001)},
    {"currency mul by zero", RuntimeMulCurrency, Cur(-12.5), 0, 0},
    {"currency div", RuntimeDivCurrency, Cur(10), Cur(4), Cur(2.5)},
    {"currency div negative", RuntimeDivCurrency, Cur(-1), Cur(3), Cur(-0.3333)},
    {"currency div by zero is 0", RuntimeDivCurrency, Cur(10), 0, 0},
    {"currency div by -0.0001", RuntimeDivCurrency, Cur(1), -1, Cur(-10000)},
};

TEST(RuntimeInt64, SignedBinaryEntries) {
  for (auto const& c : kSigned) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fn(c.a, c.b), c.expected);
    // The same entry again through pushed words; the cast makes both sides of the comparison
    // signed.
    EXPECT_EQ((int64_t)Pair((void const*)c.fn, c.a, c.b), c.expected);
  }
}

struct U64Case {
  char const* name;
  U64Binop fn;
  uint64_t a, b, expected;
};

// The operands with the top bit set tell unsigned from signed division: 2^63 / (2^64 - 1) is 0,
// while a signed reading would compute the minimum divided by -1. Multiplication needs no such
// distinction, since the low 64 bits of the product are the same either way.
U64Case const kUnsigned[] = {
    {"mul wraps", RuntimeMulUInt64, kMaxU64, kMaxU64, 1},
    {"mul is the signed one", RuntimeMulUInt64, 0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFE00000001ull},
    {"div max", RuntimeDivUInt64, kMaxU64, 2, 0x7FFFFFFFFFFFFFFFull},
    {"div unsigned not signed", RuntimeDivUInt64, 0x8000000000000000ull, kMaxU64, 0},
    {"div by zero is 0", RuntimeDivUInt64, 99, 0, 0},
    {"mod", RuntimeModUInt64, kMaxU64, 10, 5},
    {"mod by zero is dividend", RuntimeModUInt64, kMaxU64, 0, kMaxU64},
};

TEST(RuntimeInt64, UnsignedBinaryEntries) {
  for (auto const& c : kUnsigned) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fn(c.a, c.b), c.expected);
    EXPECT_EQ(Pair((void const*)c.fn, c.a, c.b), c.expected);
  }
}

// The value is unsigned but the count is signed, so this entry does not fit U64Binop and gets its
// own pointer type.
TEST(RuntimeInt64, UnsignedRightShiftIsLogical) {
  using Fn = uint64_t(CDECL*)(uint64_t, int64_t);
  Fn fn = RuntimeShiftRightUInt64;
  EXPECT_EQ(fn(0x8000000000000000ull, 1), 0x4000000000000000ull);
  // Zeros shifted in from the top leave 1; an arithmetic shift would leave all bits set.
  EXPECT_EQ(fn(kMaxU64, 63), 1u);
  EXPECT_EQ(fn(kMaxU64, 64), kMaxU64);
  // The cast gives the count its full two words; a plain int would take only one. Bit 63 moved
  // down by 33 lands on bit 30, which is 0x40000000.
  EXPECT_EQ(Pair((void const*)fn, 0x8000000000000000ull, (int64_t)33), 0x40000000ull);
}

// Integer to Double, read from the x87 stack top.
TEST(RuntimeInt64, IntegersToDouble) {
  struct Case {
    char const* name;
    void const* fn;
    // Arguments are kept as ready-made stack words so that entries taking one or two words can
    // share a table.
    std::vector<uint32_t> args;
    double expected;
  };
  // The 0xFFFFFFFF row must give 4294967295; sign extension on the way would give -1.
  Case const cases[] = {
      {"s32 min", (void const*)RuntimeCvtSInt32ToReal64, Words(kMin32), -2147483648.0},
      {"s32 -1", (void const*)RuntimeCvtSInt32ToReal64, Words(-1), -1.0},
      {"u32 max widened unsigned", (void const*)RuntimeCvtUInt32ToReal64, Words(0xFFFFFFFFu),
       4294967295.0},
      {"s64 min", (void const*)RuntimeCvtSInt64ToReal64, Words(kMin64), -kTwo63},
      {"s64 max rounds", (void const*)RuntimeCvtSInt64ToReal64, Words(kMax64), kTwo63},
      {"s64 exact", (void const*)RuntimeCvtSInt64ToReal64, Words((int64_t)-123456789012345LL),
       -123456789012345.0},
      {"u64 max rounds to 2^64", (void const*)RuntimeCvtUInt64ToReal64, Words(kMaxU64),
       18446744073709551616.0},
      {"u64 top bit", (void const*)RuntimeCvtUInt64ToReal64, Words(0x8000000000000000ull), kTwo63},
      {"u64 zero", (void const*)RuntimeCvtUInt64ToReal64, Words((uint64_t)0), 0.0},
      // 2^63 + 2^11 + 1 lies just above a tie; one rounding to Double goes up.
      {"u64 rounded once", (void const*)RuntimeCvtUInt64ToReal64,
       Words(0x8000000000000801ull), 9223372036854777856.0},
      {"currency", (void const*)RuntimeCvtCurrencyToReal64, Words(Cur(-2.5)), -2.5},
      {"currency min", (void const*)RuntimeCvtCurrencyToReal64, Words(kMin64), -kTwo63 / 10000.0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no correct call leaves behind, so a count that was not written also fails
    // the check.
    int pushed = -1;
    double r = QxCallWordsX87(c.fn, c.args.data(), (int)c.args.size(), &pushed);
    EXPECT_EQ(pushed, 1);
    // Comparing bit patterns demands the exact rounding and would also tell -0.0 from 0.0, which
    // == does not.
    EXPECT_EQ(Bits(r), Bits(c.expected)) << r;
  }
  using FromU64 = double(CDECL*)(uint64_t);
  FromU64 typed = RuntimeCvtUInt64ToReal64;
  EXPECT_EQ(typed(kMaxU64), 18446744073709551616.0);
}

// Floating point to integers: truncation and the indefinite values.
TEST(RuntimeInt64, DoubleToIntegers) {
  struct Case {
    double v;
    int32_t s32;
    uint32_t u32;
    int64_t s64;
    uint64_t u64;
  };
  // Out-of-range input gives only the top bit set: kMin32 for s32 and kMin64 for s64. The u32
  // column is the low word of the s64 column, so -2147483649 gives 0x7FFFFFFF and 2^63 gives 0.
  // The u64 column keeps true values up to 2^64, as 1.0e19 shows, lets negatives wrap, and falls
  // back to 0x8000000000000000 beyond that.
  Case const cases[] = {
      {2.9, 2, 2, 2, 2},
      {-2.9, -2, 0xFFFFFFFEu, -2, (uint64_t)-2},
      {-1.5, -1, 4294967295u, -1, (uint64_t)-1},
      {0.0, 0, 0, 0, 0},
      {-0.0, 0, 0, 0, 0},
      {2147483647.9, 2147483647, 2147483647u, 2147483647, 2147483647},
      {2147483648.0, kMin32, 2147483648u, 2147483648LL, 2147483648ull},
      {-2147483648.9, kMin32, 0x80000000u, -2147483648LL, (uint64_t)-2147483648LL},
      {-2147483649.0, kMin32, 0x7FFFFFFFu, -2147483649LL, (uint64_t)-2147483649LL},
      {4294967295.99, kMin32, 4294967295u, 4294967295LL, 4294967295ull},
      {3.0e9, kMin32, 3000000000u, 3000000000LL, 3000000000ull},
      {kTwo63, kMin32, 0, kMin64, 0x8000000000000000ull},
      {1.0e19, kMin32, 0, kMin64, 10000000000000000000ull},
      {-kTwo63, kMin32, 0, kMin64, 0x8000000000000000ull},
      {1.0e30, kMin32, 0, kMin64, 0x8000000000000000ull},
      {kInf, kMin32, 0, kMin64, 0x8000000000000000ull},
      {-kInf, kMin32, 0, kMin64, 0x8000000000000000ull},
      {kNaN, kMin32, 0, kMin64, 0x8000000000000000ull},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ((int32_t)Eax((void const*)RuntimeCvtReal64ToSInt32, c.v), c.s32);
    EXPECT_EQ(Eax((void const*)RuntimeCvtReal64ToUInt32, c.v), c.u32);
    EXPECT_EQ((int64_t)Pair((void const*)RuntimeCvtReal64ToSInt64, c.v), c.s64);
    EXPECT_EQ(Pair((void const*)RuntimeCvtReal64ToUInt64, c.v), c.u64);
    float f = (float)c.v;
    // Narrowing can change the answer: 2147483647.9 becomes 2147483648.0f, which no longer fits
    // s32, so such rows are skipped. NaN needs its own test because it does not compare equal to
    // itself.
    if ((double)f == c.v || std::isnan(c.v)) {  // the Single forms agree where exact
      EXPECT_EQ((int32_t)Eax((void const*)RuntimeCvtReal32ToSInt32, f), c.s32);
      EXPECT_EQ(Eax((void const*)RuntimeCvtReal32ToUInt32, f), c.u32);
      EXPECT_EQ((int64_t)Pair((void const*)RuntimeCvtReal32ToSInt64, f), c.s64);
      EXPECT_EQ(Pair((void const*)RuntimeCvtReal32ToUInt64, f), c.u64);
    }
  }
  using FromSingle = int32_t(CDECL*)(float);
  FromSingle typed = RuntimeCvtReal32ToSInt32;
  // A typed call passes the float as a single word, and 3.0e9 is beyond the signed 32-bit range.
  EXPECT_EQ(typed(3.0e9f), kMin32);
}

TEST(RuntimeInt64, ToCurrency) {
  struct Case {
    char const* name;
    void const* fn;
    std::vector<uint32_t> args;
    int64_t expected;
  };
  // Integer sources are multiplied by 10000 modulo 2^64: kMax64 gives -10000 and kMin64 gives 0.
  // The expected product is computed unsigned because signed overflow is undefined in C++.
  // Floating sources round halves away from zero, so 0.00005 scales to 0.5 and gives 1. If the
  // scaled value does not fit, the result is kMin64: 922337203685477.6 * 10000 is just above
  // kMax64.
  Case const cases[] = {
      {"s32 min", (void const*)RuntimeCvtSInt32ToCurrency, Words(kMin32), -21474836480000LL},
      {"s32 -1", (void const*)RuntimeCvtSInt32ToCurrency, Words(-1), -10000},
      {"u32 max zero-extended", (void const*)RuntimeCvtUInt32ToCurrency, Words(0xFFFFFFFFu),
       42949672950000LL},
      {"s64 -1", (void const*)RuntimeCvtSInt64ToCurrency, Words((int64_t)-1), -10000},
      {"s64 max wraps", (void const*)RuntimeCvtSInt64ToCurrency, Words(kMax64),
       (int64_t)((uint64_t)kMax64 * 10000u)},
      {"s64 min wraps", (void const*)RuntimeCvtSInt64ToCurrency, Words(kMin64), 0},
      {"u64 max wraps", (void const*)RuntimeCvtUInt64ToCurrency, Words(kMaxU64), -10000},
      {"double rounds half away", (void const*)RuntimeCvtReal64ToCurrency, Words(1.23456),
       Cur(1.2346)},
      {"double tiny positive", (void const*)RuntimeCvtReal64ToCurrency, Words(0.00005), 1},
      {"double tiny negative", (void const*)RuntimeCvtReal64ToCurrency, Words(-0.00005), -1},
      {"double large exact", (void const*)RuntimeCvtReal64ToCurrency,
       Words(900000000000000.0), 9000000000000000000LL},
      {"double overflow", (void const*)RuntimeCvtReal64ToCurrency, Words(922337203685477.6),
       kMin64},
      {"double negative overflow", (void const*)RuntimeCvtReal64ToCurrency, Words(-1.0e300),
       kMin64},
      {"double NaN", (void const*)RuntimeCvtReal64ToCurrency, Words(kNaN), kMin64},
      {"single", (void const*)RuntimeCvtReal32ToCurrency, Words(1.5f), Cur(1.5)},
      {"single overflow", (void const*)RuntimeCvtReal32ToCurrency, Words(1.0e20f), kMin64},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((int64_t)QxCallWords(c.fn, c.args.data(), (int)c.args.size()), c.expected);
  }
}

TEST(RuntimeInt64, FromCurrency) {
  struct Case {
    int64_t c;
    int32_t s32;
    uint32_t u32;
    int64_t s64;
    uint64_t u64;
  };
  // The fraction is cut toward zero, so -0.0001 gives 0 and not -1. When the whole part needs more
  // than 32 bits, the 32-bit results are its low word, unlike the Double conversions to s32, which
  // give kMin32.
  Case const cases[] = {
      {Cur(2.9999), 2, 2, 2, 2},
      {Cur(-2.9999), -2, 0xFFFFFFFEu, -2, (uint64_t)-2},
      {Cur(-1.5), -1, 0xFFFFFFFFu, -1, kMaxU64},
      {Cur(-0.0001), 0, 0, 0, 0},
      {0, 0, 0, 0, 0},
      {kMax64, (int32_t)(kMax64 / 10000), (uint32_t)(kMax64 / 10000), 922337203685477LL,
       922337203685477ull},
      {kMin64, (int32_t)(kMin64 / 10000), (uint32_t)(kMin64 / 10000), -922337203685477LL,
       (uint64_t)-922337203685477LL},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ((int32_t)Eax((void const*)RuntimeCvtCurrencyToSInt32, c.c), c.s32);
    EXPECT_EQ(Eax((void const*)RuntimeCvtCurrencyToUInt32, c.c), c.u32);
    EXPECT_EQ((int64_t)Pair((void const*)RuntimeCvtCurrencyToSInt64, c.c), c.s64);
    EXPECT_EQ(Pair((void const*)RuntimeCvtCurrencyToUInt64, c.c), c.u64);
  }
}

}  // namespace
