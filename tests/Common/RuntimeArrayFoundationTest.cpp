// Array objects: creation for every element code and shape, the table each
// gets, upper bounds, sizes that do not fit and failed allocations, release
// of the elements, the lock entries and the object-array cast wrapper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/RuntimeArrayTestSupport.h"

using namespace array_test;
using object_model_test::IllegalCastClass;
using object_model_test::NilObjectClass;

namespace {

// By element code: bytes per element and the three tables.
int32_t const kBytes[12] = {4, 4, 8, 4, 4, 1, 1, 2, 2, 4, 8, 8};
// Each row is an element code; the columns hold the table for one dimension, for two, and for
// three or more. EveryCodeAndShape relies on that order when it picks column 0, 1 or 2 from the
// rank.
RuntimeArrayTable const* const kTables[12][3] = {
    {&ArrayOfSInt32::LinearMethods, &ArrayOfSInt32::PlanarMethods, &ArrayOfSInt32::Methods},
    {&ArrayOfSingle::LinearMethods, &ArrayOfSingle::PlanarMethods, &ArrayOfSingle::Methods},
    {&ArrayOfDouble::LinearMethods, &ArrayOfDouble::PlanarMethods, &ArrayOfDouble::Methods},
    {&ArrayOfString::LinearMethods, &ArrayOfString::PlanarMethods, &ArrayOfString::Methods},
    {&ArrayOfObject::LinearMethods, &ArrayOfObject::PlanarMethods, &ArrayOfObject::Methods},
    {&ArrayOfUInt8::LinearMethods, &ArrayOfUInt8::PlanarMethods, &ArrayOfUInt8::Methods},
    {&ArrayOfSInt8::LinearMethods, &ArrayOfSInt8::PlanarMethods, &ArrayOfSInt8::Methods},
    {&ArrayOfUInt16::LinearMethods, &ArrayOfUInt16::PlanarMethods, &ArrayOfUInt16::Methods},
    {&ArrayOfSInt16::LinearMethods, &ArrayOfSInt16::PlanarMethods, &ArrayOfSInt16::Methods},
    {&ArrayOfUInt32::LinearMethods, &ArrayOfUInt32::PlanarMethods, &ArrayOfUInt32::Methods},
    {&ArrayOfUInt64::LinearMethods, &ArrayOfUInt64::PlanarMethods, &ArrayOfUInt64::Methods},
    {&ArrayOfSInt64::LinearMethods, &ArrayOfSInt64::PlanarMethods, &ArrayOfSInt64::Methods},
};

// These are upper bounds, so a dimension holds one element more than its number: {-1} is empty,
// {2, 4} has 3 * 5 = 15 elements and {1, 0, 2, 1} has 2 * 1 * 3 * 2 = 12. Together they reach all
// three table columns, the last one with two ranks.
std::vector<std::vector<int32_t>> const kShapes = {{-1}, {4}, {2, 4}, {1, 1, 1}, {1, 0, 2, 1}};

// Multiplies in 64 bits, and a bound of -1 turns the product into 0. The sum u + 1 is still a
// 32-bit one, so bounds passed here must stay below INT32_MAX.
int64_t Count(std::vector<int32_t> const& bounds) {
  int64_t n = 1;
  for (int32_t u : bounds) n *= u + 1;
  return n;
}

// Goes through the slot in the object's own table, so the same helper serves plain arrays,
// structure arrays and cast wrappers. Dimensions count from 1, and -1 asks for the number of
// dimensions; any other value gives -1 and raises an out-of-bounds exception.
int32_t Ubound(void* array, int32_t d) {
  return (int32_t)CallWords(SlotOf(array, kArraySlotUbound), {W(array), (uint32_t)d});
}

class ArrayObjects : public ArrayTest {};

TEST_F(ArrayObjects, EveryCodeAndShape) {
  for (int32_t code = 0; code < 12; ++code) {
    for (auto const& bounds : kShapes) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", dimensions " << bounds.size()
                                      << ", first bound " << bounds[0]);
      RuntimeArrayObject* a = Make(code, bounds);
      ASSERT_NE(a, nullptr);
      int32_t dims = (int32_t)bounds.size();
      EXPECT_EQ(a->header.vtable, nullptr);
      EXPECT_EQ(a->header.objectClass, ArrayClassRecord());
      EXPECT_STREQ(stringStorage::CString(a->header.objectClass->name), "Array");
      EXPECT_EQ(a->header.eventTable, nullptr);
      EXPECT_EQ(a->header.refCount, 1);
      EXPECT_EQ(a->accessorTable, kTables[code][dims == 1 ? 0 : dims == 2 ? 1 : 2]);
      EXPECT_EQ(a->dimensions, dims);
      EXPECT_EQ(a->growthIncrement, 16);
      for (int32_t d = 0; d < dims; ++d) EXPECT_EQ(a->upperBounds[d], bounds[d]);
      // For code 2 and bounds {2, 4} this is 8 * 15 = 120 bytes.
      EXPECT_EQ(a->bufferLength, kBytes[code] * Count(bounds));
      // An array without elements must have no buffer at all, not a zero-sized one.
      if (a->bufferLength == 0) {
        EXPECT_EQ(a->buffer, nullptr);
      } else {
        ASSERT_NE(a->buffer, nullptr);
        // New elements must be all zero bytes. For strings and objects that means null references,
        // so an array can be released before anything was stored in it.
        std::vector<char> zeros((size_t)a->bufferLength, 0);
        EXPECT_EQ(std::memcmp(a->buffer, zeros.data(), zeros.size()), 0);
      }

      EXPECT_EQ((int32_t)CallWords(SlotOf(a, kArraySlotElementSize), {W(a)}), kBytes[code]);
      EXPECT_EQ(Ubound(a, -1), dims);
      for (int32_t d = 1; d <= dims; ++d) EXPECT_EQ(Ubound(a, d), bounds[d - 1]);
      // Checked before the two bad dimensions are asked for, so that the count of 2 below can only
      // come from those.
      EXPECT_TRUE(NothingRaised());
      EXPECT_EQ(Ubound(a, 0), -1);
      EXPECT_EQ(Ubound(a, dims + 1), -1);
      EXPECT_EQ(RaisedOutOfBounds(), 2);

      // Only strings and objects hold references, so only their tables may offer lock and unlock
      // functions. The numeric codes must leave both slots null.
      bool strings = code == 3, objects = code == 4;
      EXPECT_EQ(SlotOf(a, kArraySlotElementLock),
                strings ? (void*)&RuntimeLockString : objects ? (void*)&RuntimeLockObject : nullptr);
      EXPECT_EQ(SlotOf(a, kArraySlotElementUnlock),
                strings ? (void*)&RuntimeUnlockString : objects ? (void*)&RuntimeUnlockObject : nullptr);
      EXPECT_NE(SlotOf(a, kArraySlotDestructor), nullptr);
      Release(a);  // through slot 14; the fixture checks the object is gone
    }
  }
}

