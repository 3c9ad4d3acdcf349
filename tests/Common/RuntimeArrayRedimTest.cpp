// Redim through slot 4, called as generated code calls it: the
// one-dimensional form (unchanged bound, growth, shrink, spare capacity,
// refused sizes, failed allocation), the general form by index tuple,
// structure arrays, and destructors that change the array while it drops
// their objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/RuntimeArrayTestSupport.h"

using namespace array_test;
using object_model_test::NilObjectClass;

namespace {

// Each bound is the highest index of its dimension, so 5 asks for six elements and -1 for none. A
// negative bound travels as its 32-bit pattern in an unsigned word.
void Redim(void* array, std::vector<int32_t> const& bounds) {
  Words w{W(array)};
  for (int32_t b : bounds) w.push_back((uint32_t)b);
  CallWords(SlotOf(array, kArraySlotRedim), w);
}

// Inserts at one past the current bound, which is read afresh on each call; an empty array, with
// bound -1, gets its first element at index 0.
void Append(RuntimeArrayObject* a, uint32_t value) {
  CallWords(SlotOf(a, kArraySlotInsert), {W(a), (uint32_t)(a->upperBounds[0] + 1), value});
}

class ArrayRedim : public ArrayTest {};

TEST_F(ArrayRedim, OneDimensionKeepsThePrefixAndClearsTheRest) {
  RuntimeArrayObject* a = Make(0, {2});
  for (int k = 0; k < 3; ++k) At<int32_t>(a, k) = 10 + k;
  Redim(a, {5});
  EXPECT_EQ(a->upperBounds[0], 5);
  // Six elements of 4 bytes: the length follows the new bound exactly, with no spare room.
  EXPECT_EQ(a->bufferLength, 24);
  EXPECT_EQ((std::vector<int32_t>(&At<int32_t>(a, 0), &At<int32_t>(a, 6))),
            (std::vector<int32_t>{10, 11, 12, 0, 0, 0}));
  Redim(a, {1});
  EXPECT_EQ(a->bufferLength, 8);
  EXPECT_EQ(At<int32_t>(a, 1), 11);
  Redim(a, {-1});
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(a->bufferLength, 0);
  EXPECT_EQ(a->upperBounds[0], -1);
  EXPECT_TRUE(NothingRaised());
  Release(a);
}

TEST_F(ArrayRedim, UnchangedBoundKeepsSpareCapacityAndGrowth) {
  RuntimeArrayObject* a = Make(0, {-1});
  for (uint32_t k = 0; k < 3; ++k) Append(a, k);
  void* buffer = a->buffer;
  EXPECT_EQ(a->growthIncrement, 32);
  // Three appends left room for 16 elements, 64 bytes, behind a bound of 2. Asking for the bound
  // the array already has must not trim that room.
  Redim(a, {2});
  EXPECT_EQ(a->buffer, buffer);
  EXPECT_EQ(a->bufferLength, 64);
  EXPECT_EQ(a->growthIncrement, 32);

  // Growing past the bound never shows what the spare capacity held.
  for (int k = 3; k < 16; ++k) At<int32_t>(a, k) = -1;
  // Ten elements would fit the 64 bytes in place, yet the length becomes 10 * 4 = 40 and the
  // increment goes back to 16. Elements 3 to 9 must read 0 although the loop above wrote -1 there.
  Redim(a, {9});
  EXPECT_EQ(a->growthIncrement, 16);
  EXPECT_EQ(a->bufferLength, 40);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(At<int32_t>(a, k), k < 3 ? k : 0) << k;
  Release(a);
}

TEST_F(ArrayRedim, RefusedSizesAndFailedAllocationsChangeNothing) {
  RuntimeArrayObject* a = Make(2, {3});
  At<double>(a, 3) = 2.5;
  void* buffer = a->buffer;
  // The lowest bound accepted is -1. 0x10000000 asks for 268435457 elements of 8 bytes, 2147483656
  // in all, which no longer fits a signed 32-bit length.
  for (int32_t bound : {-2, INT32_MIN, 0x10000000, INT32_MAX}) {
    SCOPED_TRACE(bound);
    Redim(a, {bound});
    // The count is 1 on every pass, so reading it also starts it over.
    EXPECT_EQ(RaisedOutOfBounds(), 1);
    EXPECT_EQ(a->buffer, buffer);
    EXPECT_EQ(a->upperBounds[0], 3);
    EXPECT_EQ(a->bufferLength, 32);
  }
  RuntimeArrayObject* planar = Make(0, {1, 1});
  Redim(planar, {0xFFFF, 0xFFFF});  // 2^32 elements
  // One bad bound refuses the whole call: the valid 3 in the first dimension is not taken over
  // either.
  Redim(planar, {3, -2});
  EXPECT_EQ(RaisedOutOfBounds(), 2);
  EXPECT_EQ(planar->upperBounds[1], 1);
  EXPECT_EQ(planar->bufferLength, 16);

  // Both requests below are valid in size, so they get past the size check and fail only for want
  // of memory.
  RuntimeArrayAllocator previous = SetRuntimeArrayAllocator([](size_t) -> void* { return nullptr; });
  Redim(a, {7});
  Redim(planar, {4, 4});
  SetRuntimeArrayAllocator(previous);
  EXPECT_EQ(Raised(NilObjectClass()), 2);
  EXPECT_EQ(a->buffer, buffer);
  EXPECT_EQ(a->upperBounds[0], 3);
  EXPECT_EQ(At<double>(a, 3), 2.5);
  EXPECT_EQ(planar->upperBounds[0], 1);
  Release(a);
  Release(planar);
}

TEST_F(ArrayRedim, StringsKeepTheirCountsAndDroppedOnesAreReleased) {
  stringStorage* s = string("kept").ExtractStringStorage();
  RuntimeArrayObject* a = Make(3, {3});
  // One reference per element on top of the test's own makes five.
  for (int k = 0; k < 4; ++k) RuntimeLockString(At<stringStorage*>(a, k) = s);
  EXPECT_EQ(s->refCount, 5u);
  // Growth carries the pointers over without a net change in their counts.
  Redim(a, {6});
  EXPECT_EQ(s->refCount, 5u);
  EXPECT_EQ(At<stringStorage*>(a, 4), nullptr);
  // Elements 2 and 3 go, so 5 - 2 = 3; emptying the array then drops the other two and leaves the
  // test's own reference.
  Redim(a, {1});
  EXPECT_EQ(s->refCount, 3u);
  Redim(a, {-1});
  EXPECT_EQ(s->refCount, 1u);
  RuntimeUnlockString(s);
  Release(a);
}

// Destructors log which object died and the bound the array showed then.
struct Death {
  int id;
  int32_t bound;
};
std::vector<Death> gDeaths;
RuntimeArrayObject* gArray = nullptr;
bool gRemoveFirst = false;
bool gReleaseArray = false;

// The id sits 24 bytes into the object; MakeObjects writes it and OnDeath reads it back through
// this same offset.
int& Id(RuntimeObject* o) { return *reinterpret_cast<int*>(reinterpret_cast<char*>(o) + 24); }

// The death is logged before the array is touched, so the log holds the bound as the destructor
// met it. The calls below can release further objects and so re-enter this function.
void OnDeath(RuntimeObject* o) {
  gDeaths.push_back({Id(o), gArray ? gArray->upperBounds[0] : -9});
  // One dimension: remove element 0; two: drop the last row.
  if (gRemoveFirst && gArray && gArray->dimensions == 1 && gArray->upperBounds[0] >= 0)
    CallWords(SlotOf(gArray, kArraySlotRemove), {W(gArray), 0});
  // A bound of 0 stops the nesting, so the last row left in the first dimension is never dropped
  // from here.
  if (gRemoveFirst && gArray && gArray->dimensions == 2 && gArray->upperBounds[0] > 0)
    Redim(gArray, {gArray->upperBounds[0] - 1, gArray->upperBounds[1]});
  if (gReleaseArray && gArray) {
    RuntimeArrayObject* a = gArray;
    // Cleared before the release, because elements that die with the array come back here and
    // would otherwise release it a second time.
    gArray = nullptr;
    RuntimeUnlockArray(reinterpret_cast<RuntimeArray*>(a));
  }
}

class ArrayRedimObjects : public ArrayTest {
 protected:
  void SetUp() override {
    ArrayTest::SetUp();
    mClass = MakeClass(nullptr, 4);
    mClass->destructorFunction = OnDeath;
    gDeaths.clear();
    gRemoveFirst = gReleaseArray = false;
  }
  // Tests release gArray without clearing it, so the stale pointer goes before the base teardown
  // runs.
  void TearDown() override {
    gArray = nullptr;
    ArrayTest::TearDown();
  }
  // Element k holds the only reference on an object with id k.
  RuntimeArrayObject* MakeObjects(std::vector<int32_t> const& bounds) {
    RuntimeArrayObject* a = Make(4, bounds);
    // Elements are 4-byte pointers, so the byte length gives the count over all dimensions: bounds
    // 2, 2 give 36 / 4 = 9.
    int64_t n = a->bufferLength / 4;
    for (int k = 0; k < n; ++k) {
      RuntimeObject* o = RuntimeNewObject(mClass);
      Id(o) = k;
      // The reference that comes with the new object passes to the array, so nothing is locked
      // here.
      At<RuntimeObject*>(a, k) = o;
    }
    return a;
  }
  RuntimeClass* mClass = nullptr;
};

TEST_F(ArrayRedimObjects, DroppedObjectsDieInOrderAfterTheArrayIsRebuilt) {
  gArray = MakeObjects({4});
  Redim(gArray, {1});
  ASSERT_EQ(gDeaths.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(gDeaths[k].id, 2 + k);
    EXPECT_EQ(gDeaths[k].bound, 1) << "the destructor sees the new bound";
  }
  EXPECT_EQ(Id(At<RuntimeObject*>(gArray, 1)), 1);
  Release(gArray);
}

TEST_F(ArrayRedimObjects, TwoDimensionsKeepIndexPairs) {
  // Bounds 2, 2 to 3, 1: (i, j) for j <= 1 moves from i + 3j to i + 4j.
  gArray = MakeObjects({2, 2});
  // Nine objects become eight places. Ids 6, 7 and 8 have j = 2 and are dropped; the other six
  // move.
  Redim(gArray, {3, 1});
  EXPECT_EQ(gArray->upperBounds[0], 3);
  EXPECT_EQ(gArray->upperBounds[1], 1);
  EXPECT_EQ(gArray->bufferLength, 32);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(Id(At<RuntimeObject*>(gArray, i + 4 * j)), i + 3 * j);
  // i = 3 is new for both values of j, at 3 + 4 * 0 and 3 + 4 * 1.
  EXPECT_EQ(At<RuntimeObject*>(gArray, 3), nullptr);
  EXPECT_EQ(At<RuntimeObject*>(gArray, 7), nullptr);
  ASSERT_EQ(gDeaths.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(gDeaths[k].id, 6 + k) << "row 2 released in linear order";
  for (int k = 0; k < 8; ++k) {
    if (RuntimeObject* o = At<RuntimeObject*>(gArray, k)) {
      EXPECT_EQ(o->refCount, 1);
    }
  }

  // The same bounds again still rebuild the buffer, keeping every element.
  void* buffer = gArray->buffer;
  RuntimeObject* kept = At<RuntimeObject*>(gArray, 5);
  Redim(gArray, {3, 1});
  EXPECT_NE(gArray->buffer, buffer);
  EXPECT_EQ(At<RuntimeObject*>(gArray, 5), kept);
  EXPECT_EQ(kept->refCount, 1);
  EXPECT_EQ(gDeaths.size(), 3u);

  // Any empty dimension empties the array.
  Redim(gArray, {3, -1});
  EXPECT_EQ(gArray->buffer, nullptr);
  EXPECT_EQ(gArray->upperBounds[1], -1);
  // The six objects that survived the first call join the three already logged.
  EXPECT_EQ(gDeaths.size(), 9u);
  Release(gArray);
}

TEST_F(ArrayRedimObjects, ThreeDimensionsKeepIndexTriples) {
  RuntimeArrayObject* a = Make(0, {1, 2, 1});
  for (int k = 0; k < 12; ++k) At<int32_t>(a, k) = 100 + k;
  Redim(a, {2, 1, 2});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 3; ++k) {
        // The old place was i + 2j + 6k and the new one is i + 3j + 6k. The triple (1, 1, 1) held
        // 100 + 9 = 109 and is now found at place 10; i = 2 or k = 2 did not exist before.
        int32_t expected = i <= 1 && k <= 1 ? 100 + i + 2 * j + 6 * k : 0;
        EXPECT_EQ(At<int32_t>(a, i + 3 * j + 6 * k), expected) << i << j << k;
      }
  Release(a);
}

TEST_F(ArrayRedimObjects, DestructorsMayChangeOrEndTheArray) {
  // Each dying object removes element 0, whose release kills the next one:
  // every call meets an array that is whole.
  gRemoveFirst = true;
  gArray = MakeObjects({5});
  // Object 3 dies first, at bound 2, and its removal sets off 0, 1 and 2 in turn. The array is
  // then empty when 4 and 5 die, which makes six deaths.
  Redim(gArray, {2});
  EXPECT_EQ(gArray->upperBounds[0], -1);
  EXPECT_EQ(gDeaths.size(), 6u);
  EXPECT_EQ(gDeaths[0].bound, 2);
  Release(gArray);

  gDeaths.clear();
  gArray = MakeObjects({2, 2});
  // Ids 2, 5, 6, 7 and 8 are dropped. The first death shrinks the array again to bounds 0, 1,
  // which drops 1 and 4 as well: seven deaths, with 0 and 3 left.
  Redim(gArray, {1, 1});
  EXPECT_EQ(gArray->upperBounds[0], 0);
  EXPECT_EQ(gDeaths.size(), 7u);
  EXPECT_EQ(Id(At<RuntimeObject*>(gArray, 1)), 3);
  Release(gArray);
  EXPECT_EQ(gDeaths.size(), 9u);

  // The first dying object drops the last reference on the array itself.
  gRemoveFirst = false;
  gReleaseArray = true;
  gDeaths.clear();
  gArray = MakeObjects({4});
  // Objects 1 to 4 are dropped by the call, and object 0, still an element, dies with the array.
  Redim(gArray, {0});
  EXPECT_EQ(gDeaths.size(), 5u);
  EXPECT_EQ(gArray, nullptr);
}

TEST_F(ArrayRedim, StructureArraysOfAnyRank) {
  struct Item {
    int32_t a, b, c;
  };
  RuntimeStructureArray* s = MakeStructures(12, {3});
  for (int k = 0; k < 4; ++k) At<Item>(s, k) = {k, k * 10, k * 100};
  Redim(s, {1});
  EXPECT_EQ(s->bufferLength, 24);
  EXPECT_EQ(At<Item>(s, 1).c, 100);
  Redim(s, {2});
  EXPECT_EQ(At<Item>(s, 1).b, 10);
  // The OR is 0 only if all three fields of the new element are.
  EXPECT_EQ(At<Item>(s, 2).a | At<Item>(s, 2).b | At<Item>(s, 2).c, 0);
  EXPECT_EQ(s->growthIncrement, 16);

  // Emptied by Remove, then given room for four.
  for (int k = 0; k < 3; ++k) CallWords(SlotOf(s, kArraySlotRemove), {W(s), 0});
  EXPECT_EQ(s->upperBounds[0], -1);
  Redim(s, {3});
  EXPECT_EQ(s->bufferLength, 48);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(At<Item>(s, k).a | At<Item>(s, k).b | At<Item>(s, k).c, 0);

  RuntimeStructureArray* planar = MakeStructures(12, {1, 1});
  for (int k = 0; k < 4; ++k) At<Item>(planar, k) = {k, 0, 0};
  // A 2 by 2 array becomes 3 by 1. Place 1 is (1, 0) before and after; place 2 was (0, 1), which
  // is dropped, and is now the new pair (2, 0).
  Redim(planar, {2, 0});
  EXPECT_EQ(planar->upperBounds[0], 2);
  EXPECT_EQ(At<Item>(planar, 1).a, 1);
  EXPECT_EQ(At<Item>(planar, 2).a, 0);
  EXPECT_TRUE(NothingRaised());
  Release(s);
  Release(planar);
}

}  // namespace
