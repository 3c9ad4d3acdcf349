// Element access of script arrays: the Get, Set, GetFast and SetFast slots
// of every element class and shape, IndexOf, structure element access, and
// the index helpers the other array operations share. Index arithmetic wraps
// in 32 bits instead of overflowing: the unchecked slots trust their caller,
// but a bad index there must not become undefined behaviour in this code.
#include <cstdarg>
#include <cstring>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Universal/assertToDebugStr.h"

// A Single's Set slots take the value as generated code pushes it, one
// unpromoted word before the indices; va_start finds the indices after it
// all the same, but clang warns about the unpromoted type.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

#define ARRAY_FOUNDATION_SOURCE "RuntimeArrayFoundation"

namespace {

inline bool InBounds(int32_t index, int32_t upperBound) { return index >= 0 && index <= upperBound; }

inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// i + (u0 + 1) x j.
inline int32_t PlanarPosition(int32_t const* bounds, int32_t i, int32_t j) {
  return Wrap((uint32_t)i + ((uint32_t)bounds[0] + 1u) * (uint32_t)j);
}

// Reads `dimensions` indices from the argument list into a linear
// position; with checking, stops at the first bad index and returns false.
bool ReadPosition(int32_t dimensions, int32_t const* bounds, va_list& indices, bool check,
                  int32_t& position) {
  uint32_t pos = 0, stride = 1;
  for (int32_t d = 0; d < dimensions; ++d) {
    int32_t index = va_arg(indices, int);
    if (check && !InBounds(index, bounds[d])) return false;
    pos += (uint32_t)index * stride;
    stride *= (uint32_t)bounds[d] + 1u;
  }
  position = Wrap(pos);
  return true;
}

template <typename T>
inline T* ElementAt(RuntimeArrayObject* array, int32_t position) {
  return static_cast<T*>(array->buffer) + position;
}

// A read hands out its own reference on a String or Object element.
template <typename T>
inline typename ArrayElementTraits<T>::Value Read(RuntimeArrayObject* array, int32_t position) {
  T element = *ElementAt<T>(array, position);
  ArrayElementTraits<T>::Lock(element);
  return element;
}

template <typename T>
inline typename ArrayElementTraits<T>::Value Refuse() {
  RaiseOutOfBoundsException();
  return typename ArrayElementTraits<T>::Value{};
}

}  // namespace

template <typename T>
void ArraySet(RuntimeArrayObject* array, int32_t position, T value) {
  QX_ASSERT_AT(array != nullptr, ARRAY_FOUNDATION_SOURCE, 1319, "array");
  T* element = ElementAt<T>(array, position);
  // The old value is released only once the element no longer holds it:
  // what its release runs must not find it still stored here.
  T old = *element;
  ArrayElementTraits<T>::Lock(value);
  *element = value;
  ArrayElementTraits<T>::Unlock(old);
}

template <typename T>
int32_t ArrayIndexOf(RuntimeArrayObject* array, T value, int32_t start) {
  if (!array || !array->buffer || array->upperBounds[0] < 0) return -1;
  int32_t last = array->upperBounds[0];
  if (start > last || start < -1) {
    RaiseOutOfBoundsException();
    return -1;
  }
  for (int32_t k = start < 0 ? 0 : start; k <= last; ++k)
    if (ArrayElementTraits<T>::Equal(*ElementAt<T>(array, k), value)) return k;
  return -1;
}

template <typename T>
auto ArrayElementClass<T>::GetLinear(RuntimeArrayObject* array, int32_t i) -> Value {
  if (!InBounds(i, array->upperBounds[0])) return Refuse<T>();
  return Read<T>(array, i);
}

template <typename T>
void ArrayElementClass<T>::SetLinear(RuntimeArrayObject* array, Value value, int32_t i) {
  if (!InBounds(i, array->upperBounds[0])) {
    RaiseOutOfBoundsException();
    return;
  }
  ArraySet<T>(array, i, static_cast<T>(value));
}

template <typename T>
auto ArrayElementClass<T>::GetFastLinear(RuntimeArrayObject* array, int32_t i) -> Value {
  return Read<T>(array, i);
}

template <typename T>
void ArrayElementClass<T>::SetFastLinear(RuntimeArrayObject* array, Value value, int32_t i) {
  ArraySet<T>(array, i, static_cast<T>(value));
}

template <typename T>
auto ArrayElementClass<T>::GetPlanar(RuntimeArrayObject* array, int32_t i, int32_t j) -> Value {
  int32_t const* u = array->upperBounds;
  if (!InBounds(i, u[0]) || !InBounds(j, u[1])) return Refuse<T>();
  return Read<T>(array, PlanarPosition(u, i, j));
}

template <typename T>
void ArrayElementClass<T>::SetPlanar(RuntimeArrayObject* array, Value value, int32_t i, int32_t j) {
  int32_t const* u = array->upperBounds;
  if (!InBounds(i, u[0]) || !InBounds(j, u[1])) {
    RaiseOutOfBoundsException();
    return;
  }
  ArraySet<T>(array, PlanarPosition(u, i, j), static_cast<T>(value));
}