TEST_F(ArrayObjects, StructureArrays) {
  // Bounds {2, 4} give 15 structures of 12 bytes. The rank of two does not select a planar table
  // here: the array must still get Methods.
  RuntimeStructureArray* s = MakeStructures(12, {2, 4});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->accessorTable, &ArrayOfStructure::Methods);
  EXPECT_EQ(s->header.objectClass, ArrayClassRecord());
  EXPECT_EQ(s->elementSize, 12);
  EXPECT_EQ(s->dimensions, 2);
  EXPECT_EQ(s->bufferLength, 12 * 15);
  EXPECT_EQ(s->growthIncrement, 16);
  EXPECT_EQ((int32_t)CallWords(SlotOf(s, kArraySlotElementSize), {W(s)}), 12);
  EXPECT_EQ(Ubound(s, -1), 2);
  EXPECT_EQ(Ubound(s, 2), 4);
  // The entry without a dimension argument answers for the first dimension, hence 2 and not 4.
  EXPECT_EQ(RuntimeUBound(reinterpret_cast<RuntimeArray*>(s)), 2);
  EXPECT_EQ(Ubound(s, 3), -1);
  EXPECT_EQ(RaisedOutOfBounds(), 1);
  Release(s);
}

TEST_F(ArrayObjects, UboundEntries) {
  // The entries are called both with raw argument words and as plain C++ functions, so the calling
  // convention is tested along with the result.
  RuntimeArrayObject* a = Make(2, {6, 3, 1});
  auto* any = reinterpret_cast<RuntimeArray*>(a);
  EXPECT_EQ((int32_t)CallWords((void*)&RuntimeUBound, {W(a)}), 6);
  EXPECT_EQ((int32_t)CallWords((void*)&RuntimeUBound2Param, {W(a), 2}), 3);
  // This 3 is the number of dimensions. It happens to equal the bound of the second dimension,
  // which the line above reads.
  EXPECT_EQ(RuntimeUBound2Param(any, -1), 3);
  EXPECT_TRUE(NothingRaised());
  EXPECT_EQ(RuntimeUBound2Param(any, 4), -1);
  EXPECT_EQ(RaisedOutOfBounds(), 1);
  // A nil array raises a nil exception in both entries, but the results differ: 0 without a
  // dimension argument, -1 with one.
  EXPECT_EQ((int32_t)CallWords((void*)&RuntimeUBound, {0}), 0);
  EXPECT_EQ((int32_t)CallWords((void*)&RuntimeUBound2Param, {0, 1}), -1);
  EXPECT_EQ(Raised(NilObjectClass()), 2);
  Release(a);
}

