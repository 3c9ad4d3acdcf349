// The resolver table.
#include "host/HostResolver.h"

#include <cstring>

#include "host/EngineRuntime.h"
#include "host/HostBuiltins.h"
#include "host/HostObjects.h"
#include "host/HostStrings.h"
#include "host/HostVariant.h"

namespace {

struct Row {
  char const* name;
  void* address;
};

Row const kHostRows[] = {
#define HOST_ENTRY(name, function) {#name, reinterpret_cast<void*>(&function)},
#include "host/HostEntries.def"
#undef HOST_ENTRY
};

constexpr int kEngineRowCount = 0
#define ENGINE_ENTRY(name) +1
#include "host/EngineRuntimeNames.def"
#undef ENGINE_ENTRY
    ;

}  // namespace

void* HostResolve(char const* name) {
  if (!name) return nullptr;
  for (Row const& row : kHostRows)
    if (strcmp(row.name, name) == 0) return row.address;
  return EngineEntry(name);
}

int HostResolverRowCount() { return (int)(sizeof kHostRows / sizeof kHostRows[0]) + kEngineRowCount; }
