// The operation tables of script arrays: per element class one for one
// dimension (LinearMethods), one for two (PlanarMethods) and one for any
// other count (Methods), plus the structure-array and cast-wrapper tables,
// 38 in all. A 0 slot is an operation that shape does not have.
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

// Slots 7 and 8: numbers sort by value, strings by text, objects not at all.
template <typename C>
struct SortSlots {
  static void* Sort() { return SLOT(&C::Sort); }
  static void* SortWith() { return SLOT(&C::SortWith); }
};
template <>
struct SortSlots<ArrayOfString> {
  static void* Sort() { return SLOT(&ArrayOfString::StringSort); }
  static void* SortWith() { return SLOT(&ArrayOfString::StringSortWith); }
};
template <>
struct SortSlots<ArrayOfObject> {
  static void* Sort() { return nullptr; }
  static void* SortWith() { return nullptr; }
};

template <typename C>
RuntimeArrayTable LinearTable() {
  using L = LockSlots<typename C::Element>;
  return {{
      SLOT(&C::GetLinear), SLOT(&C::SetLinear), SLOT(&C::GetFastLinear), SLOT(&C::SetFastLinear),
      SLOT(&C::RedimLinear), SLOT(&C::Insert), SLOT(&C::Remove), SortSlots<C>::Sort(),
      SortSlots<C>::SortWith(), IndexOfSlot<C>(), SLOT(&C::Shuffle),
      SLOT(&ArrayUbound), L::Lock(), L::Unlock(), SLOT(&ArrayDestructor), SLOT(&C::ArrayElementSize),
  }};
}

// Planar and general tables differ only in their access entries; they have
// no Insert, Remove, Sort, SortWith or IndexOf.
template <typename C>
RuntimeArrayTable MultiTable(void* get, void* set, void* getFast, void* setFast) {
  using L = LockSlots<typename C::Element>;
  return {{
      get, set, getFast, setFast, SLOT(&C::Redim), nullptr, nullptr, nullptr, nullptr, nullptr,
      SLOT(&C::Shuffle),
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
    SLOT(&ArrayOfStructure::Set), SLOT(&ArrayOfStructure::Redim), SLOT(&ArrayOfStructure::Insert),
    SLOT(&ArrayOfStructure::Remove), nullptr, nullptr, nullptr, SLOT(&ArrayOfStructure::Shuffle),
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
