// C-locale numbers: a point for the decimal mark under a decimal-comma host
// locale, texts longer than the first buffer, and the host's locale left as
// it was.
#include "Universal/CLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "support/DecimalCommaLocale.h"

namespace {

TEST(CLocale, ReadAndPrintWithAPointUnderADecimalCommaHost) {
  QX_DECIMAL_COMMA_LOCALE(host, LC_ALL);
  std::string before = std::setlocale(LC_ALL, nullptr);

  char* end = nullptr;
  char const text[] = "2.75,5";
  EXPECT_DOUBLE_EQ(2.75, StrtodInCLocale(text, &end));
  EXPECT_EQ(text + 4, end);  // the comma is not part of the number
  EXPECT_DOUBLE_EQ(-1e-3, StrtodInCLocale("-1e-3"));

  EXPECT_EQ("2.5|-7|1.250000e+03", PrintInCLocale("%g|%d|%e", 2.5, -7, 1250.0));
  // Longer than any small first buffer: the whole text comes back.
  std::string wide = PrintInCLocale("%.*f", 90, 0.5);
  EXPECT_EQ(92u, wide.size());
  EXPECT_EQ("0.5", wide.substr(0, 3));
  EXPECT_EQ(std::string(89, '0'), wide.substr(3));
  EXPECT_EQ("", PrintInCLocale("%s", ""));

  EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
  EXPECT_STREQ(",", std::localeconv()->decimal_point);
}

}  // namespace
