// The table classes of script arrays: one per element type (written once
// as a template over the stored type), structure arrays and the object-array
// cast wrapper. Their static members are the slot functions and the tables
// generated code reaches through an array's accessorTable; nobody calls them
// by name. Values travel as generated code passes them: 8- and 16-bit values
// widened to a whole 32-bit word, 64-bit ones as two words, Singles as one,
// results widened to 32 bits (integers) or on the x87 stack (floats).
// Element access is in RuntimeArrayAccess.cpp, Redim, Insert and Remove,
// Sort, SortWith and Shuffle in their own RuntimeArray*.cpp files, the
// wrapper in RuntimeArrayCastWrapper.cpp, the tables in RuntimeArrayTables.cpp.
#pragma once

#include <cstdint>

#include "Common/RuntimeArrayFoundation.h"
#include "Common/RuntimeStringFoundation.h"
#include "Universal/SimpleVector.h"

// How one element type is stored, passed, compared and referenced.
template <typename T, typename V = T>
struct PlainArrayElement {
  using Value = V;  // the stack word(s) a value travels in
  static constexpr bool kReferenced = false;
  static bool Equal(T a, T b) { return a == b; }  // floats: NaN matches nothing, 0 matches -0
  static void Lock(T) {}
  static void Unlock(T) {}
};

template <typename T>
struct ArrayElementTraits : PlainArrayElement<T> {};
template <>
struct ArrayElementTraits<int8_t> : PlainArrayElement<int8_t, int32_t> {};
template <>
struct ArrayElementTraits<uint8_t> : PlainArrayElement<uint8_t, uint32_t> {};
template <>
struct ArrayElementTraits<int16_t> : PlainArrayElement<int16_t, int32_t> {};
template <>
struct ArrayElementTraits<uint16_t> : PlainArrayElement<uint16_t, uint32_t> {};

template <>
struct ArrayElementTraits<stringStorage*> {
  using Value = stringStorage*;
  static constexpr bool kReferenced = true;
  static bool Equal(stringStorage* a, stringStorage* b);  // text, ignoring case
  static void Lock(stringStorage* s) { RuntimeLockString(s); }
  static void Unlock(stringStorage* s) { RuntimeUnlockString(s); }
};

template <>
struct ArrayElementTraits<RuntimeObject*> {
  using Value = RuntimeObject*;
  static constexpr bool kReferenced = true;
  static bool Equal(RuntimeObject* a, RuntimeObject* b) { return a == b; }
  static void Lock(RuntimeObject* o) { RuntimeLockObject(o); }
  static void Unlock(RuntimeObject* o) { RuntimeUnlockObject(o); }
};

// The slot functions of one element class. Get hands out a new reference
// to a String or Object element; Set takes its own reference on the value.
template <typename T>
struct ArrayElementClass {
  using Element = T;
  using Traits = ArrayElementTraits<T>;
  using Value = typename Traits::Value;

  // One dimension: slots 0 to 3 of LinearMethods.
  static Value GetLinear(RuntimeArrayObject* array, int32_t i);
  static void SetLinear(RuntimeArrayObject* array, Value value, int32_t i);
  static Value GetFastLinear(RuntimeArrayObject* array, int32_t i);
  static void SetFastLinear(RuntimeArrayObject* array, Value value, int32_t i);
  // Two dimensions: slots 0 to 3 of PlanarMethods.
  static Value GetPlanar(RuntimeArrayObject* array, int32_t i, int32_t j);
  static void SetPlanar(RuntimeArrayObject* array, Value value, int32_t i, int32_t j);
  static Value GetFastPlanar(RuntimeArrayObject* array, int32_t i, int32_t j);
  static void SetFastPlanar(RuntimeArrayObject* array, Value value, int32_t i, int32_t j);
  // Any count: `dimensions` int indices follow; slots 0 to 3 of Methods.
  static Value Get(RuntimeArrayObject* array, ...);
  static void Set(RuntimeArrayObject* array, Value value, ...);
  static Value GetFast(RuntimeArrayObject* array, ...);
  static void SetFast(RuntimeArrayObject* array, Value value, ...);
  // Slot 9 of LinearMethods: first position >= start (-1 = from the first)
  // holding value, or -1; a start above the bound or below -1 raises.
  static int32_t IndexOf(RuntimeArrayObject* array, Value value, int32_t start);
  // Slot 4 of LinearMethods: keeps elements 0 .. min(old, new bound); a
  // bound below -1 or a size that does not fit raises out of bounds, a
  // failed allocation nil object, and the array stays as it was. Dropped
  // String and Object elements are released once the array is rebuilt.
  static void RedimLinear(RuntimeArrayObject* array, int32_t newUpperBound);
  // Slot 4 of PlanarMethods and Methods: `dimensions` int bounds follow;
  // every element keeps its index tuple if the new bounds still hold it.
  static void Redim(RuntimeArrayObject* array, ...);
  // Slots 5 and 6 of LinearMethods: index 0 .. bound + 1 (Insert) or
  // 0 .. bound (Remove), else out of bounds. Insert takes its own
  // reference on the value; Remove releases the element after the array
  // has lost it.
  static void Insert(RuntimeArrayObject* array, int32_t index, Value value);
  static void Remove(RuntimeArrayObject* array, int32_t index);
  // Slots 7 and 8 of the ten numeric LinearMethods tables: ascending order.
  // SortWith takes the other arrays, ended by a null pointer, and reorders
  // them as the keys; an other array that is not one-dimensional with the
  // keys' bound raises out of bounds before anything moves.
  static void Sort(RuntimeArrayObject* array);
  static void SortWith(RuntimeArrayObject* array, ...);
  // Slot 10 of every table: a random order of all elements, all dimensions
  // taken as one sequence.
  static void Shuffle(RuntimeArrayObject* array);
  // Slot 15.
  static int32_t ArrayElementSize(RuntimeArrayObject* array);
};

