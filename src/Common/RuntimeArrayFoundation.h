// Script arrays: the array records generated code reads at fixed offsets,
// the element codes, the sixteen-slot operation table every array carries,
// and the entries that make, wrap, measure, lock and destroy arrays. The
// per-element-type slot functions are in RuntimeArrayClasses.h. Arrays are
// objects of the static class "Array" of the object model. Script's thread
// only. Entries in extern "C" are cdecl, exported under their plain names;
// failures raise script exceptions and yield 0 (or -1 where stated).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"

enum RuntimeArrayElementCode : int32_t {
#define ARRAY_ELEMENT(code, cls, type) kArrayElement_##cls = code,
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
};

constexpr int32_t kArrayElementCodeCount = 0
#define ARRAY_ELEMENT(code, cls, type) +1
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
    ;
static_assert(kArrayElementCodeCount == 12, "the compiler numbers twelve element codes");

enum RuntimeArraySlot : int32_t {
#define ARRAY_SLOT(n, name) kArraySlot##name = n,
#include "Common/RuntimeArraySlots.def"
#undef ARRAY_SLOT
  kArraySlotCount
};
static_assert(kArraySlotCount == 16, "generated code indexes a 16-slot table");

// Slot n holds a cdecl function taking the array first, or 0 where the
// table's shape has no such operation (the compiler never calls it there).
struct RuntimeArrayTable {
  void* slots[kArraySlotCount];
};

// What every array kind begins with.
struct RuntimeArray {
  RuntimeObject header;  // vtable 0, class "Array"
  RuntimeArrayTable const* accessorTable;
  void* buffer;  // 0 when the array holds no element
};

// An array of element code 0 to 11; 44 + 4 x dimensions bytes.
struct RuntimeArrayObject {
  RuntimeObject header;
  RuntimeArrayTable const* accessorTable;
  void* buffer;
  int32_t dimensions;
  int32_t bufferLength;     // bytes
  int32_t growthIncrement;  // elements an Insert adds to a full buffer
  int32_t upperBounds[];    // first dimension first; -1 = empty
};

// An array of fixed-size structures; 48 + 4 x dimensions bytes.
struct RuntimeStructureArray {
  RuntimeObject header;
  RuntimeArrayTable const* accessorTable;
  void* buffer;
  int32_t elementSize;
  int32_t dimensions;
  int32_t bufferLength;
  int32_t growthIncrement;
  int32_t upperBounds[];
};

// A one-dimensional object array seen through a class check on stores.
struct RuntimeArrayCastWrapper {
  RuntimeObject header;
  RuntimeArrayTable const* accessorTable;
  void* buffer;  // the wrapped buffer when the wrapper was made; stale later, never read
  RuntimeArrayObject* wrappedArray;  // the wrapper holds a reference on it
  RuntimeClass* elementClass;        // class or interface every stored object satisfies
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(RuntimeArrayObject, accessorTable) == 24 &&
                  offsetof(RuntimeArrayObject, buffer) == 28 &&
                  offsetof(RuntimeArrayObject, dimensions) == 32 &&
                  offsetof(RuntimeArrayObject, bufferLength) == 36 &&
                  offsetof(RuntimeArrayObject, growthIncrement) == 40 &&
                  offsetof(RuntimeArrayObject, upperBounds) == 44 && sizeof(RuntimeArrayObject) == 44,
              "array layout is read by generated code");
static_assert(offsetof(RuntimeStructureArray, elementSize) == 32 &&
                  offsetof(RuntimeStructureArray, dimensions) == 36 &&
                  offsetof(RuntimeStructureArray, bufferLength) == 40 &&
                  offsetof(RuntimeStructureArray, growthIncrement) == 44 &&
                  offsetof(RuntimeStructureArray, upperBounds) == 48,
              "structure array layout is read by generated code");
static_assert(offsetof(RuntimeArrayCastWrapper, wrappedArray) == 32 &&
                  sizeof(RuntimeArrayCastWrapper) == 40,
              "cast wrapper layout");
#endif

// Growth increment of a new or just rebuilt array.
constexpr int32_t kArrayInitialGrowthIncrement = 16;

