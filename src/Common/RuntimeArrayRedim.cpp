// Redim of script arrays (slot 4): new upper bounds, same dimension count;
// every element whose index tuple exists under both the old and the new
// bounds keeps that tuple. The array takes its new buffer and bounds before
// the dropped String and Object elements are released, so a destructor that
// runs then sees a consistent array and may change it; the old buffer is
// ours alone by then. Sizes are worked out in 64 bits; a size that cannot be
// or a buffer that cannot be allocated leaves the array as it was.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeArrayOperations.h"

namespace {

// Releases what the array dropped (pointers gathered at the start of the
// old buffer) and frees that buffer. Touches nothing of the array: a
// destructor may change it or even end it.
void ReleaseDropped(ArrayElementUnlock unlock, void* oldBuffer, int64_t dropped) {
  void** elements = static_cast<void**>(oldBuffer);
  for (int64_t k = 0; k < dropped; ++k) unlock(elements[k]);
  std::free(oldBuffer);
}

// One dimension: the kept elements move with one block copy, only the new
// range is cleared; nothing happens when the bound stays.
void ArrayRedim1Dimension(RuntimeArrayObject* array, int32_t n) {
  QX_ASSERT(1 == array->dimensions);
  int32_t u = array->upperBounds[0];
  if (n == u) return;
  int32_t s = ArrayElementBytes(array);
  int64_t bytes = ((int64_t)n + 1) * s;
  if (n < -1 || bytes > kLargestArrayBuffer) {
    RaiseOutOfBoundsException();
    return;
  }
  char* fresh = nullptr;
  char* old = static_cast<char*>(array->buffer);
  int64_t oldCount = old ? ArrayElementCount(array, s) : 0;
  if (bytes > 0) {
    fresh = static_cast<char*>(AllocateArrayMemory((uint64_t)bytes));
    if (!fresh) {
      RaiseNilObjectException();
      return;
    }
    // Spare capacity left by Insert is never copied: past the old bound
    // every element reads as zero.
    int64_t keep = std::min<int64_t>(oldCount, (int64_t)n + 1) * s;
    if (keep > 0) std::memcpy(fresh, old, (size_t)keep);
    std::memset(fresh + keep, 0, (size_t)(bytes - keep));
  }
  ArrayElementUnlock unlock = ArrayElementRelease(array);
  array->buffer = fresh;
  array->bufferLength = (int32_t)bytes;
  array->growthIncrement = kArrayInitialGrowthIncrement;
  array->upperBounds[0] = fresh ? n : -1;

  int64_t dropped = 0;
  if (unlock && old) {
    void** elements = reinterpret_cast<void**>(old);
    for (int64_t k = (int64_t)n + 1; k < oldCount; ++k) elements[dropped++] = elements[k];
  }
  if (unlock)
    ReleaseDropped(unlock, old, dropped);
  else
    std::free(old);
}

// Copies one element between linear positions of two buffers.
inline void ArrayRedimElementCopy(int32_t s, char* newBuffer, int64_t newPosition, char const* oldBuffer,
                                  int64_t oldPosition) {
  std::memcpy(newBuffer + newPosition * s, oldBuffer + oldPosition * s, (size_t)s);
}

// Any rank: a new zeroed buffer, every old element visited by its index
// tuple in linear order (first index fastest) and either copied to the same
// tuple of the new layout or dropped.
template <typename Record>
void ArrayRedim(Record* array, int32_t const* bounds) {
  int32_t d = array->dimensions;
  int32_t s = ArrayElementBytes(array);
  // A bound below -1 is no size: two of them would multiply into a buffer
  // that no index reaches.
  int64_t limit = s > 0 ? kLargestArrayBuffer / s : kLargestArrayBuffer;
  int64_t count = BoundedElementCount(d, bounds, limit);
  if (count < 0 || count > limit) {
    RaiseOutOfBoundsException();
    return;
  }
  int64_t bytes = count * s;

  char* old = static_cast<char*>(array->buffer);
  int64_t oldCount = old ? ArrayElementCount(array, s) : 0;
  ArrayScratch tuple(oldCount > 0 ? (uint64_t)d : 0);
  char* fresh = bytes > 0 ? static_cast<char*>(AllocateArrayMemory((uint64_t)bytes)) : nullptr;
  if (!tuple.ok() || (bytes > 0 && !fresh)) {
    std::free(fresh);
    RaiseNilObjectException();
    return;
  }
  if (fresh) std::memset(fresh, 0, (size_t)bytes);

  ArrayElementUnlock unlock = ArrayElementRelease(array);
  int64_t dropped = 0;
  if (oldCount > 0 && s > 0) {
    int32_t* c = tuple.words();
    std::fill(c, c + d, 0);
    for (int64_t oldPosition = 0; oldPosition < oldCount; ++oldPosition) {
      bool kept = true;
      int64_t newPosition = 0, stride = 1;
      for (int32_t k = 0; k < d; ++k) {
        kept = kept && c[k] <= bounds[k];
        newPosition += c[k] * stride;
        stride *= (int64_t)bounds[k] + 1;
      }
      if (kept)
        ArrayRedimElementCopy(s, fresh, newPosition, old, oldPosition);
      else if (unlock)  // gathered in old linear order behind what was visited
        reinterpret_cast<void**>(old)[dropped++] = reinterpret_cast<void**>(old)[oldPosition];
      for (int32_t k = 0; k < d && ++c[k] > array->upperBounds[k]; ++k) c[k] = 0;
    }
  }

  array->buffer = fresh;
  array->bufferLength = (int32_t)bytes;
  array->growthIncrement = kArrayInitialGrowthIncrement;
  std::copy(bounds, bounds + d, array->upperBounds);
  if (unlock)
    ReleaseDropped(unlock, old, dropped);
  else
    std::free(old);
}

// The variadic slot: `dimensions` int bounds.
template <typename Record>
void RedimFromArguments(Record* array, va_list& arguments) {
  ArrayScratch bounds((uint64_t)array->dimensions);
  if (!bounds.ok()) {
    RaiseNilObjectException();
    return;
  }
  for (int32_t k = 0; k < array->dimensions; ++k) bounds.words()[k] = va_arg(arguments, int);
  ArrayRedim(array, bounds.words());
}

}  // namespace

template <typename T>
void ArrayElementClass<T>::RedimLinear(RuntimeArrayObject* array, int32_t newUpperBound) {
  ArrayRedim1Dimension(array, newUpperBound);
}

template <typename T>
void ArrayElementClass<T>::Redim(RuntimeArrayObject* array, ...) {
  va_list arguments;
  va_start(arguments, array);
  RedimFromArguments(array, arguments);
  va_end(arguments);
}

void ArrayOfStructure::Redim(RuntimeStructureArray* array, ...) {
  va_list arguments;
  va_start(arguments, array);
  RedimFromArguments(array, arguments);
  va_end(arguments);
}

#define ARRAY_ELEMENT(code, cls, type)                                              \
  template void ArrayElementClass<type>::RedimLinear(RuntimeArrayObject*, int32_t); \
  template void ArrayElementClass<type>::Redim(RuntimeArrayObject*, ...);
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
