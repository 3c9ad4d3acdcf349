// The engine-entry lookup over the statically linked runtime.
#include "host/StaticEngineRuntime.h"

#include <cstring>

#include "Common/ObjectModel/RuntimeDelegateFoundation.h"
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeColorFoundation.h"
#include "Common/RuntimeInt64Foundation.h"
#include "Common/RuntimeMathFoundation.h"
#include "Common/RuntimeRandomFoundation.h"
#include "Common/RuntimeStringFoundation.h"
#include "host/EngineRuntime.h"

namespace {

struct Row {
  char const* name;
  void* address;
};

// The macro makes each name and its address from the same token, so the two cannot drift apart.
// The last two rows are written out by hand in addition to the list.
Row const kRows[] = {
#define ENGINE_ENTRY(name) {#name, reinterpret_cast<void*>(&name)},
#include "host/EngineRuntimeNames.def"
#undef ENGINE_ENTRY
    {"RuntimeNewObject", reinterpret_cast<void*>(&RuntimeNewObject)},
    {"RaiseNilObjectException", reinterpret_cast<void*>(&RaiseNilObjectException)},
};

}  // namespace

// Compares whole names, case included, from the first row on; an unknown name gives null.
void* StaticEngineLookup(char const* name) {
  for (Row const& row : kRows)
    if (strcmp(row.name, name) == 0) return row.address;
  return nullptr;
}

// Uses the same binder as LoadPlugin, but with this table in place of dlsym, so no plug-in has to
// be open.
int BindStaticEngineRuntime() { return BindEngineRuntime(StaticEngineLookup); }
