// The substitute host with the engine linked into the fuzz target: the
// QxScript class registered once, and a script object given a source and the
// runner's context and compiled, as qxrun does it.
#pragma once

#include <memory>
#include <string>

#include "host/PluginSession.h"

// Registers the engine's classes with the host; call once, before any input.
void FuzzStartHost();

class FuzzScript {
 public:
  // Compiles source (Precompile); its output and input go nowhere.
  explicit FuzzScript(std::string const& source);
  ~FuzzScript();
  FuzzScript(FuzzScript const&) = delete;
  FuzzScript& operator=(FuzzScript const&) = delete;

  // True when the compile reported no error.
  bool Compiled() const { return mCompiled; }
  void Run() { mSession->Run(); }

 private:
  bool mCompileFailed = false;
  bool mCompiled = false;
  std::unique_ptr<ScriptSession> mSession;
};
