// The resolver table.
#include "host/HostResolver.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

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

// Every entry is reached through a guard: compiled code and the plug-in
// call them, and nothing the C++ library throws may travel into either. A
// caught failure gives the entry's empty result.
template <auto F>
struct Guard;
template <typename R, typename... A, R (*F)(A...)>
struct Guard<F> {
  static R Call(A... a) {
    try {
      return F(a...);
    } catch (...) {
      return R();
    }
  }
};

Row const kHostRows[] = {
#define HOST_ENTRY(name, function) {#name, reinterpret_cast<void*>(&Guard<&function>::Call)},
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
  // Asked some hundreds of times per compile: an index, made once.
  static std::unordered_map<std::string_view, void*> const sIndex = [] {
    std::unordered_map<std::string_view, void*> index;
    for (Row const& row : kHostRows) index.emplace(row.name, row.address);  // the first row wins
    return index;
  }();
  auto found = sIndex.find(name);
  return found != sIndex.end() ? found->second : EngineEntry(name);
}

int HostResolverRowCount() { return (int)(sizeof kHostRows / sizeof kHostRows[0]) + kEngineRowCount; }