// Sizes that cannot be honoured leave an empty, consistent array.
TEST_F(ArrayObjects, SizesThatDoNotFitLeaveAnEmptyArray) {
  // The limit is a byte length that fits a signed 32-bit integer. Code 11 with bound 1 << 28 has
  // 268435457 elements, which is fine as a count, but at 8 bytes each they need 2147483656 bytes,
  // 9 more than INT32_MAX.
  struct Case {
    int32_t code;
    std::vector<int32_t> bounds;
  } const cases[] = {
      {2, {INT32_MAX}},           // (u + 1) itself overflows 32 bits
      {0, {70000, 70000}},        // 4.9e9 elements
      {11, {1 << 28}},            // fits as a count, not in bytes
      {5, {65535, 65535, 1}},     // 2^33 bytes
      {0, {-5}},                  // a bound below -1
      {0, {-3, -3}},              // two such bounds would multiply to a positive size
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", first bound " << c.bounds[0]);
    RuntimeArrayObject* a = Make(c.code, c.bounds);
    ASSERT_NE(a, nullptr);
    // Exactly one exception per creation, even when several bounds are bad, and the object is
    // still returned.
    EXPECT_EQ(RaisedOutOfBounds(), 1);
    EXPECT_EQ(a->buffer, nullptr);
    EXPECT_EQ(a->bufferLength, 0);
    // Every bound is reset, not just the offending one, so the bounds agree with the missing
    // buffer.
    for (size_t d = 0; d < c.bounds.size(); ++d) EXPECT_EQ(a->upperBounds[d], -1);
    // Get takes the array followed by one index per dimension. All zeros is the lowest element,
    // which would exist if any bound had been left in place.
    Words get{W(a)};
    for (size_t d = 0; d < c.bounds.size(); ++d) get.push_back(0);
    CallWords(SlotOf(a, kArraySlotGet), get);
    EXPECT_EQ(RaisedOutOfBounds(), 1) << "no element of a failed array is reachable";
    Release(a);
  }

  // 3000001 structures of 1000 bytes need 3000001000 bytes, which is above INT32_MAX although the
  // element count is small.
  RuntimeStructureArray* s = MakeStructures(1000, {3000000});
  EXPECT_EQ(RaisedOutOfBounds(), 1);
  EXPECT_EQ(s->upperBounds[0], -1);
  EXPECT_EQ(s->buffer, nullptr);
  Release(s);

  // An empty dimension makes any other bound harmless.
  RuntimeArrayObject* e = Make(0, {INT32_MAX, -1});
  EXPECT_TRUE(NothingRaised());
  EXPECT_EQ(e->buffer, nullptr);
  // This array is valid and merely empty, so its bounds stay as they were requested, unlike those
  // of a failed creation.
  EXPECT_EQ(e->upperBounds[0], INT32_MAX);
  Release(e);
}

// Empty arrays whose other bounds multiply far past 64 bits: made, measured
// and released without an element or an overflow.
TEST_F(ArrayObjects, EmptyArraysWithHugeBoundsRelease) {
  // The empty dimension stands last, first and in the middle. Multiplying the first shape from
  // left to right would reach about 2^93 before the zero came in, so the empty dimension has to be
  // noticed before any product is formed.
  std::vector<int32_t> const shapes[] = {
      {INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 1, -1},
      {-1, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MAX, INT32_MAX, -1, INT32_MAX, INT32_MAX},
  };
  // Strings and objects are included because their release has to unlock elements, and so needs an
  // element count of its own that must also come out as zero.
  for (int32_t code : {0, 3, 4}) {  // numbers, strings, objects
    for (auto const& bounds : shapes) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", rank " << bounds.size());
      RuntimeArrayObject* a = Make(code, bounds);
      EXPECT_TRUE(NothingRaised());
      EXPECT_EQ(a->buffer, nullptr);
      Release(a);
    }
  }
}

