// Making, wrapping, measuring, locking and destroying script arrays (see
// header). Relies on the object model for the "Array" class and the
// live-object list and on the exception module for the exceptions. Sizes
// are worked out in 64 bits and memory comes from malloc, so that neither a
// huge bound nor a failed allocation can corrupt an array or throw into
// generated code.
#include "Common/RuntimeArrayFoundation.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Universal/YieldPacer.h"
#include "Universal/assertToDebugStr.h"

#define ARRAY_FOUNDATION_SOURCE "RuntimeArrayFoundation"

namespace {

RuntimeArrayAllocator sAllocator = nullptr;

constexpr int64_t kLargestBuffer = INT32_MAX;  // bufferLength is a signed 32-bit field

// Where the dimension count, bounds and length of either record layout lie.
struct ArrayShape {
  int32_t dimensions;
  int32_t* upperBounds;
  int32_t* bufferLength;
};

bool IsStructureArray(RuntimeArray const* array) {
  return array->accessorTable == &ArrayOfStructure::Methods;
}

ArrayShape ShapeOf(RuntimeArray* array) {
  if (IsStructureArray(array)) {
    auto* s = reinterpret_cast<RuntimeStructureArray*>(array);
    return {s->dimensions, s->upperBounds, &s->bufferLength};
  }
  auto* a = reinterpret_cast<RuntimeArrayObject*>(array);
  return {a->dimensions, a->upperBounds, &a->bufferLength};
}

int32_t Ubound(int32_t dimensions, int32_t const* upperBounds, int32_t d) {
  if (d == -1) return dimensions;
  if (d < 1 || d > dimensions) {
    RaiseOutOfBoundsException();
    return -1;
  }
  return upperBounds[d - 1];
}

// The record of an array: header, table, bounds from the argument list,
// buffer; entered into the live-object list. 0 (nil object raised) when the
// record itself cannot be made.
template <typename Record>
Record* MakeArray(int32_t dimensions, RuntimeArrayTable const* table, int32_t elementSize,
                  va_list& bounds) {
  Record* out = static_cast<Record*>(AllocateArrayMemory(sizeof(Record) + 4ull * (uint32_t)dimensions));
  if (!out) {
    RaiseNilObjectException();
    return nullptr;
  }
  std::memset(out, 0, sizeof(Record));
  out->header.objectClass = ArrayClass();
  out->header.refCount = 1;
  out->accessorTable = table;
  if constexpr (std::is_same_v<Record, RuntimeStructureArray>) out->elementSize = elementSize;
  out->dimensions = dimensions;
  out->growthIncrement = kArrayInitialGrowthIncrement;
  for (int32_t d = 0; d < dimensions; ++d) out->upperBounds[d] = va_arg(bounds, int);
  CreateArrayBuffer(out->buffer, out->bufferLength, dimensions, out->upperBounds, elementSize);
  RegisterNewArrayInstance(&out->header);
  return out;
}

// A new array for the caller, unless a script handler took an exception
// raised while it was made: then nothing would ever release it.
template <typename Record>
Record* HandOut(Record* array, void const* entryFrame) {
  if (!array || !ReturnTakenByHandler(entryFrame)) return array;
  RuntimeUnlockArray(reinterpret_cast<RuntimeArray*>(array));
  return nullptr;
}

bool IsWrapper(RuntimeArray const* array) {
  return array->accessorTable == &ObjectArrayCastWrapper::Methods;
}

}  // namespace

void* AllocateArrayMemory(uint64_t bytes) {
  if (bytes > SIZE_MAX) return nullptr;
  // Filling or copying a large buffer takes long enough for the yield pace.
  NoteLongWork(bytes);
  return sAllocator ? sAllocator((size_t)bytes) : std::malloc((size_t)bytes);
}

RuntimeArrayAllocator SetRuntimeArrayAllocator(RuntimeArrayAllocator allocator) {
  RuntimeArrayAllocator previous = sAllocator;
  sAllocator = allocator;
  return previous;
}

RuntimeClass* ArrayClass() {
  RuntimeClass* cls = ArrayClassRecord();
  cls->exitFunction = DisposeArray;
  return cls;
}

