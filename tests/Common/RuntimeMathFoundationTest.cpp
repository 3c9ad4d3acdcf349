// Math entries and the random generator, results read from EDX:EAX, EAX or
// the x87 stack top as generated code reads them.
#include "Common/RuntimeMathFoundation.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CdeclCall.h"
#include "Common/RuntimeRandomFoundation.h"

using namespace cdecl_call;

namespace {

// Checks the bitwise, elementary math and sign entries, then the random generator, at ordinary
// values and at domain edges, NaN, infinities and negative zero. The math tests are stateless and
// read each result from the register its type uses. The generator tests share one process-wide
// seed, so the order of calls within them matters: srnd sets the state, and rndNum and rnd advance
// it.
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

TEST(RuntimeMath, Bitwise) {
  // The high and low words of a differ, and so do those of all three results, so swapping EDX and
  // EAX would be noticed.
  uint64_t a = 0xF0F0F0F00F0F0F0Full, b = 0xFF00FF00FF00FF00ull;
  EXPECT_EQ(Pair((void const*)BitwiseAnd, a, b), a & b);
  EXPECT_EQ(Pair((void const*)BitwiseOr, a, b), a | b);
  EXPECT_EQ(Pair((void const*)BitwiseXor, a, b), a ^ b);
}

TEST(RuntimeMath, UnaryFunctions) {
  struct Case {
    char const* name;
    void const* fn;
    double x, expected;  // NaN expected: any NaN
  };
  // Arguments outside the domain give NaN and the logarithm of 0 gives minus infinity. Halves
  // round away from zero: 2.5 must give 3, where the default x87 rounding to even would give 2.
  Case const cases[] = {
      {"acos 1", (void const*)RuntimeACos, 1.0, 0.0},
      {"acos -1", (void const*)RuntimeACos, -1.0, M_PI},
      {"acos above 1", (void const*)RuntimeACos, 1.0000001, kNaN},
      {"acos NaN", (void const*)RuntimeACos, kNaN, kNaN},
      {"asin 1", (void const*)RuntimeASin, 1.0, M_PI / 2},
      {"asin below -1", (void const*)RuntimeASin, -1.5, kNaN},
      {"atan inf", (void const*)RuntimeATan, kInf, M_PI / 2},
      {"cos 0", (void const*)RuntimeCos, 0.0, 1.0},
      {"sin pi/2", (void const*)RuntimeSin, M_PI / 2, 1.0},
      {"tan pi/4", (void const*)RuntimeTan, M_PI / 4, 1.0},
      {"tan 1", (void const*)RuntimeTan, 1.0, 1.5574077246549023},
      {"exp 1", (void const*)RuntimeExp, 1.0, M_E},
      {"log e", (void const*)RuntimeLog, M_E, 1.0},
      {"log 0", (void const*)RuntimeLog, 0.0, -kInf},
      {"sqrt 2", (void const*)RuntimeSqrt, 2.0, M_SQRT2},
      {"sqrt negative", (void const*)RuntimeSqrt, -4.0, kNaN},
      {"ceil", (void const*)RuntimeCeil, -1.5, -1.0},
      {"floor", (void const*)RuntimeFloor, -1.5, -2.0},
      {"round half away", (void const*)RuntimeRound, 2.5, 3.0},
      {"round negative half away", (void const*)RuntimeRound, -2.5, -3.0},
      {"abs negative", (void const*)RuntimeAbs, -3.25, 3.25},
      {"abs -inf", (void const*)RuntimeAbs, -kInf, kInf},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    double r = X87(c.fn, c.x);
    // NaN is unequal even to itself, so it needs a separate check; other results may differ by a
    // few units in the last place.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(r)) << r;
    else
      EXPECT_DOUBLE_EQ(r, c.expected);
  }
}

TEST(RuntimeMath, AbsKeepsNegativeZeroAndNaN) {
  // Clearing the sign bit, as fabs does, would fail both checks here; the sign of -0.0 and of a
  // NaN has to survive.
  EXPECT_TRUE(std::signbit(X87((void const*)RuntimeAbs, -0.0)));
  double nanNeg = -kNaN;
  EXPECT_EQ(Bits(X87((void const*)RuntimeAbs, nanNeg)), Bits(nanNeg));
}

TEST(RuntimeMath, BinaryFunctions) {
  // The first argument is y: atan2(1, -1) lies in the second quadrant, while swapped arguments
  // would give -pi/4.
  EXPECT_DOUBLE_EQ(X87((void const*)RuntimeATan2, 1.0, -1.0), 3 * M_PI / 4);
  EXPECT_DOUBLE_EQ(X87((void const*)RuntimePow, 2.0, 10.0), 1024.0);
  EXPECT_DOUBLE_EQ(X87((void const*)RuntimePow, 4.0, -0.5), 0.5);
  // As a Double, 1/3 is not an exact cube root exponent, so a negative base gives NaN and not -2.
  EXPECT_TRUE(std::isnan(X87((void const*)RuntimePow, -8.0, 1.0 / 3.0)));
}

TEST(RuntimeMath, SignIsAnInteger) {
  struct Case {
    double x;
    int32_t expected;
  };
  // The result comes back in EAX. The 1e-300 row rules out converting to an integer first, which
  // would give 0.
  Case const cases[] = {{-2.5, -1}, {-kInf, -1}, {1e-300, 1}, {kInf, 1},
                        {0.0, 0},   {-0.0, 0},   {kNaN, 0}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ((int32_t)Eax((void const*)RuntimeSign, c.x), c.expected);
  }
}

// The generator's seed is process-wide; each test sets it and restores the
// clock seeding afterwards.
class RuntimeRandom : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a fixed seed does not leak into later tests.
  void TearDown() override { srnd(0); }
};

