/*
 * Puts the engine under a host inside the process, compiles a source into a script session and
 * runs it under two time limits. FuzzStartHost has to come first, since the session needs the
 * registered class. The constructor gathers errors through its event callback while Precompile
 * runs, and FuzzRunInChild later runs that same session. The limits sit in file globals because
 * the yield hook takes no arguments, so they serve one run at a time.
 */
#include "FuzzHost.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Plugin/QXScript.h"
#include "Universal/YieldPacer.h"
#include "host/HostObjects.h"
#include "host/HostResolver.h"
#include "host/RunnerContext.h"
#include "host/StaticEngineRuntime.h"

namespace {

uint64_t sRunStart = 0;
uint64_t sRunBudgetNs = 0;
void (*sBeforeBudgetExit)() = nullptr;

// Past the budget the script is taken as runaway: the child ends well.
void CheckRunTime() {
  if (MonotonicNanoseconds() - sRunStart <= sRunBudgetNs) return;
  if (sBeforeBudgetExit) sBeforeBudgetExit();
  _exit(0);
}

}  // namespace

void FuzzStartHost() {
  BindStaticEngineRuntime();
  ZORVPluginMain(&HostResolve);
  if (!HostFindClass("QxScript")) {
    std::fprintf(stderr, "the engine registered no QxScript class\n");
    std::abort();
  }
}

FuzzScript::FuzzScript(std::string const& source, HostObject* context) {
  ScriptEvents events;
  events.compileError = [this](unsigned line, int number, std::string const&) {
    mErrors.push_back("line " + std::to_string(line + 1) + ": error " + std::to_string(number));
  };
  mSession.reset(new ScriptSession(events));
  if (!context) context = NewRunnerContext("fuzz.qxs", {"one", "two"});
  bool accepted = mSession->SetSource(source) && mSession->SetContext(context);
  // Gives up the reference held here, the caller's as well as one made above.
  HostUnlockObject(context);
  if (!accepted) {
    std::fprintf(stderr, "the engine refused a source or a context\n");
    std::abort();
  }
  mSession->Precompile();
}

FuzzScript::~FuzzScript() = default;

bool FuzzRunInChild(FuzzScript& script, uint64_t budgetNs, unsigned seconds, void (*beforeBudgetExit)()) {
  // The fuzzer's own alarm handler would report a timeout.
  signal(SIGALRM, SIG_DFL);
  alarm(seconds);
  sRunBudgetNs = budgetNs;
  sBeforeBudgetExit = beforeBudgetExit;
  HostSetYieldHook(&CheckRunTime);
  sRunStart = MonotonicNanoseconds();
  // Counted before the run, because the context's own host objects are alive already.
  int hostObjects = HostLiveObjectCount();
  script.Run();
  HostSetYieldHook(nullptr);
  if (CountAllocatedObjects() != 0 || HostLiveObjectCount() != hostObjects) {
    std::fprintf(stderr, "after the run: %d script objects, host objects %d -> %d\n",
                 int(CountAllocatedObjects()), hostObjects, int(HostLiveObjectCount()));
    return false;
  }
  return true;
}
