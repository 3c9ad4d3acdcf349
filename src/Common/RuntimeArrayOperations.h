// Pieces the array operations that rebuild or reorder a buffer share
// (Redim, Insert, Remove, Sort, SortWith, Shuffle): element width and
// release through the array's own table, bounded scratch space that never
// throws, and the size limit of a buffer. Private to the runtime's array
// files.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "Common/RuntimeArrayFoundation.h"
#include "Universal/assertToDebugStr.h"

// bufferLength is a signed 32-bit field.
constexpr int64_t kLargestArrayBuffer = INT32_MAX;

// Insert doubles the growth increment after each enlargement up to this.
constexpr int32_t kLargestGrowthIncrement = 131072;

using ArrayElementUnlock = void (*)(void*);

// Bytes per element, from slot 15 (every table has it).
template <typename A>
inline int32_t ArrayElementBytes(A* array) {
  auto elementGetter = ArraySlot<int32_t (*)(A*)>(array, kArraySlotElementSize);
  QX_ASSERT(elementGetter);
  return elementGetter(array);
}

// Slot 13: set only for String and Object arrays, whose elements are one
// pointer each.
template <typename A>
inline ArrayElementUnlock ArrayElementRelease(A* array) {
  return ArraySlot<ArrayElementUnlock>(array, kArraySlotElementUnlock);
}

// Elements of a buffer under its bounds, or 0 when some bound is below 0;
// never more than bufferLength holds.
template <typename Record>
inline int64_t ArrayElementCount(Record const* array, int32_t elementBytes) {
  int64_t count = BoundedElementCount(array->dimensions, array->upperBounds, kLargestArrayBuffer);
  if (count < 0 || count > kLargestArrayBuffer) return 0;
  if (elementBytes > 0 && count * elementBytes > array->bufferLength) {
    QX_ASSERT(!"bounds beyond the buffer");
    return 0;
  }
  return count;
}

// A few 32-bit words for one call: inline when few, otherwise from the
// array allocator; check ok() before use (the allocation may fail).
class ArrayScratch {
 public:
  explicit ArrayScratch(uint64_t words)
      : mWords(words <= kInline ? mInline : static_cast<int32_t*>(AllocateArrayMemory(words * 4))) {}
  ~ArrayScratch() {
    if (mWords != mInline) std::free(mWords);
  }
  ArrayScratch(ArrayScratch const&) = delete;
  ArrayScratch& operator=(ArrayScratch const&) = delete;

  bool ok() const { return mWords != nullptr; }
  int32_t* words() const { return mWords; }

 private:
  static constexpr uint64_t kInline = 16;
  int32_t mInline[kInline];
  int32_t* mWords;
};
