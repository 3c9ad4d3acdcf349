// The forwarders: one entry slot each, filled from the resolver on first
// success and kept; cdecl calls with the forwarder's own arguments.
#include "Plugin/ZORVPluginInterface.h"

#include <cstdlib>

// Lets the engine call host services as plain functions: a call finds its entry by name, keeps the
// address in a static slot belonging to that one function, and calls through it with the declared
// signature. If the host serves no such entry, a forwarder returns its fallback and class
// registration does nothing.
void* ResolveHostEntry(void*& slot, char const* name) {
  if (!slot) slot = CallResolver(name);
  return slot;
}

namespace {

template <class F>
F Entry(void*& slot, char const* name) {
  return reinterpret_cast<F>(ResolveHostEntry(slot, name));
}

}  // namespace

#define QX_FORWARDER(result, name, entry, params, args, fallback) \
  result name params {                                            \
    static void* slot = nullptr;                                  \
    using Fn = result(*) params;                                  \
    Fn fn = Entry<Fn>(slot, entry);                               \
    if (!fn) return fallback;                                     \
    return fn args;                                               \
  }
#include "Plugin/ZORVForwarders.def"
#undef QX_FORWARDER

void SetClassConsoleSafe(ZORVclassDefinition* definition) { definition->flags |= kZORVClassConsoleSafe; }

// Meaningful only after the class is registered, because the host fills in dataOffset then.
void* ZORVGetClassData(ZORVobjectStruct* object, ZORVclassDefinition* definition) {
  return reinterpret_cast<char*>(object) + definition->dataOffset;
}

void ZORVRegisterClass(ZORVclassDefinition* definition) {
  static void* slot = nullptr;
  using Fn = void (*)(ZORVclassDefinition*);
  Fn fn = Entry<Fn>(slot, "PluginRegisterClass");
  if (!fn) return;
  if (ZORVGetQXVersion() < 5.9 && definition->methodCount > 0) {
    // Kept for the rest of the process: the host goes on reading it.
    ZORVoldMethodDefinition* old = static_cast<ZORVoldMethodDefinition*>(
        std::calloc(definition->methodCount, sizeof(ZORVoldMethodDefinition)));
    if (old) {
      for (uint32_t i = 0; i < definition->methodCount; ++i)
        old[i] = ZORVoldMethodDefinition{definition->methods[i].callback, definition->methods[i].word1,
                                         definition->methods[i].declaration};
      // From here on the array must not be indexed as ZORVmethodDefinition: its elements are three
      // words without flags, so in a 32-bit build record 2 starts at byte 24, not 32. methodCount
      // stays the same.
      definition->methods = reinterpret_cast<ZORVmethodDefinition*>(old);
    }
  }
  fn(definition);
}
