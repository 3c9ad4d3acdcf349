// Fuzz target: compile any text in process, then run what compiled in a
// forked child. A script may loop forever, so the child is abandoned past a
// budget of run time or of wall time (FuzzRunInChild); any other end than a
// normal one (a signal, a sanitizer's exit, an assertion, objects left alive
// or memory leaked by the run) is a finding, and the parent aborts on it so
// the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>

#include "FuzzHost.h"
#include "FuzzRunChild.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAbortOnAssertion();
  FuzzStartHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  FuzzScript script(FuzzSourceText(data, size));
  if (!script.Compiled()) return 0;
  FuzzForkAndWait([&] { FuzzRunAndExit(script); });
  return 0;
}
