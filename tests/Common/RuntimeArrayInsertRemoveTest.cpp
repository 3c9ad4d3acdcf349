// Insert and Remove through slots 5 and 6 with the argument words of
// generated code: positions and refused indices, the growth of capacity,
// values of every width, references of String and Object elements,
// structures (also one read from the array itself), failed allocations, the
// cast wrapper, and destructors that change the array during a Remove.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/RuntimeArrayTestSupport.h"

using namespace array_test;
using object_model_test::NilObjectClass;

namespace {

// Builds the argument words as array, index, value. The value takes one word, or two for 64-bit
// elements with the low word first; a structure is passed by its address.
void Insert(void* a, int32_t index, Words value) {
  Words w{W(a), (uint32_t)index};
  w.insert(w.end(), value.begin(), value.end());
  CallWords(SlotOf(a, kArraySlotInsert), w);
}
void Remove(void* a, int32_t index) { CallWords(SlotOf(a, kArraySlotRemove), {W(a), (uint32_t)index}); }

std::vector<int32_t> Ints(RuntimeArrayObject* a) {
  // An empty array has no buffer, so no element address may be formed for it.
  if (a->upperBounds[0] < 0) return {};
  return std::vector<int32_t>(&At<int32_t>(a, 0), &At<int32_t>(a, 0) + a->upperBounds[0] + 1);
}

class ArrayInsertRemove : public ArrayTest {};

TEST_F(ArrayInsertRemove, PositionsAndRefusedIndices) {
  RuntimeArrayObject* a = Make(0, {-1});
  Insert(a, 1, {9});
  Remove(a, 0);
  EXPECT_EQ(RaisedOutOfBounds(), 2) << "an empty array takes only index 0";
  Insert(a, 0, {2});
  // The first Insert makes room for 16 elements of 4 bytes, and the increment doubles to 32 for
  // the next enlargement.
  EXPECT_EQ(a->bufferLength, 64);
  EXPECT_EQ(a->growthIncrement, 32);
  Insert(a, 1, {4});  // append
  Insert(a, 0, {1});
  Insert(a, 2, {3});
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 3, 4}));
  // With four elements, Insert accepts 0 to 4, where 4 appends, but Remove only 0 to 3. That is
  // why the first bad index above the range is 5 here and 4 below.
  for (int32_t bad : {-1, 5, INT32_MIN, INT32_MAX}) Insert(a, bad, {7});
  for (int32_t bad : {-1, 4, INT32_MIN, INT32_MAX}) Remove(a, bad);
  EXPECT_EQ(RaisedOutOfBounds(), 8);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 3, 4}));

  Remove(a, 3);
  Remove(a, 0);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{2, 3}));
  // Two elements remain in a buffer of exactly 8 bytes, and the increment falls back to 16.
  EXPECT_EQ(a->bufferLength, 8) << "Remove keeps no spare capacity";
  EXPECT_EQ(a->growthIncrement, 16);
  Insert(a, 2, {5});
  EXPECT_EQ(a->bufferLength, (2 + 16) * 4) << "the next Insert enlarges by 16";
  Remove(a, 1);
  Remove(a, 1);
  Remove(a, 0);
  EXPECT_EQ(a->upperBounds[0], -1);
  EXPECT_EQ(a->bufferLength, 0);
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_TRUE(NothingRaised());
  Release(a);
}

TEST_F(ArrayInsertRemove, CapacityGrowsByADoublingIncrement) {
  RuntimeArrayObject* a = Make(0, {-1});
  std::vector<int32_t> capacities;
  void* buffer = nullptr;
  for (uint32_t k = 0; k < 1000; ++k) {
    Insert(a, (int32_t)k, {k});
    // A changed buffer address marks an enlargement. The capacity grows by 16, 32, 64, 128, 256
    // and 512, which gives 16, 48, 112, 240, 496 and 1008; the increment then stands at 1024.
    if (a->buffer != buffer) capacities.push_back(a->bufferLength / 4);
    buffer = a->buffer;
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{16, 48, 112, 240, 496, 1008}));
  EXPECT_EQ(a->growthIncrement, 1024);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(At<int32_t>(a, k), k);
  Release(a);

  RuntimeArrayObject* made = Make(0, {4});
  Insert(made, 5, {1});
  EXPECT_EQ(made->bufferLength, (5 + 16) * 4) << "an array made with n elements has no spare room";
  Release(made);
}

