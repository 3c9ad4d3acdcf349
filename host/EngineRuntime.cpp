// Binding of the engine's runtime entries.
#include "host/EngineRuntime.h"

#include <string_view>
#include <unordered_map>

namespace {

// A name's index here is also its index in sAddresses.
char const* const kEngineNames[] = {
#define ENGINE_ENTRY(name) #name,
#include "host/EngineRuntimeNames.def"
#undef ENGINE_ENTRY
};
constexpr int kEngineNameCount = sizeof(kEngineNames) / sizeof(kEngineNames[0]);

void* sAddresses[kEngineNameCount];
EngineRuntime sEngine;

template <typename F>
int Bind(F& slot, EngineLookup lookup, char const* name) {
  // The caller's entry names must match the slots' signatures, since the cast checks nothing.
  slot = reinterpret_cast<F>(lookup(name));
  return slot ? 0 : 1;
}

}  // namespace

// Continues after a miss so that the count is complete; each name not found leaves its slot null.
int BindEngineRuntime(EngineLookup lookup) {
  int missing = 0;
  for (int i = 0; i < kEngineNameCount; ++i) {
    sAddresses[i] = lookup(kEngineNames[i]);
    if (!sAddresses[i]) ++missing;
  }
  missing += Bind(sEngine.newObject, lookup, "RuntimeNewObject");
  missing += Bind(sEngine.lockObject, lookup, "RuntimeLockObject");
  missing += Bind(sEngine.unlockObject, lookup, "RuntimeUnlockObject");
  missing += Bind(sEngine.raiseNilObject, lookup, "RaiseNilObjectException");
  missing += Bind(sEngine.createArray, lookup, "CreateArray");
  return missing;
}

EngineRuntime const& Engine() { return sEngine; }

void* EngineEntry(char const* name) {
  // Building a string_view from null is undefined, so null is answered first.
  if (!name) return nullptr;
  // Built on the first call. The keys view string literals, which outlive the map, and the values
  // are indexes, so addresses bound later are still found.
  static std::unordered_map<std::string_view, int> const sIndex = [] {
    std::unordered_map<std::string_view, int> index;
    for (int i = 0; i < kEngineNameCount; ++i) index.emplace(kEngineNames[i], i);
    return index;
  }();
  auto found = sIndex.find(name);
  return found != sIndex.end() ? sAddresses[found->second] : nullptr;
}

void RaiseEngineNilObject() {
  if (sEngine.raiseNilObject) sEngine.raiseNilObject();
}
