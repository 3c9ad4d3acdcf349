#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Universal/assertToDebugStr.h"

namespace {

[[noreturn]] void AbortOnAssertion(char const*, char const* file, int line, char const* expression) {
  std::fprintf(stderr, "assertion reached: %s line %d: %s\n", file, line, expression ? expression : "");
  std::abort();
}

}  // namespace

void FuzzAbortOnAssertion() { SetAssertionHandler(&AbortOnAssertion); }

std::string FuzzSourceText(uint8_t const* data, size_t size) {
  std::string text(reinterpret_cast<char const*>(data), size);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