TEST_F(RuntimeRandom, PublishedSequenceFromSeedOne) {
  // From 1, the steps multiply by 16807 modulo 2^31 - 1, so the second number is 16807 * 16807 =
  // 282475249. The last number drawn is also the stored seed, which is what srnd hands back.
  srnd(1);
  EXPECT_EQ(rndNum(), 16807);
  EXPECT_EQ(rndNum(), 282475249);
  EXPECT_EQ(rndNum(), 1622650073);
  EXPECT_EQ(X87((void const*)srnd, 5.0), 1622650073.0) << "returns the previous seed";
}

TEST_F(RuntimeRandom, RndIsTwentyBitsOfTheNextNumber) {
  srnd(1);
  double r = X87((void const*)rnd);
  // 16807 is below 2^20, so the mask leaves it whole and the result is 16807 / 1048576. Dividing
  // by a power of two is exact, which permits strict equality.
  EXPECT_EQ(r, (16807 & 0xFFFFF) / 1048576.0);
  srnd(1);
  for (int i = 0; i < 10000; ++i) {
    double v = rnd();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    // Scaling by 2^20 must give a whole number, proving that no bits beyond the twenty are
    // present.
    ASSERT_EQ(v * 1048576.0, std::floor(v * 1048576.0));
  }
}

TEST_F(RuntimeRandom, SeedsThatWouldLockAreMoved) {
  // 2147483647 is the modulus itself; multiplying it leaves a remainder of 0, and the generator
  // would stay on one value.
  for (double locked : {2147483647.0, -2147483647.0}) {
    SCOPED_TRACE(locked);
    srnd(locked);
    int32_t a = rndNum(), b = rndNum();
    EXPECT_NE(a, b);
    EXPECT_NE(a, 2147483647);
  }
  // Out-of-range and NaN seeds still give a moving sequence.
  for (double odd : {1e300, -1e300, kNaN, -2147483648.0}) {
    SCOPED_TRACE(odd);
    srnd(odd);
    // The two calls may be evaluated in either order; only their difference matters.
    EXPECT_NE(rndNum(), rndNum());
  }
}

TEST_F(RuntimeRandom, ClockSeeds) {
  // Only the low 31 bits count, and 0 becomes 1 because a zero seed asks for clock seeding. For -1
  // those bits are 2147483647, the value that would lock.
  EXPECT_EQ(rndSeedFromClock(0), 1);
  EXPECT_EQ(rndSeedFromClock(0x80000000LL), 1);
  EXPECT_NE(rndSeedFromClock(-1), 2147483647) << "a failed clock must not lock the generator";
  EXPECT_EQ(rndSeedFromClock(1700000000), 1700000000);
  // After 2038 the low 31 bits of a 64-bit clock keep changing.
  int64_t y2040 = 2208988800LL;
  // Subtracting 2^31 from 2208988800 leaves 61505152, and one second later 61505153, so the seeds
  // differ and stay positive.
  EXPECT_NE(rndSeedFromClock(y2040), rndSeedFromClock(y2040 + 1));
  EXPECT_GT(rndSeedFromClock(y2040), 0);

  // Zero only marks the generator as unseeded; the draw below picks the real seed, and the last
  // srnd call reads it back.
  srnd(0);
  double v = rnd();  // seeds from the clock
  EXPECT_GE(v, 0.0);
  EXPECT_LT(v, 1.0);
  EXPECT_NE(srnd(0), 0.0) << "the clock seed was stored";
}

}  // namespace