template <typename T>
auto ArrayElementClass<T>::GetFastPlanar(RuntimeArrayObject* array, int32_t i, int32_t j) -> Value {
  return Read<T>(array, PlanarPosition(array->upperBounds, i, j));
}

template <typename T>
void ArrayElementClass<T>::SetFastPlanar(RuntimeArrayObject* array, Value value, int32_t i,
                                         int32_t j) {
  ArraySet<T>(array, PlanarPosition(array->upperBounds, i, j), static_cast<T>(value));
}

template <typename T>
auto ArrayElementClass<T>::Get(RuntimeArrayObject* array, ...) -> Value {
  va_list indices;
  va_start(indices, array);
  int32_t position = 0;
  bool ok = ReadPosition(array->dimensions, array->upperBounds, indices, true, position);
  va_end(indices);
  if (!ok) return Refuse<T>();
  return Read<T>(array, position);
}

template <typename T>
void ArrayElementClass<T>::Set(RuntimeArrayObject* array, Value value, ...) {
  va_list indices;
  va_start(indices, value);
  int32_t position = 0;
  bool ok = ReadPosition(array->dimensions, array->upperBounds, indices, true, position);
  va_end(indices);
  if (!ok) {
    RaiseOutOfBoundsException();
    return;
  }
  ArraySet<T>(array, position, static_cast<T>(value));
}

template <typename T>
auto ArrayElementClass<T>::GetFast(RuntimeArrayObject* array, ...) -> Value {
  va_list indices;
  va_start(indices, array);
  int32_t position = 0;
  ReadPosition(array->dimensions, array->upperBounds, indices, false, position);
  va_end(indices);
  return Read<T>(array, position);
}

template <typename T>
void ArrayElementClass<T>::SetFast(RuntimeArrayObject* array, Value value, ...) {
  va_list indices;
  va_start(indices, value);
  int32_t position = 0;
  ReadPosition(array->dimensions, array->upperBounds, indices, false, position);
  va_end(indices);
  ArraySet<T>(array, position, static_cast<T>(value));
}

template <typename T>
int32_t ArrayElementClass<T>::IndexOf(RuntimeArrayObject* array, Value value, int32_t start) {
  // A narrow value is compared as the element it would be stored as.
  return ArrayIndexOf<T>(array, static_cast<T>(value), start);
}

template <typename T>
int32_t ArrayElementClass<T>::ArrayElementSize(RuntimeArrayObject*) {
  return (int32_t)sizeof(T);
}

#define ARRAY_ELEMENT(code, cls, type)        \
  template struct ArrayElementClass<type>;    \
  template void ArraySet<type>(RuntimeArrayObject*, int32_t, type); \
  template int32_t ArrayIndexOf<type>(RuntimeArrayObject*, type, int32_t);
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT

bool ArrayElementTraits<stringStorage*>::Equal(stringStorage* a, stringStorage* b) {
  return ArrayElementExtras<stringStorage*>::RuntimeStringCompare(a, b) == 0;
}

int32_t ArrayElementExtras<stringStorage*>::RuntimeStringCompare(stringStorage* a, stringStorage* b) {
  // Bringing two encodings together allocates; a failure there must not
  // escape into generated code, and ordering the texts as unequal is safe.
  try {
    int r = string(a).Compare(string(b));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  } catch (...) {
    return a < b ? -1 : 1;
  }
}

int32_t ArrayElementExtras<stringStorage*>::StringIndexOf(RuntimeArrayObject* array,
                                                          stringStorage* value, int32_t start) {
  return ArrayIndexOf<stringStorage*>(array, value, start);
}

char* ArrayOfStructure::Get(RuntimeStructureArray* array, ...) {
  va_list indices;
  va_start(indices, array);
  int32_t position = 0;
  bool ok = ReadPosition(array->dimensions, array->upperBounds, indices, true, position);
  va_end(indices);
  if (!ok) {
    RaiseOutOfBoundsException();
    return nullptr;
  }
  return static_cast<char*>(array->buffer) + (size_t)position * (size_t)array->elementSize;
}

void ArrayOfStructure::Set(RuntimeStructureArray* array, void const* source, ...) {
  va_list indices;
  va_start(indices, source);
  int32_t position = 0;
  bool ok = ReadPosition(array->dimensions, array->upperBounds, indices, true, position);
  va_end(indices);
  if (!ok) {
    RaiseOutOfBoundsException();
    return;
  }
  // An empty structure's array has no buffer: there is nothing to copy.
  if (array->elementSize <= 0) return;
  char* element = static_cast<char*>(array->buffer) + (size_t)position * (size_t)array->elementSize;
  std::memmove(element, source, (size_t)array->elementSize);
}

int32_t LinearIndex(SimpleVector<int> const& indices, int32_t const* upperBounds) {
  uint32_t pos = 0, stride = 1;
  for (unsigned long k = 0; k < indices.size(); ++k) {
    pos += (uint32_t)indices[k] * stride;
    stride *= (uint32_t)upperBounds[k] + 1u;
  }
  return Wrap(pos);
}

bool IndexInBounds(SimpleVector<int> const& indices, int32_t const* upperBounds) {
  for (unsigned long k = 0; k < indices.size(); ++k)
    if (indices[k] > upperBounds[k]) return false;
  return true;
}
