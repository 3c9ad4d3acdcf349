// Fuzz target: compile any text in process, then run what compiled in a
// forked child. A script may loop forever, so the child is abandoned past a
// budget of run time or of wall time (FuzzRunInChild); any other end than a
// normal one (a signal, a sanitizer's exit, an assertion, objects left alive
// or memory leaked by the run) is a finding, and the parent aborts on it so
// the fuzzer keeps the input.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzHost.h"
#include "FuzzSupport.h"

namespace {

[[noreturn]] void RunChild(FuzzScript* script) {
  size_t heap = __sanitizer_get_current_allocated_bytes();
  if (!FuzzRunInChild(*script, kFuzzRunBudgetNs, kFuzzRunSeconds)) _exit(3);
  // The leak search is slow; a run that gave back every byte needs none.
  bool leaked = __sanitizer_get_current_allocated_bytes() != heap && __lsan_do_recoverable_leak_check();
  _exit(leaked ? 4 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAbortOnAssertion();
  FuzzStartHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  FuzzScript script(FuzzSourceText(data, size));
  if (!script.Compiled()) return 0;
  FuzzForkAndWait([&] { RunChild(&script); });
  return 0;
}
