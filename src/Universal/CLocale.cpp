// C-locale numbers (see header).
#include "Universal/CLocale.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Switches this thread to the C locale for the scope of the object.
class InCLocale {
 public:
  InCLocale() : mPrevious(TheCLocale() ? uselocale(TheCLocale()) : (locale_t)0) {}
  ~InCLocale() {
    if (mPrevious) uselocale(mPrevious);
  }
  InCLocale(InCLocale const&) = delete;
  InCLocale& operator=(InCLocale const&) = delete;

 private:
  locale_t mPrevious;
};

}  // namespace

locale_t TheCLocale() {
  static locale_t const sC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return sC;
}

double StrtodInCLocale(char const* text, char** end) {
  // strtod_l with a null locale is undefined; the plain call is the fallback.
  if (!TheCLocale()) return std::strtod(text, end);
  return strtod_l(text, end, TheCLocale());
}

std::string PrintInCLocale(char const* format, ...) {
  InCLocale c;
  char small[64];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n >= 0 && (size_t)n < sizeof small) {
    out.assign(small, (size_t)n);
  } else if (n > 0) {
    out.resize((size_t)n + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    out.resize((size_t)n);
  }
  va_end(again);
  return out;
}
