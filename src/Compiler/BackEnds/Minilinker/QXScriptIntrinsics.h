// The runtime function table (link name -> entry address, names compared
// without regard to case) and the runtime state a run starts and stops: the
// runtime's correspondent and the class list.
#pragma once

#include "Plugin/QxScriptCorrespondent.h"
#include "Universal/stringmap.h"

using QxScriptFunctionTable = StringMap<void*>;

// Clears the correspondent and the class list.
void InitQxScriptRuntime();
void SetRuntimeCorrespondent(QxScriptCorrespondent* correspondent);
QxScriptCorrespondent* GetRuntimeCorrespondent();

extern "C" {
// Frees every class record on the class list (also the runtime's "RuntimeExit").
void ExitQxScriptRuntime();
}
