#include "FuzzRunChild.h"

#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include "FuzzSupport.h"

void FuzzRunAndExit(FuzzScript& script, void (*beforeEnd)()) {
  size_t heap = __sanitizer_get_current_allocated_bytes();
  if (!FuzzRunInChild(script, kFuzzRunBudgetNs, kFuzzRunSeconds, beforeEnd)) _exit(3);
  if (beforeEnd) beforeEnd();
  // The leak search is slow; a run that gave back every byte needs none.
  bool leaked = __sanitizer_get_current_allocated_bytes() != heap && __lsan_do_recoverable_leak_check();
  _exit(leaked ? 4 : 0);
}