TEST_F(ArrayInsertRemove, ValuesOfEveryWidth) {
  // The value words as generated code pushes them; narrow ones with junk
  // above their width, which the element must not keep.
  struct Case {
    int32_t code;
    Words value;
    uint64_t stored;  // the element's bytes
  } const cases[] = {
      {6, {0x5A5A5A80u}, 0x80},
      {5, {0xFFFFFFFEu}, 0xFE},
      {8, {0x12348001u}, 0x8001},
      {7, {0xFFFFFFFFu}, 0xFFFF},
      {9, {0xDEADBEEFu}, 0xDEADBEEF},
      {11, {0x89ABCDEFu, 0x81234567u}, 0x8123456789ABCDEFull},
      {10, {0xFFFFFFFFu, 0xFFFFFFFEu}, 0xFFFFFFFEFFFFFFFFull},
      {1, {0x3FC00000u}, 0x3FC00000u},
      {2, {0x9999999Au, 0xC00B9999u}, 0xC00B99999999999Aull},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.code);
    RuntimeArrayObject* a = Make(c.code, {0});
    // The array starts with a single zero element. Inserting in front of it and then at index 2
    // gives value, zero, value, so both the shifting and the appending path store the value.
    Insert(a, 0, c.value);
    Insert(a, 2, c.value);
    int32_t s = ElementSize(c.code);
    for (int k : {0, 2}) {
      // Starts from zero and receives only the bytes of the element, so junk words that spilled
      // over would show up in the neighbours and not here.
      uint64_t bytes = 0;
      std::memcpy(&bytes, static_cast<char*>(a->buffer) + k * s, (size_t)s);
      EXPECT_EQ(bytes, c.stored);
    }
    // The zero element moves to index 0 and the last value to index 1, where it is read back
    // below.
    Remove(a, 0);
    uint64_t last = 0;
    std::memcpy(&last, static_cast<char*>(a->buffer) + s, (size_t)s);
    EXPECT_EQ(last, c.stored);
    EXPECT_EQ(a->bufferLength, 2 * s);
    Release(a);
  }
}

RuntimeArrayObject* gArray = nullptr;
std::vector<int32_t> gBoundSeen;
bool gRemoveAgain = false;

// Runs inside the Remove that dropped the last reference. It logs the bound before it removes
// anything further, and the bound of -1 ends the recursion.
void OnDeath(RuntimeObject*) {
  gBoundSeen.push_back(gArray->upperBounds[0]);
  if (gRemoveAgain && gArray->upperBounds[0] >= 0) Remove(gArray, 0);
}

TEST_F(ArrayInsertRemove, ReferencesAndDestructorsThatChangeTheArray) {
  stringStorage* s = string("text").ExtractStringStorage();
  RuntimeArrayObject* strings = Make(3, {-1});
  Insert(strings, 0, {W(s)});
  Insert(strings, 0, {W(s)});
  EXPECT_EQ(s->refCount, 3u);
  Insert(strings, 3, {W(s)});
  EXPECT_EQ(RaisedOutOfBounds(), 1);
  EXPECT_EQ(s->refCount, 3u) << "a refused Insert takes no reference";
  Remove(strings, 1);
  EXPECT_EQ(s->refCount, 2u);
  Insert(strings, 1, {0});  // the empty string
  EXPECT_EQ(At<stringStorage*>(strings, 1), nullptr);
  Release(strings);
  EXPECT_EQ(s->refCount, 1u);
  RuntimeUnlockString(s);

  RuntimeClass* cls = MakeClass(nullptr, 0);
  cls->destructorFunction = OnDeath;
  gArray = Make(4, {-1});
  for (int k = 0; k < 4; ++k) {
    RuntimeObject* o = RuntimeNewObject(cls);
    // The array takes its own reference. Once the test has dropped the original one, removing the
    // element destroys the object.
    Insert(gArray, k, {W(o)});
    EXPECT_EQ(o->refCount, 2);
    RuntimeUnlockObject(o);
  }
  gBoundSeen.clear();
  Remove(gArray, 2);
  EXPECT_EQ(gBoundSeen, (std::vector<int32_t>{2})) << "the array has changed when the object dies";
  // Each death removes the next element: nested Removes on a whole array.
  gRemoveAgain = true;
  // The bound goes from 2 to 1 and the first death is logged; each nested Remove then takes index
  // 0 and logs 0 and -1. The outer calls must not touch the old buffer after the element has died.
  Remove(gArray, 1);
  EXPECT_EQ(gBoundSeen, (std::vector<int32_t>{2, 1, 0, -1}));
  EXPECT_EQ(gArray->upperBounds[0], -1);
  EXPECT_EQ(gArray->buffer, nullptr);
  gRemoveAgain = false;
  Release(gArray);
  gArray = nullptr;
}