// Number of requests Rationed will still grant. It is shared by all tests of the fixture below, so
// each sets it before it creates anything.
int gAllocationsAllowed = 0;
// The counter is tested before it is lowered. Once it reaches 0 it turns negative and further
// requests keep failing until a test sets it again.
void* Rationed(size_t bytes) { return gAllocationsAllowed-- > 0 ? std::malloc(bytes) : nullptr; }

// Runs each test with the rationed allocator. The previous allocator is put back before the base
// class tears down, so that neither the base fixture nor later tests are left with the ration.
class ArrayAllocation : public ArrayTest {
 protected:
  void SetUp() override {
    ArrayTest::SetUp();
    mPrevious = SetRuntimeArrayAllocator(Rationed);
  }
  void TearDown() override {
    SetRuntimeArrayAllocator(mPrevious);
    ArrayTest::TearDown();
  }
  RuntimeArrayAllocator mPrevious = nullptr;
};

TEST_F(ArrayAllocation, FailedBufferLeavesAnEmptyArray) {
  gAllocationsAllowed = 1;  // the record only
  // The record is requested first and the buffer second, so an allowance of 1 makes just the
  // buffer fail. The array must then look like any other empty one and still be releasable.
  RuntimeArrayObject* a = Make(3, {4, 2});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Raised(NilObjectClass()), 1);
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(a->bufferLength, 0);
  EXPECT_EQ(a->upperBounds[0], -1);
  EXPECT_EQ(a->upperBounds[1], -1);
  Release(a);

  gAllocationsAllowed = 1;
  RuntimeStructureArray* s = MakeStructures(8, {9});
  EXPECT_EQ(Raised(NilObjectClass()), 1);
  EXPECT_EQ(s->upperBounds[0], -1);
  EXPECT_EQ(s->bufferLength, 0);
  Release(s);
}

TEST_F(ArrayAllocation, FailedRecordsYieldNil) {
  // Without memory for the record there is no object to return, so each creation gives null and
  // raises one nil exception.
  gAllocationsAllowed = 0;
  EXPECT_EQ(Make(0, {3}), nullptr);
  EXPECT_EQ(MakeStructures(4, {3}), nullptr);
  EXPECT_EQ(Raised(NilObjectClass()), 2);

  // The array uses up both grants, one for its record and one for its buffer. The record of the
  // wrapper is the third request and fails.
  gAllocationsAllowed = 2;
  RuntimeArrayObject* a = Make(4, {3});
  RuntimeClass* cls = MakeClass(nullptr, 0);
  EXPECT_EQ(RuntimeCreateArrayCastWrapper(reinterpret_cast<RuntimeArray*>(a), cls), nullptr);
  EXPECT_EQ(Raised(NilObjectClass()), 1);
  EXPECT_EQ(a->header.refCount, 1) << "a failed wrapper keeps no reference";
  Release(a);
}

// A destructor is handed the dying element and not its array, so the array is passed to
// RecordBound through this global. It must be set before the release starts.
RuntimeArrayObject* gDying = nullptr;
std::vector<int32_t> gBoundsSeen;
void RecordBound(RuntimeObject*) { gBoundsSeen.push_back(RuntimeUBound(reinterpret_cast<RuntimeArray*>(gDying))); }

TEST_F(ArrayObjects, ReleaseUnlocksEveryElementWhileTheArrayReadsEmpty) {
  // The test keeps one reference of its own throughout. With the 2 * 3 elements the count is 7,
  // and it must fall back to 1 when the array goes.
  stringStorage* shared = string("shared").ExtractStringStorage();
  RuntimeArrayObject* strings = Make(3, {1, 2});
  for (int k = 0; k < 6; ++k) {
    // The storage is written straight into the buffer, past the Set slot, so the reference that
    // the release will give back has to be taken here by hand.
    RuntimeLockString(shared);
    static_cast<stringStorage**>(strings->buffer)[k] = shared;
  }
  EXPECT_EQ(shared->refCount, 7u);
  Release(strings);
  EXPECT_EQ(shared->refCount, 1u);
  RuntimeUnlockString(shared);

  RuntimeClass* watcher = MakeClass(nullptr, 0);
  watcher->destructorFunction = RecordBound;
  gDying = Make(4, {2});
  gBoundsSeen.clear();
  // The only reference to each new object moves into the array, so releasing the array runs the
  // destructor three times.
  for (int k = 0; k < 3; ++k) static_cast<RuntimeObject**>(gDying->buffer)[k] = RuntimeNewObject(watcher);
  Release(gDying);
  // Every destructor must already see a bound of -1. With the old bound it could reach elements
  // whose reference has been given up.
  EXPECT_EQ(gBoundsSeen, (std::vector<int32_t>{-1, -1, -1}));
  gDying = nullptr;
}

