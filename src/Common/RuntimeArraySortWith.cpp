// SortWith of one-dimensional script arrays (slot 8): sorts the key array as
// Sort does and gives every other array named in the call (ended by a null
// pointer) the same reordering, so rows kept in parallel arrays stay
// together. The keys stay put while positions are sorted; then each array is
// reordered in place along the cycles of that permutation, its elements
// moved as raw bytes of their width (references keep their counts). Every
// other array is checked, and everything the call needs allocated, before
// anything moves.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeArrayOperations.h"
#include "Common/RuntimeArraySorting.h"
#include "Universal/YieldPacer.h"

namespace {

// Where an array's elements are: a wrapper's are in the array it wraps
// (its own copy of the address goes stale when that array is rebuilt).
char* ElementsOf(RuntimeArray* array) {
  if (array->accessorTable == &ObjectArrayCastWrapper::Methods)
    return static_cast<char*>(reinterpret_cast<RuntimeArrayCastWrapper*>(array)->wrappedArray->buffer);
  return static_cast<char*>(array->buffer);
}

// buffer[i] becomes what stood at buffer[index[i]]; each element moves once.
template <typename Unit>
void RemapBuffer(Unit* buffer, int32_t const* index, int32_t n, uint8_t* visited) {
  std::memset(visited, 0, (size_t)n);
  for (int32_t start = 0; start < n; ++start) {
    if (visited[start]) continue;
    visited[start] = 1;
    if (index[start] == start) continue;
    Unit saved = buffer[start];
    int32_t cur = start;
    for (int32_t next = index[cur]; next != start; next = index[cur]) {
      buffer[cur] = buffer[next];
      cur = next;
      visited[cur] = 1;
    }
    buffer[cur] = saved;
  }
}

// The same for elements of any other width, through one saved block.
void RemapBlocks(char* buffer, size_t width, int32_t const* index, int32_t n, uint8_t* visited,
                 char* saved) {
  std::memset(visited, 0, (size_t)n);
  for (int32_t start = 0; start < n; ++start) {
    if (visited[start]) continue;
    visited[start] = 1;
    if (index[start] == start) continue;
    std::memcpy(saved, buffer + start * width, width);
    int32_t cur = start;
    for (int32_t next = index[cur]; next != start; next = index[cur]) {
      std::memcpy(buffer + cur * width, buffer + next * width, width);
      cur = next;
      visited[cur] = 1;
    }
    std::memcpy(buffer + cur * width, saved, width);
  }
}

// Floats move as integers of their width, so no bit pattern changes.
void Remap(char* buffer, int32_t width, int32_t const* index, int32_t n, uint8_t* visited, char* saved) {
  if (!buffer || width <= 0) return;
  switch (width) {
    case 1: return RemapBuffer(reinterpret_cast<uint8_t*>(buffer), index, n, visited);
    case 2: return RemapBuffer(reinterpret_cast<uint16_t*>(buffer), index, n, visited);
    case 4: return RemapBuffer(reinterpret_cast<uint32_t*>(buffer), index, n, visited);
    case 8: return RemapBuffer(reinterpret_cast<uint64_t*>(buffer), index, n, visited);
    default: return RemapBlocks(buffer, (size_t)width, index, n, visited, saved);
  }
}

using UboundFunction = int32_t (*)(RuntimeArray*, int32_t);

template <typename T>
void ArraySortWithOthers(RuntimeArrayObject* array, va_list& others, ArrayCompare<T> compare) {
  int32_t ub = array->upperBounds[0];
  int32_t widest = (int32_t)sizeof(T);
  bool aligned = true;
  va_list scan;
  va_copy(scan, others);
  while (RuntimeArray* other = va_arg(scan, RuntimeArray*)) {
    UboundFunction fp = ArraySlot<UboundFunction>(other, kArraySlotUbound);
    QX_ASSERT(fp);
    if (fp(other, -1) != 1 || fp(other, 1) != ub) {
      aligned = false;
      break;
    }
    widest = std::max(widest, ArrayElementBytes(other));
  }
  va_end(scan);
  if (!aligned) {
    RaiseOutOfBoundsException();
    return;
  }
  NoteLongWork(uint64_t(ub + 1) * uint64_t(widest));
  if (ub < 0 || !array->buffer) return;

  int32_t n = ub + 1;
  char inlineBlock[16];
  auto* index = static_cast<int32_t*>(AllocateArrayMemory((uint64_t)n * 4));
  auto* visited = static_cast<uint8_t*>(AllocateArrayMemory((uint64_t)n));
  char* saved = widest <= (int32_t)sizeof inlineBlock ? inlineBlock
                                                      : static_cast<char*>(AllocateArrayMemory((uint64_t)widest));
  if (index && visited && saved) {
    for (int32_t k = 0; k < n; ++k) index[k] = k;
    indirectQuicksort<T>(static_cast<T const*>(array->buffer), index, 0, ub, compare);
    Remap(static_cast<char*>(array->buffer), (int32_t)sizeof(T), index, n, visited, saved);
    while (RuntimeArray* other = va_arg(others, RuntimeArray*))
      Remap(ElementsOf(other), ArrayElementBytes(other), index, n, visited, saved);
  } else {
    RaiseNilObjectException();
  }
  std::free(index);
  std::free(visited);
  if (saved != inlineBlock) std::free(saved);
}

}  // namespace

template <typename T>
void ArrayElementClass<T>::SortWith(RuntimeArrayObject* array, ...) {
  va_list others;
  va_start(others, array);
  ArraySortWithOthers<T>(array, others, nullptr);
  va_end(others);
}

void ArrayElementExtras<stringStorage*>::StringSortWith(RuntimeArrayObject* array, ...) {
  if (!array || !array->buffer || array->upperBounds[0] < 0) return;
  QX_ASSERT(1 == array->dimensions);
  va_list others;
  va_start(others, array);
  ArraySortWithOthers<stringStorage*>(array, others, &ArrayOfString::RuntimeStringCompare);
  va_end(others);
}

// The ten numeric classes; strings have StringSortWith, objects nothing.
template void ArrayElementClass<int8_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<uint8_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<int16_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<uint16_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<int32_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<uint32_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<int64_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<uint64_t>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<float>::SortWith(RuntimeArrayObject*, ...);
template void ArrayElementClass<double>::SortWith(RuntimeArrayObject*, ...);
