// The runtime entries only the host supplies, besides the Variant family.
#include "Common/RuntimeArrayClasses.h"
#include "host/EngineRuntime.h"
#include "host/HostBuiltins.h"

int32_t HostRuntimeStringCompare(Text a, Text b) { return ArrayOfString::RuntimeStringCompare(a, b); }

void* HostLoadFunctionPointerFromLibrary(Text, Text) { return nullptr; }

void HostRuntimeNilObject() { RaiseEngineNilObject(); }

void HostDebuggerHook() {}
void HostDisableAutoWaitCursor() {}
void HostEnableAutoWaitCursor() {}
