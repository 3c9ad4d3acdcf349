// The substitute host with the engine linked into the fuzz target: the
// QxScript class registered once, and a script object given a source and a
// context and compiled, as qxrun does it; and the run of a compiled script
// in a forked child with a budget, as the run targets make it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostClassRecords.h"
#include "host/PluginSession.h"

// Registers the engine's classes with the host; call once, before any input.
void FuzzStartHost();

class FuzzScript {
 public:
  // Compiles source (Precompile) with context (the runner's when null; the
  // script takes its own reference); its output and input go nowhere.
  explicit FuzzScript(std::string const& source, HostObject* context = nullptr);
  ~FuzzScript();
  FuzzScript(FuzzScript const&) = delete;
  FuzzScript& operator=(FuzzScript const&) = delete;

  // True when the compile reported no error.
  bool Compiled() const { return mErrors.empty(); }
  // The compile errors, each "line LINE: error NUMBER" (lines from 1).
  std::vector<std::string> const& Errors() const { return mErrors; }
  void Run() { mSession->Run(); }

 private:
  std::vector<std::string> mErrors;
  std::unique_ptr<ScriptSession> mSession;
};

// For a forked child: runs the compiled script, ending the process with
// status 0 once the run has taken budgetNs of run time (seen at the host's
// yields, which a running script gives about once per millisecond; first
// calling beforeBudgetExit when given) or seconds of wall time (a script
// stuck in one long runtime call): a script may loop forever. Returns when
// the run ends; false, said on standard error, when it left script or host
// objects alive.
bool FuzzRunInChild(FuzzScript& script, uint64_t budgetNs, unsigned seconds, void (*beforeBudgetExit)() = nullptr);
