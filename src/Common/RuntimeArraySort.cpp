// Sort of one-dimensional script arrays (slot 7): ascending order in place,
// numbers by the value order of their type, strings by RuntimeStringCompare
// (ignoring case; the empty string first). Elements move without any change
// of reference count. Object, structure and multi-dimensional arrays have no
// Sort slot.
#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeArraySorting.h"
#include "Universal/YieldPacer.h"

namespace {

template <typename T>
void ArraySort(RuntimeArrayObject* array, ArrayCompare<T> compare) {
  if (!array || !array->buffer || array->upperBounds[0] < 0) return;
  QX_ASSERT(1 == array->dimensions);
  NoteLongWork(uint64_t(array->upperBounds[0] + 1) * sizeof(T));
  quicksort<T>(static_cast<T*>(array->buffer), 0, array->upperBounds[0], compare);
}

}  // namespace

template <typename T>
void ArrayElementClass<T>::Sort(RuntimeArrayObject* array) {
  ArraySort<T>(array, nullptr);
}

void ArrayElementExtras<stringStorage*>::StringSort(RuntimeArrayObject* array) {
  ArraySort<stringStorage*>(array, &ArrayOfString::RuntimeStringCompare);
}

// The ten numeric classes; strings sort by text, objects not at all.
template void ArrayElementClass<int8_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<uint8_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<int16_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<uint16_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<int32_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<uint32_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<int64_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<uint64_t>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<float>::Sort(RuntimeArrayObject*);
template void ArrayElementClass<double>::Sort(RuntimeArrayObject*);
