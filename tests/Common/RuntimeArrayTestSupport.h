// Shared pieces of the array tests: the object-model fixture (exception
// classes, the recording unhandled-exception hook, the check that every
// object made in a test is gone after it), arrays made and slots called
// exactly as generated code does, through the cdecl word thunk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Common/CdeclCall.h"
#include "Common/ObjectModel/ObjectModelFixture.h"
#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeArrayFoundation.h"

namespace array_test {

using Words = std::vector<uint32_t>;

inline uint32_t W(void const* p) { return (uint32_t)(uintptr_t)p; }

inline uint64_t CallWords(void const* fn, Words const& w) {
  return QxCallWords(fn, w.data(), (int)w.size());
}
inline double CallX87(void const* fn, Words const& w) {
  int pushed = -1;
  double r = QxCallWordsX87(fn, w.data(), (int)w.size(), &pushed);
  EXPECT_EQ(pushed, 1) << "a float result leaves exactly one x87 value";
  return r;
}

inline void* SlotOf(void const* array, int slot) {
  return static_cast<RuntimeArray const*>(array)->accessorTable->slots[slot];
}

// The element at a flat position of the array's buffer, read or written in place.
template <typename T>
T& At(void* array, int32_t position) {
  return static_cast<T*>(static_cast<RuntimeArray*>(array)->buffer)[position];
}

class ArrayTest : public object_model_test::ObjectModelTest {
 protected:
  // CreateArray(dimensions, code, bounds...) through the word thunk.
  RuntimeArrayObject* Make(int32_t code, std::vector<int32_t> const& bounds) {
    Words w{(uint32_t)bounds.size(), (uint32_t)code};
    for (int32_t b : bounds) w.push_back((uint32_t)b);
    return reinterpret_cast<RuntimeArrayObject*>((uintptr_t)(uint32_t)CallWords((void*)&CreateArray, w));
  }
  RuntimeStructureArray* MakeStructures(int32_t size, std::vector<int32_t> const& bounds) {
    Words w{(uint32_t)bounds.size(), (uint32_t)size};
    for (int32_t b : bounds) w.push_back((uint32_t)b);
    return reinterpret_cast<RuntimeStructureArray*>(
        (uintptr_t)(uint32_t)CallWords((void*)&RuntimeCreateStructureArray, w));
  }
  static void Release(void* array) { RuntimeUnlockArray(static_cast<RuntimeArray*>(array)); }

  // How many exceptions of a class reached the hook since the last call.
  static int Raised(RuntimeClass& cls) {
    int n = 0;
    for (auto const& u : object_model_test::UnhandledLog()) n += u.cls == &cls;
    object_model_test::UnhandledLog().clear();
    return n;
  }
  static int RaisedOutOfBounds() { return Raised(object_model_test::OutOfBoundsClass()); }
  static bool NothingRaised() {
    bool none = object_model_test::UnhandledLog().empty();
    object_model_test::UnhandledLog().clear();
    return none;
  }
};

}  // namespace array_test
