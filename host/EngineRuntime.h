// The engine's own runtime as the host reaches it: the entries the host's
// code calls (objects, arrays, the nil-object exception) and the entries the
// host answers for the engine (EngineRuntimeNames.def). All are bound once
// through a lookup that finds them in the loaded plug-in, so one runtime
// (one class list, one object list, one set of exception classes) serves
// the process. Until bound every entry is 0 and the host's code that needs
// one gives its empty result instead.
#pragma once

#include <cstdint>

#include "Common/RuntimeArrayFoundation.h"

struct EngineRuntime {
  RuntimeObject* (*newObject)(RuntimeClass*) = nullptr;
  void (*lockObject)(RuntimeObject*) = nullptr;
  void (*unlockObject)(RuntimeObject*) = nullptr;
  void (*raiseNilObject)() = nullptr;
  RuntimeArrayObject* (*createArray)(int32_t dimensions, int32_t elementCode, ...) = nullptr;
};

using EngineLookup = void* (*)(char const* name);

// Binds every entry through lookup (which answers 0 for a name it lacks);
// returns how many names were not found.
int BindEngineRuntime(EngineLookup lookup);
EngineRuntime const& Engine();
// The bound address of an EngineRuntimeNames.def row, or 0 (also for any
// other name).
void* EngineEntry(char const* name);

// Raises the engine's nil-object exception (nothing when unbound). Callers
// return their empty result right after it.
void RaiseEngineNilObject();