extern "C" {

// A new array with one reference: dimensions >= 1, an element code, then one
// int upper bound per dimension; elements zero (0, empty string, nil). A size
// beyond 2^31 - 1 bytes or a bound below -1 raises out of bounds, a failed
// buffer allocation nil object; the array is then returned with every upper
// bound -1 and no buffer. A failed record allocation raises nil object and
// yields 0.
RuntimeArrayObject* CreateArray(int32_t dimensions, int32_t elementCode, ...);
// The same for structures of elementSize bytes (no references held).
RuntimeStructureArray* RuntimeCreateStructureArray(int32_t dimensions, int32_t elementSize, ...);
// A referenced view of a one-dimensional object array that checks the class
// of stored objects; a wrapper is re-made around its inner array with the new
// class. Nil array: 0. Nil class or any other array: the array, locked.
RuntimeArray* RuntimeCreateArrayCastWrapper(RuntimeArray* array, RuntimeClass* cls);
// Upper bound of the first dimension; nil raises nil object and yields 0.
int32_t RuntimeUBound(RuntimeArray* array);
// Upper bound of dimension d (1-based), the dimension count for -1; nil
// raises nil object and yields -1.
int32_t RuntimeUBound2Param(RuntimeArray* array, int32_t d);
// The object entries under array names.
void RuntimeLockArray(RuntimeArray* array);
void RuntimeUnlockArray(RuntimeArray* array);
void RuntimeLockUnlockArrays(RuntimeArray* newArray, RuntimeArray* oldArray);
}

// Services for the other array operations.

// Bytes per element of a code 0 to 11 (another code: broken invariant).
int32_t ElementSize(int32_t elementCode);
// The table of a code by shape: one, two, or any other number of dimensions.
RuntimeArrayTable const* ChooseAccessorTable(int32_t dimensions, int32_t elementCode);
// Elements under the bounds, product(u + 1), counted without overflow: -1
// when a bound is below -1, 0 when one is -1, limit + 1 for any product
// beyond limit (0 <= limit < 2^31).
int64_t BoundedElementCount(int32_t dimensions, int32_t const* upperBounds, int64_t limit);
// Makes a zeroed buffer of elementSize x product(u + 1) bytes (none when the
// product is 0). On a size that does not fit (or a bound below -1) raises out
// of bounds, on a failed allocation nil object; then every bound becomes -1
// and there is no buffer. Returns whether the buffer is as the bounds say.
bool CreateArrayBuffer(void*& buffer, int32_t& bufferLength, int32_t dimensions,
                       int32_t* upperBounds, int32_t elementSize);
// The exit function of the "Array" class: runs the array's slot 14.
void DisposeArray(RuntimeObject* array);
// The class record every array names; its exit function set.
RuntimeClass* ArrayClass();

// Slot 11 of the element tables: -1 gives the dimension count, 1..count the
// bound; any other d raises out of bounds and yields -1.
int32_t ArrayUbound(RuntimeArrayObject* array, int32_t d);
// Slot 14 of the element and structure tables: releases the elements (the
// array reads as empty meanwhile) and frees the buffer.
void ArrayDestructor(RuntimeArray* array);

// Every array buffer and record comes from here and goes back through free;
// nullptr (or a size beyond the address space) fails without throwing.
void* AllocateArrayMemory(uint64_t bytes);
// Replaces the allocator (tests inject failures; it must return memory that
// free releases); nullptr restores malloc. Returns the previous one.
using RuntimeArrayAllocator = void* (*)(size_t bytes);
RuntimeArrayAllocator SetRuntimeArrayAllocator(RuntimeArrayAllocator allocator);

// The slot of an array's table as a function of type F (0 when empty).
template <typename F>
inline F ArraySlot(RuntimeArray const* array, RuntimeArraySlot slot) {
  return reinterpret_cast<F>(array->accessorTable->slots[slot]);
}
template <typename F, typename A>
inline F ArraySlot(A const* array, RuntimeArraySlot slot) {
  return ArraySlot<F>(reinterpret_cast<RuntimeArray const*>(array), slot);
}