// Members only the String class has.
template <typename T>
struct ArrayElementExtras {};
template <>
struct ArrayElementExtras<stringStorage*> {
  // Three-way text comparison, ignoring case (null is the empty string).
  static int32_t RuntimeStringCompare(stringStorage* a, stringStorage* b);
  static int32_t StringIndexOf(RuntimeArrayObject* array, stringStorage* value, int32_t start);
  // Slots 7 and 8 of the String LinearMethods: Sort and SortWith ordered by
  // RuntimeStringCompare; an empty array returns before any check.
  static void StringSort(RuntimeArrayObject* array);
  static void StringSortWith(RuntimeArrayObject* array, ...);
};

#define ARRAY_ELEMENT(code, cls, type)                                          \
  struct cls : ArrayElementClass<type>, ArrayElementExtras<type> {              \
    static constexpr int32_t kCode = code;                                      \
    static RuntimeArrayTable const LinearMethods, PlanarMethods, Methods;       \
  };
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT

// Arrays of fixed-size structures, any rank; element access always checks.
struct ArrayOfStructure {
  // The address of the element's bytes; a bad index raises and yields 0.
  static char* Get(RuntimeStructureArray* array, ...);
  // Copies elementSize bytes from source into the element.
  static void Set(RuntimeStructureArray* array, void const* source, ...);
  // Slot 4, any rank: as the general Redim of the element classes.
  static void Redim(RuntimeStructureArray* array, ...);
  // Slots 5 and 6 of a one-dimensional structure array (any other rank
  // raises out of bounds); Insert copies elementSize bytes from source.
  static void Insert(RuntimeStructureArray* array, int32_t index, void const* source);
  static void Remove(RuntimeStructureArray* array, int32_t index);
  // Slot 10: each structure moves whole.
  static void Shuffle(RuntimeStructureArray* array);
  static int32_t Ubound(RuntimeStructureArray* array, int32_t d);
  static int32_t ElementSize(RuntimeStructureArray* array);
  static RuntimeArrayTable const Methods;
};

// The wrapper's slots act on the wrapped array through its own table; the
// storing ones first check the object's class (illegal cast otherwise).
struct ObjectArrayCastWrapper {
  static RuntimeObject* Get(RuntimeArrayCastWrapper* wrapper, int32_t i);
  static void Set(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value, int32_t i);
  static RuntimeObject* GetFast(RuntimeArrayCastWrapper* wrapper, int32_t i);
  static void SetFast(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value, int32_t i);
  static void Redim(RuntimeArrayCastWrapper* wrapper, int32_t newUpperBound);
  static void Insert(RuntimeArrayCastWrapper* wrapper, int32_t index, RuntimeObject* value);
  static void Remove(RuntimeArrayCastWrapper* wrapper, int32_t index);
  static void Shuffle(RuntimeArrayCastWrapper* wrapper);
  static int32_t IndexOf(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value, int32_t start);
  static int32_t Ubound(RuntimeArrayCastWrapper* wrapper, int32_t d);
  // Drops the wrapper's reference on the wrapped array.
  static void Destructor(RuntimeArrayCastWrapper* wrapper);
  static int32_t ElementSize(RuntimeArrayCastWrapper* wrapper);
  static RuntimeArrayTable const Methods;
};

// Stores value at a linear position: takes a reference on a String or
// Object value, stores it, then releases the element it replaced.
template <typename T>
void ArraySet(RuntimeArrayObject* array, int32_t position, T value);
// The search behind IndexOf (see ArrayElementClass::IndexOf).
template <typename T>
int32_t ArrayIndexOf(RuntimeArrayObject* array, T value, int32_t start);

// Linear position of an index tuple under upper bounds (first index fastest).
int32_t LinearIndex(SimpleVector<int> const& indices, int32_t const* upperBounds);
// Whether every index is at most its dimension's upper bound.
bool IndexInBounds(SimpleVector<int> const& indices, int32_t const* upperBounds);
