// Assertion reporter (see header).
#include "assertToDebugStr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

AssertionHandler sHandler = nullptr;

// Appends src to the text in out (length *len), as far as room remains.
void AppendBounded(char* out, unsigned int outSize, unsigned int* len, char const* src) {
  if (!src) return;
  while (*src && *len + 1 < outSize) out[(*len)++] = *src++;
  out[*len] = 0;
}

}  // namespace

void FormatAssertionReport(char* out, unsigned int outSize, char const* message, char const* file,
                           int line) {
  if (outSize == 0) return;
  unsigned int len = 0;
  out[0] = 0;
  AppendBounded(out, outSize, &len, message);
  AppendBounded(out, outSize, &len, "\n");
  AppendBounded(out, outSize, &len, file);
  AppendBounded(out, outSize, &len, " line ");
  // The number is written only when it surely fits.
  if (outSize - 1 - len >= 10) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", line);
    AppendBounded(out, outSize, &len, digits);
  }
}

AssertionHandler SetAssertionHandler(AssertionHandler handler) {
  AssertionHandler old = sHandler;
  sHandler = handler;
  return old;
}

void xxxxxxx_printassertion(char const* message, char const* file, int line,
                            char const* expression) {
  if (sHandler) {
    sHandler(message, file, line, expression);
    std::abort();  // a handler that returns has broken its contract
  }
  static char report[1023];
  FormatAssertionReport(report, sizeof report, message, file, line);
  std::printf("Assertion failed: %s\n", report);
  std::exit(1);
}