int32_t ElementSize(int32_t elementCode) {
  switch (elementCode) {
#define ARRAY_ELEMENT(code, cls, type) \
  case code:                           \
    return (int32_t)sizeof(type);
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
  }
  QX_ASSERT_AT(false, ARRAY_FOUNDATION_SOURCE, 164, "false");
  return 0;
}

RuntimeArrayTable const* ChooseAccessorTable(int32_t dimensions, int32_t elementCode) {
  switch (elementCode) {
#define ARRAY_ELEMENT(code, cls, type)                       \
  case code:                                                 \
    return dimensions == 1   ? &cls::LinearMethods           \
           : dimensions == 2 ? &cls::PlanarMethods           \
                             : &cls::Methods;
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
  }
  QX_ASSERT_AT(false, ARRAY_FOUNDATION_SOURCE, 2652, "false");
  return nullptr;
}

int64_t BoundedElementCount(int32_t dimensions, int32_t const* upperBounds, int64_t limit) {
  QX_ASSERT(limit >= 0 && limit < kLargestBuffer + 1);
  for (int32_t d = 0; d < dimensions; ++d)
    if (upperBounds[d] < -1) return -1;
  for (int32_t d = 0; d < dimensions; ++d)
    if (upperBounds[d] == -1) return 0;
  int64_t count = 1;
  for (int32_t d = 0; d < dimensions; ++d) {
    count *= (int64_t)upperBounds[d] + 1;
    if (count > limit) return limit + 1;
  }
  return count;
}

bool CreateArrayBuffer(void*& buffer, int32_t& bufferLength, int32_t dimensions,
                       int32_t* upperBounds, int32_t elementSize) {
  buffer = nullptr;
  bufferLength = 0;
  // A bound below -1 would let two negative factors multiply into a
  // positive size that no index could ever address; elements without bytes
  // fit in any number.
  int64_t limit = elementSize > 0 ? kLargestBuffer / elementSize : kLargestBuffer;
  int64_t count = BoundedElementCount(dimensions, upperBounds, limit);
  bool fits = count >= 0 && (count <= limit || elementSize == 0);
  bool empty = count == 0;
  int64_t bytes = elementSize > 0 && fits ? count * elementSize : 0;
  if (fits && (empty || bytes == 0)) return true;
  if (fits) {
    buffer = AllocateArrayMemory((uint64_t)bytes);
    if (buffer) {
      std::memset(buffer, 0, (size_t)bytes);
      bufferLength = (int32_t)bytes;
      return true;
    }
  }
  // No bound may promise elements the buffer does not hold.
  for (int32_t d = 0; d < dimensions; ++d) upperBounds[d] = -1;
  if (fits)
    RaiseNilObjectException();
  else
    RaiseOutOfBoundsException();
  return false;
}

