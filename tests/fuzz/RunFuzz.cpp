// Fuzz target: compile any text in process, then run what compiled in a
// forked child. A script may loop forever, so the child is abandoned past a
// budget of run time (seen at the host's yields, which a running script
// gives about once per millisecond) or of wall time (a script stuck in one
// long runtime call); any other end than a normal one (a
// signal, a sanitizer's exit, an assertion, objects left alive or memory
// leaked by the run) is a finding, and the parent aborts on it so the
// fuzzer keeps the input.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "FuzzHost.h"
#include "FuzzSupport.h"
#include "Universal/YieldPacer.h"
#include "host/HostObjects.h"

namespace {

constexpr uint64_t kRunBudgetNs = 50000000;
constexpr unsigned kSecondsBudget = 5;

uint64_t sRunStart = 0;

// Past the budget the script is taken as runaway: the child ends well.
void CheckRunTime() {
  if (MonotonicNanoseconds() - sRunStart > kRunBudgetNs) _exit(0);
}

[[noreturn]] void RunChild(FuzzScript* script) {
  // The fuzzer's own alarm handler would report a timeout.
  signal(SIGALRM, SIG_DFL);
  alarm(kSecondsBudget);
  HostSetYieldHook(&CheckRunTime);
  sRunStart = MonotonicNanoseconds();
  int hostObjects = HostLiveObjectCount();
  size_t heap = __sanitizer_get_current_allocated_bytes();
  script->Run();
  HostSetYieldHook(nullptr);
  if (CountAllocatedObjects() != 0 || HostLiveObjectCount() != hostObjects) {
    std::fprintf(stderr, "after the run: %d script objects, host objects %d -> %d\n",
                 int(CountAllocatedObjects()), hostObjects, int(HostLiveObjectCount()));
    _exit(3);
  }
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
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::abort();
  }
  if (child == 0) RunChild(&script);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  bool fine = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
              (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
  if (!fine) {
    if (WIFEXITED(status))
      std::fprintf(stderr, "the run ended with status %d\n", WEXITSTATUS(status));
    else
      std::fprintf(stderr, "the run ended by signal %d\n", WTERMSIG(status));
    std::abort();
  }
  return 0;
}
