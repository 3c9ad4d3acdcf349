// Insert and Remove of one-dimensional script arrays (slots 5 and 6).
// Insert keeps spare capacity and enlarges a full buffer by the growth
// increment, which doubles up to 131072 elements; Remove rebuilds the buffer
// at its exact size and resets the increment. Remove installs the new buffer
// and bound before it releases the removed String or Object element, so the
// destructor that may run then sees a consistent array and may change it.
// A size that does not fit or a failed allocation leaves the array as it was.
#include <cstdint>
#include <cstring>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeArrayOperations.h"
#include "Universal/YieldPacer.h"

namespace {

// A new buffer of `bytes` (not cleared), 0 when it cannot be had.
inline char* ArrayRemoveAllocate(int64_t bytes) {
  return static_cast<char*>(AllocateArrayMemory((uint64_t)bytes));
}

inline void ArrayInsertElementCopy(char* element, void const* value, int32_t s) {
  std::memcpy(element, value, (size_t)s);
}

// Stores the s bytes at value as element index; false (the array as it
// was) when the index or the size is refused.
template <typename Record>
bool ArrayInsert(Record* array, int32_t index, void const* value) {
  int32_t u = array->upperBounds[0];
  // At the largest bound (only elements without bytes get there) there is
  // no next one.
  if (index < 0 || index > (int64_t)u + 1 || u == INT32_MAX) {
    RaiseOutOfBoundsException();
    return false;
  }
  int32_t s = ArrayElementBytes(array);
  int64_t needed = ((int64_t)u + 2) * s;
  if (needed > kLargestArrayBuffer) {
    RaiseOutOfBoundsException();
    return false;
  }
  if (s == 0) {  // structures without fields: only the bound moves
    array->upperBounds[0] = u + 1;
    return true;
  }
  char* buffer = static_cast<char*>(array->buffer);
  size_t at = (size_t)index * (size_t)s, used = (size_t)(u + 1) * (size_t)s;
  if (array->bufferLength < needed) {
    int64_t minimumBufferSize = needed;
    int64_t length = (int64_t)array->bufferLength + (int64_t)array->growthIncrement * s;
    if (length > kLargestArrayBuffer) length = kLargestArrayBuffer;
    QX_ASSERT(length >= minimumBufferSize);
    char* fresh = ArrayRemoveAllocate(length);
    if (!fresh) {
      RaiseNilObjectException();
      return false;
    }
    if (buffer) {
      std::memcpy(fresh, buffer, at);
      std::memcpy(fresh + at + s, buffer + at, used - at);
    }
    // Before the old buffer goes: the value may be one of its elements.
    ArrayInsertElementCopy(fresh + at, value, s);
    std::free(buffer);
    array->buffer = fresh;
    array->bufferLength = (int32_t)length;
    if (array->growthIncrement < kLargestGrowthIncrement) array->growthIncrement *= 2;
  } else {
    // A structure read from this array's own tail moves up with it.
    uintptr_t source = (uintptr_t)value;
    if (source >= (uintptr_t)(buffer + at) && source < (uintptr_t)(buffer + used)) source += (uintptr_t)s;
    NoteLongWork(used - at);
    std::memmove(buffer + at + s, buffer + at, used - at);
    std::memmove(buffer + at, reinterpret_cast<void const*>(source), (size_t)s);
  }
  array->upperBounds[0] = u + 1;
  return true;
}

template <typename Record>
void ArrayRemove(Record* array, int32_t index) {
  int32_t u = array->upperBounds[0];
  if (index < 0 || index > u) {
    RaiseOutOfBoundsException();
    return;
  }
  int32_t s = ArrayElementBytes(array);
  char* old = static_cast<char*>(array->buffer);
  ArrayElementUnlock unlock = ArrayElementRelease(array);
  void* removed = nullptr;
  if (unlock && old) std::memcpy(&removed, old + (size_t)index * s, sizeof removed);

  size_t at = (size_t)index * (size_t)s, rest = (size_t)(u - index) * (size_t)s;
  size_t length = (size_t)u * (size_t)s;
  char* fresh = length > 0 ? ArrayRemoveAllocate((int64_t)length) : nullptr;
  if (fresh) {
    std::memcpy(fresh, old, at);
    std::memcpy(fresh + at, old + at + s, rest);
    array->buffer = fresh;
    array->bufferLength = (int32_t)length;
    std::free(old);
  } else if (length > 0) {
    // No memory for the exact buffer: close the gap in place, the last
    // slot becomes spare capacity.
    NoteLongWork(rest);
    std::memmove(old + at, old + at + s, rest);
  } else {
    array->buffer = nullptr;
    array->bufferLength = 0;
    std::free(old);
  }
  array->growthIncrement = kArrayInitialGrowthIncrement;
  array->upperBounds[0] = u - 1;
  // Last: the release may run script code that changes or ends the array.
  if (unlock) unlock(removed);
}

// Structure tables serve every rank, so a script can reach these slots on
// a structure array of another rank: refuse it instead of asserting.
bool OneDimension(RuntimeStructureArray* array) {
  if (array->dimensions == 1) return true;
  RaiseOutOfBoundsException();
  return false;
}

}  // namespace

template <typename T>
void ArrayElementClass<T>::Insert(RuntimeArrayObject* array, int32_t index, Value value) {
  QX_ASSERT(1 == array->dimensions);
  T element = static_cast<T>(value);
  // The lock only counts, so taking the reference after the store runs no
  // script code in between.
  if (ArrayInsert(array, index, &element)) Traits::Lock(element);
}

template <typename T>
void ArrayElementClass<T>::Remove(RuntimeArrayObject* array, int32_t index) {
  QX_ASSERT(1 == array->dimensions);
  ArrayRemove(array, index);
}

void ArrayOfStructure::Insert(RuntimeStructureArray* array, int32_t index, void const* source) {
  if (OneDimension(array)) ArrayInsert(array, index, source);
}

void ArrayOfStructure::Remove(RuntimeStructureArray* array, int32_t index) {
  if (OneDimension(array)) ArrayRemove(array, index);
}

#define ARRAY_ELEMENT(code, cls, type)                                                          \
  template void ArrayElementClass<type>::Insert(RuntimeArrayObject*, int32_t,                   \
                                                ArrayElementClass<type>::Value);                \
  template void ArrayElementClass<type>::Remove(RuntimeArrayObject*, int32_t);
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
