// Fuzz target: a whole compile and link of any text through the host's
// script object (Precompile), in process.
#include <cstddef>
#include <cstdint>

#include "FuzzHost.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAbortOnAssertion();
  FuzzStartHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  FuzzScript script(FuzzSourceText(data, size));
  return 0;
}
