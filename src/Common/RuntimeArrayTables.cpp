// The operation tables of script arrays: per element class one for one
// dimension (LinearMethods), one for two (PlanarMethods) and one for any
// other count (Methods), plus the structure-array and cast-wrapper tables,
// 38 in all. A 0 slot is an operation that shape does not have. Slots marked
// "to come" belong to operations not built yet (Redim, Insert, Remove, Sort,
// SortWith, Shuffle); the compiler must not emit their calls until they are.
#include "Common/RuntimeArrayClasses.h"

#define SLOT(fn) reinterpret_cast<void*>(fn)

namespace {

// Slots 12 and 13: only String and Object elements hold references.
template <typename T>
struct LockSlots {
  static void* Lock() { return nullptr; }
  static void* Unlock() { return nullptr; }
};
template <>
struct LockSlots<stringStorage*> {
  static void* Lock() { return SLOT(&RuntimeLockString); }
  static void* Unlock() { return SLOT(&RuntimeUnlockString); }
};
template <>
struct LockSlots<RuntimeObject*> {
  static void* Lock() { return SLOT(&RuntimeLockObject); }
  static void* Unlock() { return SLOT(&RuntimeUnlockObject); }
};

template <typename C>
void* IndexOfSlot() {
  return SLOT(&C::IndexOf);
}
template <>
void* IndexOfSlot<ArrayOfString>() {
  return SLOT(&ArrayOfString::StringIndexOf);
}

template <typename C>
RuntimeArrayTable LinearTable() {
  using L = LockSlots<typename C::Element>;
  return {{
      SLOT(&C::GetLinear), SLOT(&C::SetLinear), SLOT(&C::GetFastLinear), SLOT(&C::SetFastLinear),
      nullptr,  // 4 RedimLinear: to come
      nullptr,  // 5 Insert: to come
      nullptr,  // 6 Remove: to come
      nullptr,  // 7 Sort (StringSort; none for objects): to come
      nullptr,  // 8 SortWith (StringSortWith; none for objects): to come
      IndexOfSlot<C>(),
      nullptr,  // 10 Shuffle: to come
      SLOT(&ArrayUbound), L::Lock(), L::Unlock(), SLOT(&ArrayDestructor), SLOT(&C::ArrayElementSize),
  }};
}

// Planar and general tables differ only in their access entries.
template <typename C>
RuntimeArrayTable MultiTable(void* get, void* set, void* getFast, void* setFast) {
  using L = LockSlots<typename C::Element>;
  return {{
      get, set, getFast, setFast,
      nullptr,  // 4 Redim: to come
      nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr,  // 10 Shuffle: to come
      SLOT(&ArrayUbound), L::Lock(), L::Unlock(), SLOT(&ArrayDestructor), SLOT(&C::ArrayElementSize),
  }};
}

}  // namespace

#define ARRAY_ELEMENT(code, cls, type)                                                           \
  RuntimeArrayTable const cls::LinearMethods = LinearTable<cls>();                               \
  RuntimeArrayTable const cls::PlanarMethods = MultiTable<cls>(                                  \
      SLOT(&cls::GetPlanar), SLOT(&cls::SetPlanar), SLOT(&cls::GetFastPlanar), SLOT(&cls::SetFastPlanar)); \
  RuntimeArrayTable const cls::Methods =                                                         \
      MultiTable<cls>(SLOT(&cls::Get), SLOT(&cls::Set), SLOT(&cls::GetFast), SLOT(&cls::SetFast));
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT

// Structure access always checks, so it also stands in the Fast slots.
RuntimeArrayTable const ArrayOfStructure::Methods = {{
    SLOT(&ArrayOfStructure::Get), SLOT(&ArrayOfStructure::Set), SLOT(&ArrayOfStructure::Get),
    SLOT(&ArrayOfStructure::Set),
    nullptr,  // 4 Redim: to come
    nullptr,  // 5 Insert: to come
    nullptr,  // 6 Remove: to come
    nullptr, nullptr, nullptr,
    nullptr,  // 10 Shuffle: to come
    SLOT(&ArrayOfStructure::Ubound), nullptr, nullptr, SLOT(&ArrayDestructor),
    SLOT(&ArrayOfStructure::ElementSize),
}};

// Sort and SortWith stay 0: object arrays have neither.
RuntimeArrayTable const ObjectArrayCastWrapper::Methods = {{
    SLOT(&ObjectArrayCastWrapper::Get), SLOT(&ObjectArrayCastWrapper::Set),
    SLOT(&ObjectArrayCastWrapper::GetFast), SLOT(&ObjectArrayCastWrapper::SetFast),
    SLOT(&ObjectArrayCastWrapper::Redim), SLOT(&ObjectArrayCastWrapper::Insert),
    SLOT(&ObjectArrayCastWrapper::Remove), nullptr, nullptr, SLOT(&ObjectArrayCastWrapper::IndexOf),
    SLOT(&ObjectArrayCastWrapper::Shuffle), SLOT(&ObjectArrayCastWrapper::Ubound), nullptr, nullptr,
    SLOT(&ObjectArrayCastWrapper::Destructor), SLOT(&ObjectArrayCastWrapper::ElementSize),
}};
