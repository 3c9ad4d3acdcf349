#include "FuzzHost.h"

#include <cstdio>
#include <cstdlib>

#include "Plugin/QXScript.h"
#include "host/HostObjects.h"
#include "host/HostResolver.h"
#include "host/RunnerContext.h"
#include "host/StaticEngineRuntime.h"

void FuzzStartHost() {
  BindStaticEngineRuntime();
  ZORVPluginMain(&HostResolve);
  if (!HostFindClass("QxScript")) {
    std::fprintf(stderr, "the engine registered no QxScript class\n");
    std::abort();
  }
}

FuzzScript::FuzzScript(std::string const& source) {
  ScriptEvents events;
  events.compileError = [this](unsigned, int, std::string const&) { mCompileFailed = true; };
  mSession.reset(new ScriptSession(events));
  HostObject* context = NewRunnerContext("fuzz.qxs", {"one", "two"});
  bool accepted = mSession->SetSource(source) && mSession->SetContext(context);
  HostUnlockObject(context);
  if (!accepted) {
    std::fprintf(stderr, "the engine refused a source or a context\n");
    std::abort();
  }
  mSession->Precompile();
  mCompiled = !mCompileFailed;
}

FuzzScript::~FuzzScript() = default;
