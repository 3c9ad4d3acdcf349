// Shuffle of script arrays (slot 10, every table): a Fisher-Yates shuffle
// from the last element down over all elements in storage order, so
// elements of multi-dimensional arrays move between rows and columns. It
// draws rnd exactly count - 1 times, so a given generator state always
// gives the same permutation. References move without count changes.
#include <algorithm>
#include <cstring>

#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeArrayOperations.h"
#include "Common/RuntimeRandomFoundation.h"
#include "Universal/YieldPacer.h"

namespace {

// 0 <= j <= i; rnd is a multiple of 2^-20, so the product is exact.
inline int32_t Draw(int32_t i) {
  int32_t j = (int32_t)(rnd() * ((double)i + 1));
  return j > i ? i : j;
}

template <typename T>
void ArrayShuffleLoop(T* buffer, int32_t count) {
  for (int32_t i = count - 1; i >= 1; --i) std::swap(buffer[i], buffer[Draw(i)]);
}

// Structures move whole, exchanged a piece at a time through the stack, so
// the shuffle needs no allocation at all.
void ArrayShuffleLoop(char* buffer, int32_t count, size_t elementSize) {
  for (int32_t i = count - 1; i >= 1; --i) {
    int32_t j = Draw(i);
    if (j == i) continue;
    char* a = buffer + (size_t)i * elementSize;
    char* b = buffer + (size_t)j * elementSize;
    char piece[64];
    for (size_t done = 0; done < elementSize; done += sizeof piece) {
      size_t n = std::min(sizeof piece, elementSize - done);
      std::memcpy(piece, a + done, n);
      std::memcpy(a + done, b + done, n);
      std::memcpy(b + done, piece, n);
    }
  }
}

// Moved as integers of the element's width: no float changes a bit.
template <size_t Width>
struct Unit;
template <> struct Unit<1> { using Type = uint8_t; };
template <> struct Unit<2> { using Type = uint16_t; };
template <> struct Unit<4> { using Type = uint32_t; };
template <> struct Unit<8> { using Type = uint64_t; };

template <typename T>
void ArrayShuffle(RuntimeArrayObject* array) {
  if (!array || !array->buffer) return;
  int64_t count = ArrayElementCount(array, (int32_t)sizeof(T));
  if (count < 2) return;
  NoteLongWork(uint64_t(count) * sizeof(T));
  ArrayShuffleLoop(static_cast<typename Unit<sizeof(T)>::Type*>(array->buffer), (int32_t)count);
}

void ArrayShuffle(RuntimeStructureArray* array) {
  if (!array || !array->buffer || array->elementSize <= 0) return;
  int64_t count = ArrayElementCount(array, array->elementSize);
  if (count < 2) return;
  NoteLongWork(uint64_t(count) * uint64_t(array->elementSize));
  ArrayShuffleLoop(static_cast<char*>(array->buffer), (int32_t)count, (size_t)array->elementSize);
}

}  // namespace

template <typename T>
void ArrayElementClass<T>::Shuffle(RuntimeArrayObject* array) {
  ArrayShuffle<T>(array);
}

void ArrayOfStructure::Shuffle(RuntimeStructureArray* array) { ArrayShuffle(array); }

#define ARRAY_ELEMENT(code, cls, type) template void ArrayElementClass<type>::Shuffle(RuntimeArrayObject*);
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
