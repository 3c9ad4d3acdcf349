// The forked child of the run targets (a sanitizer build only): the run of
// a compiled script within the run budget, then the end of the process with
// what the run left behind as its status.
#pragma once

#include "FuzzHost.h"

// Runs the script (FuzzRunInChild, with kFuzzRunBudgetNs and
// kFuzzRunSeconds) and ends the process: status 3 when script or host
// objects were left alive, 4 when the run leaked memory, else 0. beforeEnd,
// when given, runs last at either end of the run (its own end or the
// budget's), and may end the process itself.
[[noreturn]] void FuzzRunAndExit(FuzzScript& script, void (*beforeEnd)() = nullptr);