TEST_F(ArrayInsertRemove, StructuresMoveByteForByte) {
  struct Item {
    int32_t a, b, c;
  };
  RuntimeStructureArray* s = MakeStructures(12, {3});
  for (int k = 0; k < 4; ++k) At<Item>(s, k) = {k, k + 10, k + 20};
  Remove(s, 1);
  EXPECT_EQ(s->upperBounds[0], 2);
  EXPECT_EQ(s->bufferLength, 36);
  for (int k = 0; k < 3; ++k) {
    // Element 1 is gone, so the survivors are the former elements 0, 2 and 3.
    int was = k == 0 ? 0 : k + 1;
    Item expected{was, was + 10, was + 20};
    EXPECT_EQ(std::memcmp(&At<Item>(s, k), &expected, 12), 0) << k;
  }

  Item source{7, 8, 9};
  Insert(s, 0, {W(&source)});  // enlarges
  source.a = 99;
  EXPECT_EQ(At<Item>(s, 0).a, 7) << "later changes of the source do not reach the array";

  // A structure read from the array itself (as Get hands it out) and
  // inserted before its own position, with and without enlargement.
  Item* last = &At<Item>(s, 3);
  Item expected = *last;
  // Making room at index 1 moves the source structure from index 3 to 4 while its address still
  // points at 3. The bytes have to be saved before anything is shifted.
  Insert(s, 1, {W(last)});
  EXPECT_EQ(std::memcmp(&At<Item>(s, 1), &expected, 12), 0);
  RuntimeStructureArray* full = MakeStructures(12, {2});
  for (int k = 0; k < 3; ++k) At<Item>(full, k) = {k, k, k};
  // This buffer holds exactly three structures, so the Insert replaces the very buffer the source
  // lies in. The source must be read before the old one is given up.
  Insert(full, 0, {W(&At<Item>(full, 2))});
  EXPECT_EQ(At<Item>(full, 0).a, 2);
  EXPECT_EQ(At<Item>(full, 3).a, 2);

  RuntimeStructureArray* planar = MakeStructures(12, {1, 1});
  Insert(planar, 0, {W(&source)});
  Remove(planar, 0);
  EXPECT_EQ(RaisedOutOfBounds(), 2) << "only one-dimensional arrays take Insert and Remove";
  Release(s);
  Release(full);
  Release(planar);
}

// Elements of size 0 need no memory, so the byte limit never applies and the bound itself can
// reach INT32_MAX. One more element would overflow it and must be refused.
TEST_F(ArrayInsertRemove, StructuresWithoutBytesStopAtTheLargestBound) {
  struct Case {
    int32_t bound;
    int32_t index;
    int32_t after;
    int raised;
  } const cases[] = {
      {INT32_MAX - 1, INT32_MAX, INT32_MAX, 0},  // the last bound there is
      {INT32_MAX, INT32_MAX, INT32_MAX, 1},      // append past it
      {INT32_MAX, 0, INT32_MAX, 1},              // insert in front of it
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "bound " << c.bound << ", index " << c.index);
    RuntimeStructureArray* s = MakeStructures(0, {c.bound});
    ASSERT_TRUE(NothingRaised());
    // Any address will do as the source, because a structure of size 0 has no bytes to copy.
    Insert(s, c.index, {W(&c)});
    EXPECT_EQ(RaisedOutOfBounds(), c.raised);
    EXPECT_EQ(s->upperBounds[0], c.after);
    Release(s);
  }
}

TEST_F(ArrayInsertRemove, FailedAllocations) {
  stringStorage* text = string("t").ExtractStringStorage();
  RuntimeArrayObject* a = Make(3, {-1});
  RuntimeArrayAllocator previous = SetRuntimeArrayAllocator([](size_t) -> void* { return nullptr; });
  // When enlarging fails, the array stays as it was and no reference to the string is taken.
  Insert(a, 0, {W(text)});
  EXPECT_EQ(Raised(NilObjectClass()), 1);
  EXPECT_EQ(a->upperBounds[0], -1);
  EXPECT_EQ(text->refCount, 1u);
  SetRuntimeArrayAllocator(previous);
  // Three elements and the test's own reference make a count of 4. The buffer has room for 16.
  for (int k = 0; k < 3; ++k) Insert(a, k, {W(text)});

  // Remove without memory for the exact buffer still removes, in place.
  SetRuntimeArrayAllocator([](size_t) -> void* { return nullptr; });
  Remove(a, 0);
  SetRuntimeArrayAllocator(previous);
  EXPECT_TRUE(NothingRaised());
  EXPECT_EQ(a->upperBounds[0], 1);
  EXPECT_EQ(text->refCount, 3u);
  Insert(a, 2, {W(text)});  // fits the kept capacity
  EXPECT_EQ(text->refCount, 4u);
  Release(a);
  EXPECT_EQ(text->refCount, 1u);
  RuntimeUnlockString(text);
}

TEST_F(ArrayInsertRemove, CastWrapperReachesTheWrappedArray) {
  RuntimeClass* cls = MakeClass(nullptr, 0);
  RuntimeArrayObject* a = Make(4, {0});
  auto* w = reinterpret_cast<RuntimeArrayCastWrapper*>(
      RuntimeCreateArrayCastWrapper(reinterpret_cast<RuntimeArray*>(a), cls));
  RuntimeObject* o = RuntimeNewObject(cls);
  Insert(w, 1, {W(o)});
  // The real Redim is reached through the wrapper: the bound goes from 1 to 3 and the object at
  // index 1 is kept.
  CallWords(SlotOf(w, kArraySlotRedim), {W(w), 3});
  EXPECT_EQ(a->upperBounds[0], 3);
  EXPECT_EQ(At<RuntimeObject*>(a, 1), o);
  Remove(w, 1);
  EXPECT_EQ(a->upperBounds[0], 2);
  EXPECT_EQ(o->refCount, 1);
  RuntimeUnlockObject(o);
  Release(w);
  Release(a);
}

}  // namespace
