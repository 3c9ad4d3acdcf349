// Number formatting: StandardNumToStr, doubleStr and the FormatNumber mask
// layout, and their independence from the host's locale.
#include "Universal/FormatNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "support/DecimalCommaLocale.h"

namespace {

// Copies by length, so a zero byte inside a result would show up in the comparison instead of
// ending it.
std::string Std(string const& s) { return std::string(s.CString(), (size_t)s.Length()); }

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

// One row of the mask table, which runs both in the default locale and under a decimal-comma one
// with the same expected text.
struct MaskCase {
  double value;
  char const* mask;
  char const* expected;
};

MaskCase const kMaskCases[] = {
    {1234567.891, "#,##0.00", "1,234,567.89"},
    {12, "0000", "0012"},
    {1.5, "#.##", "1.5"},
    {1.5, "0.00", "1.50"},
    {10, "0.00", "10.00"},  // trailing-zero trimming stops at the point
    {0, "#,##0.00", "0.00"},
    {12, "#,##0", "12"},
    {999999.5, "#,##0", "1,000,000"},
    {12, "0,000", "0,012"},
    {0.256, "0%", "26%"},
    {-5, "0;(0)", "(5)"},
    {-5, "0", "5"},
    {-5, "-0", "-5"},
    {5, "-0", "5"},
    {5, "+0", "+5"},
    {-5, "+0", "-5"},
    {0, "+0", "0"},
    {0, "0;(0);\\z\\e\\r\\o", "zero"},
    {5, "0;(0);\\z\\e\\r\\o", "5"},
    {0, "0;(0)", "0"},
    {1500, "0.00E+00", "1.50E+3"},
    {1500, "0.00E-00", "1.50E3"},
    {0.00015, "0.0e-0", "1.5e-4"},
    {0.00015, "0.0E+0", "1.5E-4"},
    {1234.5, "Scientific", "1.234500E+3"},
    {1234.5, "SCIENTIFIC", "1.234500E+3"},
    {-1234.5, "Scientific", "-1.234500E+3"},
    {1234, "$#,##0 ", "1,234"},
    {1234, "\\$#,##0", "$1,234"},
    {5, "0\\;0", "0;5"},
    {5, "0\\", "5"},
    {0.5, "#.##", "0.5"},
    {12.345, ".00", ".35"},
};

TEST(FormatNumber, MaskTable) {
  for (MaskCase const& c : kMaskCases) {
    SCOPED_TRACE(std::string(c.mask) + " with " + std::to_string(c.value));
    EXPECT_EQ(c.expected, Std(FormatNumber(c.value, c.mask)));
  }
}

TEST(FormatNumber, ResultTakesTheMaskTagAndEscapesWholeUtf8Characters) {
  // The literal is split because a hex escape takes every hex digit that follows, so the 0 of the
  // mask would join \xAC. The one backslash must cover all three bytes of the character.
  string euro = "\\\xE2\x82\xAC" "0.00";
  euro.SetEncoding(kEncodingUTF8);
  string r = FormatNumber(3.5, euro);
  EXPECT_EQ("\xE2\x82\xAC" "3.50", Std(r));
  EXPECT_EQ(kEncodingUTF8, r.Encoding());

  // Unescaped, every byte of the character is dropped.
  string bare = "\xE2\x82\xAC" "0";
  bare.SetEncoding(kEncodingUTF8);
  EXPECT_EQ("4", Std(FormatNumber(4, bare)));

  string untagged = "0";
  untagged.SetEncoding(kEncodingUnknown);
  EXPECT_EQ(kEncodingUnknown, FormatNumber(1, untagged).Encoding());
}

TEST(FormatNumber, NonFiniteValuesTerminate) {
  EXPECT_EQ("NaN", Std(FormatNumber(kNaN, "0")));
  EXPECT_EQ("inf", Std(FormatNumber(kInf, "#,##0")));
  // Negative infinity picks the negative section like any negative number, so the parentheses
  // stand in for its sign.
  EXPECT_EQ("(inf)", Std(FormatNumber(-kInf, "0;(0)")));
  // Only the start of the text is pinned here; what follows inf or NaN is left open.
  EXPECT_EQ(0u, Std(FormatNumber(kInf, "0.00E+00")).find("inf"));
  EXPECT_EQ(0u, Std(FormatNumber(kNaN, "Scientific")).find("NaN"));
  // Wide numbers are not cut off.
  std::string big = Std(FormatNumber(1e300, "0"));
  EXPECT_EQ(301u, big.size());
  EXPECT_EQ('1', big[0]);
}

// With fixed set, digits counts places after the point; otherwise it counts significant digits, so
// 1.5 with 3 gives 1.50e+0. A result that rounds to zero loses its minus sign. The capped case
// expects 1102 characters: 0, the point and 1100 decimals.
TEST(StandardNumToStr, Table) {
  struct {
    double value;
    int fixed, digits;
    char const* expected;
  } const cases[] = {
      {-0.001, 1, 2, "0.00"},
      {1.5, 0, 3, "1.50e+0"},
      {-0.0, 1, 1, "0.0"},
      {-0.0, 0, 2, "0.0e+0"},
      {1e100, 0, 3, "1.00e+100"},
      {1e-300, 0, 2, "1.0e-300"},
      {12345, 0, 1, "1e+4"},
      {-12345, 0, 2, "-1.2e+4"},
      {1.5, 0, 0, "2e+0"},   // precision never negative
      {2.25, 1, -3, "2"},
      {kNaN, 1, 2, "NaN"},
      {-kNaN, 0, 2, "NaN"},
      {kInf, 1, 2, "inf"},
      {-kInf, 0, 2, "-inf"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.expected);
    string s = StandardNumToStr(c.value, c.fixed, c.digits);
    EXPECT_EQ(c.expected, Std(s));
    EXPECT_EQ(kEncodingASCII, s.Encoding());
  }
  // A precision far beyond any double's digits is capped, not passed on.
  EXPECT_EQ(1102u, Std(StandardNumToStr(0.5, 1, 1 << 30)).size());
}

// Mode 1 gives plain notation and mode 0 gives exponent notation. Mode -1 chooses by size: with 7
// digits, 1e6 and 1e-5 stay plain while 1e7 and 1e-6 switch to an exponent.
TEST(DoubleStr, Table) {
  struct {
    double value;
    long mode;
    unsigned long digits;
    char const* expected;
  } const cases[] = {
      {1234.5, -1, 7, "1234.5"},
      {0.5, -1, 7, "0.5"},
      {0, -1, 7, "0"},
      {-0.0, -1, 7, "0"},
      {1e6, -1, 7, "1000000"},
      {1e7, -1, 7, "1.000000e+7"},
      {1e-6, -1, 7, "1.000000e-6"},
      {1e-5, -1, 7, "0.00001"},
      {-1234.5, -1, 7, "-1234.5"},
      {100, 1, 7, "100"},  // zeros before the point stay
      {123456, 1, 2, "123456"},  // fewer digits than the integer part
      {1234.5, 0, 0, "1e+3"},
      {kNaN, -1, 7, "NaN"},
      {kNaN, 1, 7, "NaN"},
      {kInf, 1, 7, "inf"},
      {-kInf, -1, 7, "-inf"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, Std(doubleStr(c.value, c.mode, c.digits)));
  }
  // 1e308 has 309 digits before the point, and plain notation must return them all.
  EXPECT_EQ(309u, Std(doubleStr(1e308, 1, 7)).size());
}

TEST(GetDigitSeparators, CLocaleSeparatorsTaggedUtf8) {
  string thousands, decimal, date, time;
  GetDigitSeparators(&thousands, &decimal, &date, &time);
  EXPECT_EQ(",", Std(thousands));
  EXPECT_EQ(".", Std(decimal));
  EXPECT_EQ("/", Std(date));
  EXPECT_EQ(":", Std(time));
  EXPECT_EQ(kEncodingUTF8, decimal.Encoding());
  // A caller may pass null for the separators it does not want.
  GetDigitSeparators(nullptr, &decimal, nullptr, nullptr);
  EXPECT_EQ(".", Std(decimal));
}

// A host that has set a decimal-comma locale sees the same texts, and its
// locale is left as it was.
TEST(FormatNumber, HostLocaleChangesNothing) {
  QX_DECIMAL_COMMA_LOCALE(host, LC_ALL);
  // A null argument only queries the locale. The name is copied because later setlocale calls may
  // overwrite the returned text.
  std::string active = std::setlocale(LC_ALL, nullptr);

  for (MaskCase const& c : kMaskCases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(c.expected, Std(FormatNumber(c.value, c.mask)));
  }
  EXPECT_EQ("1234.5", Std(doubleStr(1234.5, -1, 7)));
  EXPECT_EQ("1.50e+0", Std(StandardNumToStr(1.5, 0, 3)));
  EXPECT_EQ(active, std::setlocale(LC_ALL, nullptr));
}

}  // namespace