TEST_F(ArrayObjects, LockEntries) {
  RuntimeArrayObject* a = Make(0, {1});
  RuntimeArrayObject* b = Make(0, {1});
  auto* ra = reinterpret_cast<RuntimeArray*>(a);
  auto* rb = reinterpret_cast<RuntimeArray*>(b);
  CallWords((void*)&RuntimeLockArray, {W(a)});
  EXPECT_EQ(a->header.refCount, 2);
  // With the same array on both sides the count goes up and down again. The array must survive
  // this even though it is passed as the one to unlock.
  CallWords((void*)&RuntimeLockUnlockArrays, {W(a), W(a)});
  EXPECT_EQ(a->header.refCount, 2);
  // The first argument is locked and the second unlocked: b goes from 1 to 2 and a from 2 to 1.
  CallWords((void*)&RuntimeLockUnlockArrays, {W(b), W(a)});
  EXPECT_EQ(a->header.refCount, 1);
  EXPECT_EQ(b->header.refCount, 2);
  // All three entries must accept nil without raising or crashing.
  RuntimeLockArray(nullptr);
  RuntimeUnlockArray(nullptr);
  RuntimeLockUnlockArrays(nullptr, nullptr);
  CallWords((void*)&RuntimeUnlockArray, {W(b)});
  RuntimeUnlockArray(ra);
  RuntimeUnlockArray(rb);
}

// --- Cast wrappers ----------------------------------------------------------

class CastWrapper : public ArrayTest {
 protected:
  // mDerived descends from mBase, while mOther is unrelated to both and serves as the class that
  // checks must refuse.
  void SetUp() override {
    ArrayTest::SetUp();
    mBase = MakeClass(nullptr, 0);
    mDerived = MakeClass(mBase, 0);
    mOther = MakeClass(nullptr, 0);
  }
  // The result carries a reference that the caller must release, even when the array comes back
  // unwrapped. Only the low 32 bits of the returned word are the pointer.
  RuntimeArray* Wrap(void* array, RuntimeClass* cls) {
    return reinterpret_cast<RuntimeArray*>((uintptr_t)(uint32_t)CallWords(
        (void*)&RuntimeCreateArrayCastWrapper, {W(array), W(cls)}));
  }
  // Tells a wrapper from a plain array by its table, so a test fails here if the array came back
  // unwrapped.
  static RuntimeArrayCastWrapper* AsWrapper(RuntimeArray* a) {
    EXPECT_EQ(a->accessorTable, &ObjectArrayCastWrapper::Methods);
    return reinterpret_cast<RuntimeArrayCastWrapper*>(a);
  }
  RuntimeClass* mBase = nullptr;
  RuntimeClass* mDerived = nullptr;
  RuntimeClass* mOther = nullptr;
};

TEST_F(CastWrapper, WhatGetsWrapped) {
  EXPECT_EQ(Wrap(nullptr, mBase), nullptr);
  RuntimeArrayObject* objects = Make(4, {3});
  // Without an element class there is nothing to check, so the array itself is returned with one
  // more reference.
  EXPECT_EQ(Wrap(objects, nullptr), reinterpret_cast<RuntimeArray*>(objects));
  EXPECT_EQ(objects->header.refCount, 2);
  Release(objects);

  // Only one-dimensional object arrays are wrapped; any other comes back locked.
  RuntimeArrayObject* ints = Make(0, {3});
  RuntimeArrayObject* planar = Make(4, {1, 1});
  RuntimeStructureArray* structs = MakeStructures(4, {3});
  for (void* other : {(void*)ints, (void*)planar, (void*)structs}) {
    EXPECT_EQ(Wrap(other, mBase), other);
    EXPECT_EQ(static_cast<RuntimeObject*>(other)->refCount, 2);
    // One release for the reference from Wrap and one for that from creation.
    Release(other);
    Release(other);
  }
  EXPECT_TRUE(NothingRaised());
  Release(objects);
}

