// Number texts, reading numbers, masks, digit texts, Max and Min, the
// clocks, Sign and the host-only hooks.
#include <cmath>

#include "Common/RuntimeArrayFoundation.h"
#include "host/HostBuiltins.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Calls the numeric host functions directly with C++ values and compares what they return. Results
// that are texts go through Take, which yields their contents for comparison, while numeric
// results are compared as they are.
class BuiltinNumbers : public HostTest {};

TEST_F(BuiltinNumbers, NumberTextsAreCLocale) {
  struct Case {
    double value;
    char const* text;
  } const cases[] = {
      {3.5, "3.5"}, {100, "100"}, {-0.0, "0"}, {0.1, "0.1"}, {-2.25, "-2.25"}, {1.0 / 3, "0.3333333"},
  };
  for (auto const& c : cases) EXPECT_EQ(Take(HostStr(c.value)), c.text) << c.value;

  struct Read {
    char const* text;
    double value;
  } const reads[] = {
      {"12abc", 12}, {"&hFF", 255}, {"&b101", 5}, {"  3.5", 3.5}, {"abc", 0}, {"", 0}, {"-1e3", -1000},
  };
  // Reading stops at the first character that cannot continue the number, so "12abc" gives 12, and
  // a text with no leading number gives 0 instead of an error.
  for (auto const& r : reads) EXPECT_EQ(HostVal(Arg(r.text)), r.value) << r.text;
  EXPECT_EQ(HostVal(nullptr), 0);
}

TEST_F(BuiltinNumbers, FormatUsesTheMask) {
  EXPECT_EQ(Take(HostFormat(1234.5, Arg("#,##0.00"))), "1,234.50");
  EXPECT_EQ(Take(HostFormat(0.5, Arg("0%"))), "50%");
  // The part after the semicolon formats negative values and replaces the minus sign, so -3
  // becomes "(3)" and not "-(3)".
  EXPECT_EQ(Take(HostFormat(-3, Arg("0;(0)"))), "(3)");
  EXPECT_EQ(Take(HostFormat(2.5, nullptr)), "2.5");
}

TEST_F(BuiltinNumbers, DigitTextsOfTheUnsignedValue) {
  EXPECT_EQ(Take(HostHex(255)), "FF");
  EXPECT_EQ(Take(HostHex(-1)), "FFFFFFFF");
  EXPECT_EQ(Take(HostHex(0)), "0");
  EXPECT_EQ(Take(HostOct(8)), "10");
  // The 32 bits of -1 make ten full octal digits of 7 and a top digit holding the two remaining
  // bits, 3.
  EXPECT_EQ(Take(HostOct(-1)), "37777777777");
  EXPECT_EQ(Take(HostBin(5)), "101");
  EXPECT_EQ(Take(HostBin(INT32_MIN)), "1" + std::string(31, '0'));
}

TEST_F(BuiltinNumbers, MaxAndMinOverTheOthersToo) {
  EXPECT_EQ(HostMax(1, 2, nullptr), 2);
  EXPECT_EQ(HostMin(1, 2, nullptr), 1);
  // The last argument is an upper bound, not a count, so bound 1 gives the two elements filled
  // below.
  RuntimeArrayObject* others = CreateArray(1, kArrayElement_ArrayOfDouble, 1);
  static_cast<double*>(others->buffer)[0] = 5;
  static_cast<double*>(others->buffer)[1] = -3;
  EXPECT_EQ(HostMax(1, 2, others), 5);
  EXPECT_EQ(HostMin(1, 2, others), -3);
  RuntimeUnlockObject(&others->header);
  // A NaN loses to any number on either side; it is the result only when there is no number to
  // choose.
  EXPECT_EQ(HostMax(NAN, 2, nullptr), 2);
  EXPECT_EQ(HostMin(4, NAN, nullptr), 4);
  EXPECT_TRUE(std::isnan(HostMax(NAN, NAN, nullptr)));
}

TEST_F(BuiltinNumbers, ClocksRunForward) {
  double before = HostMicroseconds();
  int32_t ticks = HostTicks();
  EXPECT_GE(ticks, 0);
  EXPECT_GE(HostMicroseconds(), before);
}

TEST_F(BuiltinNumbers, SignIsADouble) {
  EXPECT_EQ(HostSign(-2.5), -1.0);
  EXPECT_EQ(HostSign(0.0), 0.0);
  EXPECT_EQ(HostSign(7), 1.0);
  EXPECT_EQ(HostSign(NAN), 0.0);
}

TEST_F(BuiltinNumbers, HostOnlyHooks) {
  // The library and symbol are ones a Linux system has, so the null shows that the host declines
  // the lookup.
  EXPECT_EQ(HostLoadFunctionPointerFromLibrary(Arg("malloc"), Arg("libc.so.6")), nullptr);
  HostRuntimeNilObject();
  EXPECT_EQ(NilRaises(), 1);
  HostDebuggerHook();
  HostDisableAutoWaitCursor();
  HostEnableAutoWaitCursor();
}

}  // namespace
