// Fuzz target: the input made into a program (ProgramGenerator.h), compiled
// in process and, when it compiles, run in a forked child as fuzz_run runs
// it. Beside fuzz_run's findings (a signal, a sanitizer's exit, an
// assertion, objects left alive, a leak), a differential check whose folded
// and computed results differ is one: the child says which and ends with
// status 6.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FoldReporters.h"
#include "FuzzHost.h"
#include "FuzzRunChild.h"
#include "FuzzSupport.h"
#include "ProgramGenerator.h"

namespace {

GeneratedProgram const* sProgram = nullptr;

// The checks that differed, if any, end the child.
void ExitOnMismatch() {
  if (FoldMismatches().empty()) return;
  for (std::string const& m : FoldMismatches()) {
    int tag = std::atoi(m.c_str() + 6);
    std::fprintf(stderr, "%s\n  %s\n", m.c_str(),
                 tag >= 0 && size_t(tag) < sProgram->checks.size() ? sProgram->checks[size_t(tag)].c_str() : "");
  }
  _exit(6);
}

[[noreturn]] void RunChild(FuzzScript* script) {
  ClearFoldChecks();
  FuzzRunAndExit(*script, &ExitOnMismatch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAbortOnAssertion();
  FuzzStartHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  GeneratedProgram program = GenerateProgram(data, size, GeneratorOptions{true});
  sProgram = &program;
  FuzzScript script(program.source, NewFoldContext("generated.qxs"));
  if (script.Compiled()) FuzzForkAndWait([&] { RunChild(&script); });
  sProgram = nullptr;
  return 0;
}