TEST_F(CastWrapper, StoresAreCheckedReadsForwarded) {
  RuntimeArrayObject* a = Make(4, {3});
  RuntimeArrayCastWrapper* w = AsWrapper(Wrap(a, mBase));
  EXPECT_EQ(w->header.refCount, 1);
  EXPECT_EQ(w->header.objectClass, ArrayClassRecord());
  EXPECT_EQ(w->wrappedArray, a);
  EXPECT_EQ(w->elementClass, mBase);
  EXPECT_EQ(a->header.refCount, 2);

  RuntimeObject* derived = RuntimeNewObject(mDerived);
  RuntimeObject* other = RuntimeNewObject(mOther);
  RuntimeObject** elements = static_cast<RuntimeObject**>(a->buffer);
  // The value comes before the index in the argument words of both Set slots.
  CallWords(SlotOf(w, kArraySlotSet), {W(w), W(derived), 1});
  CallWords(SlotOf(w, kArraySlotSetFast), {W(w), W(derived), 3});
  EXPECT_EQ(elements[1], derived);
  EXPECT_EQ(elements[3], derived);
  // One reference belongs to the test and one to each of elements 1 and 3.
  EXPECT_EQ(derived->refCount, 3);
  // The fast slot must check the class as well. A refused store leaves the element nil and takes
  // no reference to the object.
  for (int slot : {kArraySlotSet, kArraySlotSetFast}) {
    CallWords(SlotOf(w, slot), {W(w), W(other), 2});
    EXPECT_EQ(Raised(IllegalCastClass()), 1);
  }
  EXPECT_EQ(elements[2], nullptr);
  EXPECT_EQ(other->refCount, 1);
  CallWords(SlotOf(w, kArraySlotSet), {W(w), 0, 3});
  EXPECT_TRUE(NothingRaised()) << "nil may always be stored";
  EXPECT_EQ(elements[3], nullptr);

  for (int slot : {kArraySlotGet, kArraySlotGetFast}) {
    auto* got = (RuntimeObject*)(uintptr_t)(uint32_t)CallWords(SlotOf(w, slot), {W(w), 1});
    EXPECT_EQ(got, derived);
    // Get hands out a locked object, so each read has to be balanced by an unlock.
    RuntimeUnlockObject(got);
  }
  CallWords(SlotOf(w, kArraySlotGet), {W(w), 4});
  EXPECT_EQ(RaisedOutOfBounds(), 1) << "bounds are the wrapped array's";
  EXPECT_EQ((int32_t)CallWords(SlotOf(w, kArraySlotIndexOf), {W(w), W(derived), (uint32_t)-1}), 1);
  EXPECT_EQ(Ubound(w, -1), 1);
  EXPECT_EQ(Ubound(w, 1), 3);
  EXPECT_EQ(RuntimeUBound(reinterpret_cast<RuntimeArray*>(w)), 3);
  EXPECT_EQ((int32_t)CallWords(SlotOf(w, kArraySlotElementSize), {W(w)}), 4);

  // The wrapped array gets a new buffer (as Redim does): the wrapper follows.
  auto* grown = static_cast<RuntimeObject**>(std::calloc(8, sizeof(RuntimeObject*)));
  // The references move with the copied bytes, so no count changes. The old buffer can then be
  // freed without unlocking anything.
  std::memcpy(grown, a->buffer, 4 * sizeof(RuntimeObject*));
  std::free(a->buffer);
  a->buffer = grown;
  a->upperBounds[0] = 7;
  a->bufferLength = 8 * 4;
  // Index 6 lies beyond the old bound of 3, so this store succeeds only if the wrapper reads bound
  // and buffer from the array at the time of the call.
  CallWords(SlotOf(w, kArraySlotSet), {W(w), W(derived), 6});
  EXPECT_EQ(grown[6], derived);

  Release(w);
  EXPECT_EQ(a->header.refCount, 1);
  Release(a);
  // Elements 1 and 6 each held a reference at the end. With both given back, only that of the test
  // is left.
  EXPECT_EQ(derived->refCount, 1);
  RuntimeUnlockObject(derived);
  RuntimeUnlockObject(other);
}