extern "C" {

RuntimeArrayObject* CreateArray(int32_t dimensions, int32_t elementCode, ...) {
  QX_ASSERT(dimensions >= 1);
  RuntimeArrayTable const* table = ChooseAccessorTable(dimensions, elementCode);
  va_list bounds;
  va_start(bounds, elementCode);
  RuntimeArrayObject* out =
      MakeArray<RuntimeArrayObject>(dimensions, table, ElementSize(elementCode), bounds);
  va_end(bounds);
  return HandOut(out, __builtin_frame_address(0));
}

RuntimeStructureArray* RuntimeCreateStructureArray(int32_t dimensions, int32_t elementSize, ...) {
  QX_ASSERT(dimensions >= 1 && elementSize >= 0);
  va_list bounds;
  va_start(bounds, elementSize);
  RuntimeStructureArray* out =
      MakeArray<RuntimeStructureArray>(dimensions, &ArrayOfStructure::Methods, elementSize, bounds);
  va_end(bounds);
  return HandOut(out, __builtin_frame_address(0));
}

RuntimeArray* RuntimeCreateArrayCastWrapper(RuntimeArray* array, RuntimeClass* cls) {
  if (!array) return nullptr;
  // Re-wrapping checks against the new class; keeping the old wrapper
  // would let objects of the old class through the narrower cast.
  RuntimeArray* inner =
      IsWrapper(array) ? reinterpret_cast<RuntimeArray*>(
                             reinterpret_cast<RuntimeArrayCastWrapper*>(array)->wrappedArray)
                       : array;
  if (!cls || inner->accessorTable != &ArrayOfObject::LinearMethods) {
    RuntimeLockArray(array);
    return array;
  }
  auto* out = static_cast<RuntimeArrayCastWrapper*>(AllocateArrayMemory(sizeof(RuntimeArrayCastWrapper)));
  if (!out) {
    RaiseNilObjectException();
    return nullptr;
  }
  std::memset(out, 0, sizeof(*out));
  out->header.objectClass = ArrayClass();
  out->header.refCount = 1;
  out->accessorTable = &ObjectArrayCastWrapper::Methods;
  out->buffer = inner->buffer;
  RuntimeLockArray(inner);
  out->wrappedArray = reinterpret_cast<RuntimeArrayObject*>(inner);
  out->elementClass = cls;
  RegisterNewArrayInstance(&out->header);
  return reinterpret_cast<RuntimeArray*>(out);
}

int32_t RuntimeUBound(RuntimeArray* array) {
  if (!array) {
    RaiseNilObjectException();
    return 0;
  }
  auto ubound = ArraySlot<int32_t (*)(RuntimeArray*, int32_t)>(array, kArraySlotUbound);
  QX_ASSERT_AT(ubound != nullptr, ARRAY_FOUNDATION_SOURCE, 2681, "fp");
  return ubound(array, 1);
}

int32_t RuntimeUBound2Param(RuntimeArray* array, int32_t d) {
  if (!array) {
    RaiseNilObjectException();
    return -1;
  }
  auto ubound = ArraySlot<int32_t (*)(RuntimeArray*, int32_t)>(array, kArraySlotUbound);
  QX_ASSERT_AT(ubound != nullptr, ARRAY_FOUNDATION_SOURCE, 2705, "fp");
  return ubound(array, d);
}

void RuntimeLockArray(RuntimeArray* array) { RuntimeLockObject(reinterpret_cast<RuntimeObject*>(array)); }

void RuntimeUnlockArray(RuntimeArray* array) {
  RuntimeUnlockObject(reinterpret_cast<RuntimeObject*>(array));
}

void RuntimeLockUnlockArrays(RuntimeArray* newArray, RuntimeArray* oldArray) {
  RuntimeLockUnlockObjects(reinterpret_cast<RuntimeObject*>(newArray),
                           reinterpret_cast<RuntimeObject*>(oldArray));
}

}  // extern "C"

int32_t ArrayUbound(RuntimeArrayObject* array, int32_t d) {
  return Ubound(array->dimensions, array->upperBounds, d);
}

int32_t ArrayOfStructure::Ubound(RuntimeStructureArray* array, int32_t d) {
  return ::Ubound(array->dimensions, array->upperBounds, d);
}

int32_t ArrayOfStructure::ElementSize(RuntimeStructureArray* array) { return array->elementSize; }

void DisposeArray(RuntimeObject* object) {
  QX_ASSERT_AT(object != nullptr, ARRAY_FOUNDATION_SOURCE, 2798, "array");
  auto* array = reinterpret_cast<RuntimeArray*>(object);
  auto destructor = ArraySlot<void (*)(RuntimeArray*)>(array, kArraySlotDestructor);
  if (destructor) destructor(array);
}

void ArrayDestructor(RuntimeArray* array) {
  QX_ASSERT_AT(array != nullptr, ARRAY_FOUNDATION_SOURCE, 1354, "array");
  void* buffer = array->buffer;
  ArrayShape shape = ShapeOf(array);
  int32_t length = *shape.bufferLength;
  // Only String and Object arrays release elements, one pointer each, and
  // never more than the buffer holds, whatever the bounds say.
  int64_t held = length / (int64_t)sizeof(void*);
  int64_t count = BoundedElementCount(shape.dimensions, shape.upperBounds, held);
  if (count < 0 || count > held) count = count < 0 ? 0 : held;
  // Whatever runs while the elements are released sees an empty array.
  for (int32_t d = 0; d < shape.dimensions; ++d) shape.upperBounds[d] = -1;
  array->buffer = nullptr;
  *shape.bufferLength = 0;
  auto unlock = ArraySlot<void (*)(void*)>(array, kArraySlotElementUnlock);
  if (buffer && unlock) {
    void** elements = static_cast<void**>(buffer);
    for (int64_t k = 0; k < count; ++k) unlock(elements[k]);
  }
  std::free(buffer);
}
