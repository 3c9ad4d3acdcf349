// A process locale whose decimal mark is a comma, for the tests that check
// number texts do not follow the host's locale. CTest makes one into the
// build tree and passes its directory as QX_DECIMAL_COMMA_LOCALE
// (.../locale/de_DE.UTF-8); a test binary run by hand falls back to a few
// common installed names.
#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

// Switches one category (LC_ALL or LC_NUMERIC) to the locale for its
// lifetime and puts the previous one back.
class DecimalCommaLocale {
 public:
  explicit DecimalCommaLocale(int category);
  ~DecimalCommaLocale();
  DecimalCommaLocale(DecimalCommaLocale const&) = delete;
  DecimalCommaLocale& operator=(DecimalCommaLocale const&) = delete;

  bool Active() const { return !mName.empty(); }
  // The test command named a locale, so not finding it is a failure.
  bool Promised() const { return !mPromised.empty(); }
  std::string Problem() const;

 private:
  int mCategory;
  std::string mPrevious;
  std::string mPromised;  // the locale directory the test command named
  std::string mName;      // the locale in force; empty when none was found
};

// In a test body: the decimal-comma locale for the rest of the test. Fails
// when the test command promised one that cannot be loaded; skips only when
// nothing was promised and none is installed.
#define QX_DECIMAL_COMMA_LOCALE(var, category)        \
  DecimalCommaLocale var(category);                   \
  if (!var.Active()) {                                \
    if (var.Promised()) FAIL() << var.Problem();      \
    GTEST_SKIP() << var.Problem();                    \
  }