TEST_F(CastWrapper, RewrappingChecksTheNewClass) {
  RuntimeArrayObject* a = Make(4, {1});
  RuntimeArray* outer = Wrap(a, mBase);
  RuntimeArrayCastWrapper* narrow = AsWrapper(Wrap(outer, mDerived));
  EXPECT_NE(reinterpret_cast<RuntimeArray*>(narrow), outer);
  EXPECT_EQ(narrow->wrappedArray, a) << "the new wrapper wraps the array itself";
  EXPECT_EQ(narrow->elementClass, mDerived);
  // One reference each for the test, outer and narrow. Since narrow does not go through outer, the
  // count of outer stays at 1.
  EXPECT_EQ(a->header.refCount, 3);
  EXPECT_EQ(outer->header.refCount, 1);

  // An object of the base class fails the check for mDerived but passes the one for mBase, which
  // shows that each wrapper applies its own class to the same array.
  RuntimeObject* base = RuntimeNewObject(mBase);
  CallWords(SlotOf(narrow, kArraySlotSet), {W(narrow), W(base), 0});
  EXPECT_EQ(Raised(IllegalCastClass()), 1);
  CallWords(SlotOf(outer, kArraySlotSet), {W(outer), W(base), 0});
  EXPECT_TRUE(NothingRaised());

  EXPECT_EQ(Wrap(narrow, nullptr), reinterpret_cast<RuntimeArray*>(narrow));
  EXPECT_EQ(narrow->header.refCount, 2);
  Release(narrow);
  Release(narrow);
  Release(outer);
  Release(a);
  RuntimeUnlockObject(base);
}

// The slots other modules give object arrays, seen through the wrapper.
std::vector<std::string> gForwarded;
RuntimeArrayObject* gExpected = nullptr;
// Marks the entry when the call arrived with another object, such as the wrapper itself, so the
// comparison of the whole log also checks the target.
void Note(RuntimeArrayObject* a, std::string what) {
  gForwarded.push_back(what + (a == gExpected ? "" : " (wrong array)"));
}
void FakeRedim(RuntimeArrayObject* a, int32_t n) { Note(a, "redim " + std::to_string(n)); }
void FakeInsert(RuntimeArrayObject* a, int32_t i, RuntimeObject*) { Note(a, "insert " + std::to_string(i)); }
void FakeRemove(RuntimeArrayObject* a, int32_t i) { Note(a, "remove " + std::to_string(i)); }
void FakeShuffle(RuntimeArrayObject* a) { Note(a, "shuffle"); }

TEST_F(CastWrapper, OtherOperationsReachTheWrappedArray) {
  RuntimeArrayObject* a = Make(4, {1});
  // Works on a copy, because the real table is shared by all one-dimensional object arrays.
  RuntimeArrayTable fake = ArrayOfObject::LinearMethods;
  fake.slots[kArraySlotRedim] = (void*)&FakeRedim;
  fake.slots[kArraySlotInsert] = (void*)&FakeInsert;
  fake.slots[kArraySlotRemove] = (void*)&FakeRemove;
  fake.slots[kArraySlotShuffle] = (void*)&FakeShuffle;
  RuntimeArrayCastWrapper* w = AsWrapper(Wrap(a, mBase));
  // Swapped in after wrapping, so the fakes are reached only if the wrapper looks up the array's
  // current table on each call.
  a->accessorTable = &fake;
  gExpected = a;
  gForwarded.clear();
  RuntimeObject* other = RuntimeNewObject(mOther);
  RuntimeObject* base = RuntimeNewObject(mBase);
  CallWords(SlotOf(w, kArraySlotRedim), {W(w), 9});
  CallWords(SlotOf(w, kArraySlotInsert), {W(w), 2, W(base)});
  // The class check comes before forwarding, so this insert raises and must leave no entry in the
  // log.
  CallWords(SlotOf(w, kArraySlotInsert), {W(w), 3, W(other)});
  EXPECT_EQ(Raised(IllegalCastClass()), 1);
  CallWords(SlotOf(w, kArraySlotRemove), {W(w), 1});
  CallWords(SlotOf(w, kArraySlotShuffle), {W(w)});
  EXPECT_EQ(gForwarded, (std::vector<std::string>{"redim 9", "insert 2", "remove 1", "shuffle"}));
  // The array gets its regular table back before it is released, since fake is a local of this
  // test.
  a->accessorTable = &ArrayOfObject::LinearMethods;
  Release(w);
  Release(a);
  RuntimeUnlockObject(other);
  RuntimeUnlockObject(base);
}

}  // namespace
