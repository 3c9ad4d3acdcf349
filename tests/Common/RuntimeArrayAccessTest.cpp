// Array element access: Get, Set, GetFast, SetFast and IndexOf of every
// element class in every shape, called through the table slots with the
// argument words and result registers of generated code; bounds errors;
// references of String and Object elements; structure elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "Common/RuntimeArrayTestSupport.h"

using namespace array_test;
using object_model_test::IllegalCastClass;

namespace {

// One numeric element class: its code, its k-th distinct test value, the
// words a value travels in (narrow values with junk above their width, which
// the slot must ignore) and the result as read from EAX, EDX:EAX or x87,
// checking that a narrow result fills all 32 bits.
template <typename T, int32_t Code>
struct Numeric {
  using Type = T;
  // Handed to Make as the element class, so it has to agree with T: the tests read the array's
  // buffer directly as T.
  static constexpr int32_t kCode = Code;

  // The factor 37 is odd, so narrowing to 8 bits still gives different values for k below 256. For
  // example, k = 0 gives -200, which is 56 as uint8_t, and k = 1 gives -163, which is 93. The
  // 64-bit form multiplies by 0x100000001 so that both halves depend on k and a lost or swapped
  // half shows up. The floating-point form uses quarters, which float holds exactly, so results
  // can be compared with plain equality.
  static T Value(int k) {
    if constexpr (std::is_floating_point_v<T>)
      return (T)(k * 1.5 - 7.25);
    else if constexpr (sizeof(T) == 8)
      return (T)((int64_t)k * 0x100000001LL * 37 - 200);
    else
      return (T)(uint32_t)(k * 37 - 200);
  }

  static void Push(Words& w, T v) {
    // An 8-byte value, integer or double, travels as two words with the low half first, as it lies
    // in little-endian memory.
    if constexpr (sizeof(T) == 8) {
      uint32_t parts[2];
      std::memcpy(parts, &v, 8);
      w.push_back(parts[0]);
      w.push_back(parts[1]);
    } else if constexpr (std::is_floating_point_v<T>) {
      // The bit pattern is copied rather than converted: a cast to uint32_t would turn 1.5 into 1.
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      w.push_back(bits);
    } else if constexpr (sizeof(T) < 4) {
      // Going through the unsigned type first keeps the sign bits from overwriting the junk. The
      // int8_t value -52 is 0xCC and is pushed as 0x5A5A5ACC; widened directly it would become
      // 0xFFFFFFCC, and a slot that wrongly used the whole word would go unnoticed.
      uint32_t junk = sizeof(T) == 1 ? 0x5A5A5A00u : 0x5A5A0000u;
      w.push_back((uint32_t)(std::make_unsigned_t<T>)v | junk);
    } else {
      w.push_back((uint32_t)v);
    }
  }

  static T Result(void const* fn, Words const& w) {
    if constexpr (std::is_floating_point_v<T>) {
      return (T)CallX87(fn, w);
    } else if constexpr (sizeof(T) == 8) {
      return (T)CallWords(fn, w);
    } else {
      // The full register is kept beside the narrowed value, because narrowing alone would hide
      // leftover bits in the upper part of EAX.
      uint32_t eax = (uint32_t)CallWords(fn, w);
      T v = (T)eax;
      // Signed narrow results are sign-extended, unsigned ones zero-extended.
      uint32_t full = std::is_signed_v<T> ? (uint32_t)(int32_t)v : (uint32_t)(std::make_unsigned_t<T>)v;
      EXPECT_EQ(eax, full) << "narrow result must fill EAX";
      return v;
    }
  }
};

using NumericClasses =
    ::testing::Types<Numeric<int32_t, 0>, Numeric<float, 1>, Numeric<double, 2>, Numeric<uint8_t, 5>,
                     Numeric<int8_t, 6>, Numeric<uint16_t, 7>, Numeric<int16_t, 8>,
                     Numeric<uint32_t, 9>, Numeric<uint64_t, 10>, Numeric<int64_t, 11>>;

// Shapes covering the Linear, Planar and general tables.
std::vector<std::vector<int32_t>> const kShapes = {{3}, {2, 4}, {1, 2, 3}, {1, 1, 2, 1}};

// Every index tuple of a shape, first index fastest.
std::vector<std::vector<int32_t>> Tuples(std::vector<int32_t> const& bounds) {
  // Bounds are the highest valid indexes, not lengths, so {2, 4} yields 3 * 5 = 15 tuples: (0,0),
  // (1,0), (2,0), (0,1) and so on. A bound of -1 must not be passed, since the all-zero tuple is
  // emitted before any check.
  std::vector<std::vector<int32_t>> out;
  std::vector<int32_t> c(bounds.size(), 0);
  for (;;) {
    out.push_back(c);
    // Counts like an odometer: an index that passes its bound returns to 0 and carries into the
    // next one. When the carry runs off the last index, the tuples are exhausted.
    size_t k = 0;
    while (k < c.size() && ++c[k] > bounds[k]) c[k++] = 0;
    if (k == c.size()) return out;
  }
}

// The element position generated code expects: first index fastest.
int32_t Position(std::vector<int32_t> const& idx, std::vector<int32_t> const& bounds) {
  // Each stride is the product of the preceding lengths, and a length is its bound plus one. With
  // bounds {2, 4}, index (1, 2) is 1 + 2 * 3 = 7 and the last element (2, 4) is 2 + 4 * 3 = 14.
  int32_t pos = 0, stride = 1;
  for (size_t k = 0; k < idx.size(); ++k) {
    pos += idx[k] * stride;
    stride *= bounds[k] + 1;
  }
  return pos;
}

template <typename C>
class NumericAccess : public ArrayTest {};
// Instantiates the tests below once per element class. The fixture is a template, so its inherited
// members have to be reached through this->.
TYPED_TEST_SUITE(NumericAccess, NumericClasses);

// Stores are checked against the raw buffer as well as through the getters. A Set and a Get that
// agreed on the same wrong position would pass a round trip, but not the comparison at Position.
TYPED_TEST(NumericAccess, EveryShapeStoresWhereGeneratedCodeReads) {
  using T = typename TypeParam::Type;
  for (auto const& bounds : kShapes) {
    SCOPED_TRACE(testing::Message() << "dimensions " << bounds.size());
    RuntimeArrayObject* a = this->Make(TypeParam::kCode, bounds);
    ASSERT_NE(a, nullptr);
    T const* buffer = static_cast<T const*>(a->buffer);
    auto tuples = Tuples(bounds);
    int k = 0;
    for (auto const& idx : tuples) {
      // Argument order for a store is array, value, then indexes; an 8-byte value therefore pushes
      // the indexes one word further along.
      Words set{W(a)};
      TypeParam::Push(set, TypeParam::Value(k));
      Words get{W(a)};
      for (int32_t i : idx) set.push_back((uint32_t)i), get.push_back((uint32_t)i);
      CallWords(SlotOf(a, kArraySlotSet), set);
      int32_t pos = Position(idx, bounds);
      EXPECT_EQ(buffer[pos], TypeParam::Value(k)) << "position " << pos;
      EXPECT_EQ(TypeParam::Result(SlotOf(a, kArraySlotGet), get), TypeParam::Value(k));
      EXPECT_EQ(TypeParam::Result(SlotOf(a, kArraySlotGetFast), get), TypeParam::Value(k));

      // A different value, 50 steps on, is stored so that what Set left behind cannot pass for a
      // working SetFast.
      Words setFast{W(a)};
      TypeParam::Push(setFast, TypeParam::Value(k + 50));
      for (int32_t i : idx) setFast.push_back((uint32_t)i);
      CallWords(SlotOf(a, kArraySlotSetFast), setFast);
      EXPECT_EQ(buffer[pos], TypeParam::Value(k + 50));
      EXPECT_EQ(TypeParam::Result(SlotOf(a, kArraySlotGet), get), TypeParam::Value(k + 50));
      ++k;
    }
    // bufferLength is in bytes: 15 elements of int32_t under bounds {2, 4} make 60.
    EXPECT_EQ((size_t)a->bufferLength, tuples.size() * sizeof(T));
    EXPECT_TRUE(this->NothingRaised());
    this->Release(a);
  }
}

TYPED_TEST(NumericAccess, BadIndexRaisesReadsZeroAndStoresNothing) {
  using T = typename TypeParam::Type;
  for (auto const& bounds : kShapes) {
    SCOPED_TRACE(testing::Message() << "dimensions " << bounds.size());
    RuntimeArrayObject* a = this->Make(TypeParam::kCode, bounds);
    // Every element non-zero, so a zero read can only be the refusal.
    int k = 1;
    // Adding 1 keeps the elements non-zero for the at most 24 values used here. Position also
    // places them without going through the setters under test.
    for (auto const& idx : Tuples(bounds)) static_cast<T*>(a->buffer)[Position(idx, bounds)] = TypeParam::Value(k++) + 1;
    std::vector<char> before((char*)a->buffer, (char*)a->buffer + a->bufferLength);
    for (size_t d = 0; d < bounds.size(); ++d) {
      // Just below, just above, and the most negative index. Each dimension has to be checked
      // separately: with bounds {2, 4}, index (3, 0) computes to position 3, which lies inside the
      // buffer but belongs to (0, 1).
      for (int32_t bad : {-1, bounds[d] + 1, INT32_MIN}) {
        std::vector<int32_t> idx(bounds.size(), 0);
        idx[d] = bad;
        Words get{W(a)}, set{W(a)};
        TypeParam::Push(set, TypeParam::Value(99));
        for (int32_t i : idx) get.push_back((uint32_t)i), set.push_back((uint32_t)i);
        EXPECT_EQ(TypeParam::Result(SlotOf(a, kArraySlotGet), get), T(0));
        // Reading the count also resets it, which is why the get and the set are each expected to
        // report exactly 1 in turn.
        EXPECT_EQ(this->RaisedOutOfBounds(), 1) << "get, dimension " << d << " index " << bad;
        CallWords(SlotOf(a, kArraySlotSet), set);
        EXPECT_EQ(this->RaisedOutOfBounds(), 1) << "set, dimension " << d << " index " << bad;
      }
    }
    EXPECT_EQ(std::memcmp(before.data(), a->buffer, before.size()), 0) << "a refused store changed the array";
    this->Release(a);
  }
}

TYPED_TEST(NumericAccess, IndexOfOnlyInOneDimension) {
  using T = typename TypeParam::Type;
  RuntimeArrayObject* a = this->Make(TypeParam::kCode, {3});
  // The elements hold Value(0), Value(1), Value(0), Value(1), so the start index decides which of
  // two equal elements is found: Value(1) is at 1 from start 0, but at 3 from start 2.
  for (int k = 0; k < 4; ++k) static_cast<T*>(a->buffer)[k] = TypeParam::Value(k % 2);
  void* indexOf = SlotOf(a, kArraySlotIndexOf);
  auto find = [&](T v, int32_t start) {
    Words w{W(a)};
    TypeParam::Push(w, v);
    w.push_back((uint32_t)start);
    return (int32_t)CallWords(indexOf, w);
  };
  EXPECT_EQ(find(TypeParam::Value(1), 0), 1);
  EXPECT_EQ(find(TypeParam::Value(1), 2), 3);
  EXPECT_EQ(find(TypeParam::Value(0), -1), 0) << "-1 searches from the first element";
  EXPECT_EQ(find(TypeParam::Value(0), 3), -1) << "the last start sees only the last element";
  EXPECT_EQ(find(TypeParam::Value(7), 0), -1);
  EXPECT_TRUE(this->NothingRaised());
  // Only -1 is accepted as a start below zero. Start 4, one past the last element, and start -2
  // both answer -1 and raise, unlike an ordinary miss, which answers -1 silently.
  EXPECT_EQ(find(TypeParam::Value(0), 4), -1);
  EXPECT_EQ(this->RaisedOutOfBounds(), 1);
  EXPECT_EQ(find(TypeParam::Value(0), -2), -1);
  EXPECT_EQ(this->RaisedOutOfBounds(), 1);
  this->Release(a);

  // A highest index of -1 describes an array with no elements. Start 5 would be out of bounds
  // elsewhere, so this shows that emptiness is decided before the start is checked.
  RuntimeArrayObject* empty = this->Make(TypeParam::kCode, {-1});
  Words w{W(empty)};
  TypeParam::Push(w, T(0));
  w.push_back(5);
  EXPECT_EQ((int32_t)CallWords(SlotOf(empty, kArraySlotIndexOf), w), -1);
  EXPECT_TRUE(this->NothingRaised()) << "an empty array answers -1 whatever the start";
  this->Release(empty);

  // With more than one dimension the table slot is null, so it must be tested before it is called.
  for (auto const& bounds : {std::vector<int32_t>{1, 1}, std::vector<int32_t>{1, 1, 1}}) {
    RuntimeArrayObject* multi = this->Make(TypeParam::kCode, bounds);
    EXPECT_EQ(SlotOf(multi, kArraySlotIndexOf), nullptr);
    this->Release(multi);
  }
}

TEST(ArrayIndexFunctions, FirstIndexFastest) {
  int32_t bounds[] = {2, 4, 1};
  auto tuple = [](std::initializer_list<int> v) {
    SimpleVector<int> t;
    for (int i : v) t.push_back(i);
    return t;
  };
  // A tuple shorter than the bounds uses only the leading ones. The strides are 1, 3 and 15, so
  // (2, 4) is 2 + 12 = 14 and (1, 2, 1) is 1 + 6 + 15 = 22.
  EXPECT_EQ(LinearIndex(tuple({2, 4}), bounds), 14);
  EXPECT_EQ(LinearIndex(tuple({1, 2}), bounds), 7);
  EXPECT_EQ(LinearIndex(tuple({1, 2, 1}), bounds), 22);
  EXPECT_TRUE(IndexInBounds(tuple({2, 4, 1}), bounds));
  EXPECT_FALSE(IndexInBounds(tuple({3, 0}), bounds));
  EXPECT_FALSE(IndexInBounds(tuple({0, 0, 2}), bounds));
}

class AccessCases : public ArrayTest {};

TEST_F(AccessCases, PlanarPositionsAndBounds) {
  RuntimeArrayObject* a = Make(0, {2, 4});
  using SetFn = void (*)(RuntimeArrayObject*, int32_t, int32_t, int32_t);
  // Called through a typed pointer instead of a word list, which confirms that the slot also works
  // as an ordinary function taking the value before the indexes.
  auto set = reinterpret_cast<SetFn>(SlotOf(a, kArraySlotSet));
  set(a, 77, 2, 4);
  set(a, 55, 1, 2);
  EXPECT_EQ(static_cast<int32_t*>(a->buffer)[14], 77);
  EXPECT_EQ(static_cast<int32_t*>(a->buffer)[7], 55);
  EXPECT_EQ((int32_t)CallWords(SlotOf(a, kArraySlotGet), {W(a), 3, 0}), 0);
  EXPECT_EQ(RaisedOutOfBounds(), 1);
  Release(a);
}

TEST_F(AccessCases, EmptyArrayRefusesEveryIndex) {
  RuntimeArrayObject* a = Make(0, {-1});
  EXPECT_EQ((int32_t)CallWords(SlotOf(a, kArraySlotGet), {W(a), 0}), 0);
  CallWords(SlotOf(a, kArraySlotSet), {W(a), 5, 0});
  // The count was not read between the two calls, so the refused get and the refused set add up to
  // 2.
  EXPECT_EQ(RaisedOutOfBounds(), 2);
  Release(a);
}

TEST_F(AccessCases, FloatIndexOfUsesFloatingPointEquality) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  RuntimeArrayObject* d = Make(2, {2});
  double* dv = static_cast<double*>(d->buffer);
  // Comparing bit patterns would give the opposite answer in both cases: 0.0 equals -0.0 although
  // their bits differ, and a NaN does not equal even an identical NaN.
  dv[0] = 1.0, dv[1] = -0.0, dv[2] = nan;
  using DFn = int32_t (*)(RuntimeArrayObject*, double, int32_t);
  auto dIndexOf = reinterpret_cast<DFn>(SlotOf(d, kArraySlotIndexOf));
  EXPECT_EQ(dIndexOf(d, 0.0, 0), 1);
  EXPECT_EQ(dIndexOf(d, nan, 0), -1);
  Release(d);

  RuntimeArrayObject* s = Make(1, {1});
  static_cast<float*>(s->buffer)[1] = -0.0f;
  using SFn = int32_t (*)(RuntimeArrayObject*, float, int32_t);
  // Starting at 1 leaves the negative zero as the sole candidate, so element 0 cannot supply the
  // match.
  EXPECT_EQ(reinterpret_cast<SFn>(SlotOf(s, kArraySlotIndexOf))(s, 0.0f, 1), 1);
  EXPECT_EQ(reinterpret_cast<SFn>(SlotOf(s, kArraySlotIndexOf))(s, std::nanf(""), 0), -1);
  Release(s);
}

// --- String elements ------------------------------------------------------

stringStorage* NewString(char const* text) { return string(text).ExtractStringStorage(); }

class StringAccess : public ArrayTest {};

// Follows one string's reference count through stores, reads, overwrites and release. The test
// keeps one reference of its own throughout, so the string outlives each array and its count stays
// readable.
TEST_F(StringAccess, ReadsHandOutReferencesAndStoresTakeTheirOwn) {
  for (auto const& bounds : kShapes) {
    SCOPED_TRACE(testing::Message() << "dimensions " << bounds.size());
    RuntimeArrayObject* a = Make(3, bounds);
    stringStorage* s = NewString("abc");
    auto tuples = Tuples(bounds);
    for (auto const& idx : tuples) {
      Words w{W(a), W(s)};
      for (int32_t i : idx) w.push_back((uint32_t)i);
      // The parity of the first index picks the setter, so both run in each shape and must count
      // references alike.
      CallWords(SlotOf(a, idx[0] % 2 ? kArraySlotSetFast : kArraySlotSet), w);
    }
    // One reference is the test's own and one belongs to each element: shape {3} has four
    // elements, giving 5.
    EXPECT_EQ(s->refCount, 1 + tuples.size());

    Words get{W(a)};
    for (int32_t u : bounds) get.push_back((uint32_t)u);
    auto* r1 = (stringStorage*)(uintptr_t)(uint32_t)CallWords(SlotOf(a, kArraySlotGet), get);
    auto* r2 = (stringStorage*)(uintptr_t)(uint32_t)CallWords(SlotOf(a, kArraySlotGetFast), get);
    EXPECT_EQ(r1, s);
    EXPECT_EQ(r2, s);
    EXPECT_EQ(s->refCount, 3 + tuples.size()) << "each read hands out a reference";
    RuntimeUnlockString(r1);
    RuntimeUnlockString(r2);

    // Over itself, then over another value.
    Words same{W(a), W(s)};
    // Storing the string over itself must leave the count as it was, while storing null gives up
    // one element's reference: 5 stays 5, then drops to 4 for shape {3}.
    for (int32_t u : bounds) same.push_back((uint32_t)u);
    CallWords(SlotOf(a, kArraySlotSet), same);
    EXPECT_EQ(s->refCount, 1 + tuples.size());
    Words clear{W(a), 0};
    for (int32_t u : bounds) clear.push_back((uint32_t)u);
    CallWords(SlotOf(a, kArraySlotSet), clear);
    EXPECT_EQ(s->refCount, tuples.size());

    // A bad index hands out nothing.
    get[1] = (uint32_t)(bounds[0] + 1);
    // Word 0 of the argument list is the array, so word 1 is the first index, now one past its
    // bound.
    EXPECT_EQ((uint32_t)CallWords(SlotOf(a, kArraySlotGet), get), 0u);
    EXPECT_EQ(RaisedOutOfBounds(), 1);

    Release(a);
    EXPECT_EQ(s->refCount, 1u) << "release unlocks once per element";
    RuntimeUnlockString(s);
  }
}

TEST_F(StringAccess, IndexOfComparesTextIgnoringCase) {
  RuntimeArrayObject* a = Make(3, {2});
  stringStorage* upper = NewString("ABC");
  stringStorage* lower = NewString("abc");
  stringStorage* other = NewString("abd");
  using SetFn = void (*)(RuntimeArrayObject*, stringStorage*, int32_t);
  // Only element 2 is set; elements 0 and 1 stay null. That is why the search for null below stops
  // at 0.
  reinterpret_cast<SetFn>(SlotOf(a, kArraySlotSet))(a, upper, 2);
  void* indexOf = SlotOf(a, kArraySlotIndexOf);
  EXPECT_EQ((int32_t)CallWords(indexOf, {W(a), W(lower), 0}), 2);
  EXPECT_EQ((int32_t)CallWords(indexOf, {W(a), W(other), 0}), -1);
  EXPECT_EQ((int32_t)CallWords(indexOf, {W(a), 0, 0}), 0) << "null is the empty string";
  EXPECT_EQ(upper->refCount, 2u);
  EXPECT_EQ(lower->refCount, 1u) << "a search takes no reference";
  Release(a);
  // Null sorts before any non-empty text and equals itself. The sign of the result carries the
  // order, so the tests do not rely on its size.
  EXPECT_LT(ArrayOfString::RuntimeStringCompare(nullptr, other), 0);
  EXPECT_GT(ArrayOfString::RuntimeStringCompare(other, upper), 0);
  EXPECT_EQ(ArrayOfString::RuntimeStringCompare(nullptr, nullptr), 0);
  for (stringStorage* s : {upper, lower, other}) RuntimeUnlockString(s);
}

// --- Object elements ------------------------------------------------------

RuntimeArrayObject* gWatched = nullptr;
// Holds plain addresses for comparison, not counted references, so an entry may be compared but
// must not be unlocked.
std::vector<RuntimeObject*> gSeenByDestructor;

// Records what the watched array's element 0 holds while an element dies.
void RecordElementZero(RuntimeObject*) {
  using GetFn = RuntimeObject* (*)(RuntimeArrayObject*, int32_t);
  // Even this read hands out a reference, and it has to be given back below or the element would
  // outlive its array.
  RuntimeObject* seen = reinterpret_cast<GetFn>(SlotOf(gWatched, kArraySlotGetFast))(gWatched, 0);
  gSeenByDestructor.push_back(seen);
  RuntimeUnlockObject(seen);
}

class ObjectAccess : public ArrayTest {};

TEST_F(ObjectAccess, ReferencesAndIdentity) {
  RuntimeClass* cls = MakeClass(nullptr, 0);
  RuntimeObject* x = RuntimeNewObject(cls);
  RuntimeObject* y = RuntimeNewObject(cls);
  for (auto const& bounds : kShapes) {
    RuntimeArrayObject* a = Make(4, bounds);
    Words set{W(a), W(x)}, get{W(a)};
    for (int32_t u : bounds) set.push_back((uint32_t)u), get.push_back((uint32_t)u);
    CallWords(SlotOf(a, kArraySlotSet), set);
    CallWords(SlotOf(a, kArraySlotSetFast), set);
    // The second store puts the same object in the same element, so its new reference and the
    // released old one cancel out: the count is 2, not 3.
    EXPECT_EQ(x->refCount, 2);
    auto* got = (RuntimeObject*)(uintptr_t)(uint32_t)CallWords(SlotOf(a, kArraySlotGet), get);
    EXPECT_EQ(got, x);
    EXPECT_EQ(x->refCount, 3);
    RuntimeUnlockObject(got);
    if (bounds.size() == 1) {
      // The object sits in the last element alone, so starting at -1 makes the search cross the
      // whole array. The elements before it are null, which is why a search for null answers 0.
      EXPECT_EQ((int32_t)CallWords(SlotOf(a, kArraySlotIndexOf), {W(a), W(x), (uint32_t)-1}), bounds[0]);
      EXPECT_EQ((int32_t)CallWords(SlotOf(a, kArraySlotIndexOf), {W(a), W(y), 0}), -1);
      EXPECT_EQ((int32_t)CallWords(SlotOf(a, kArraySlotIndexOf), {W(a), 0, 0}), 0);
    }
    Release(a);
    EXPECT_EQ(x->refCount, 1);
  }
  RuntimeUnlockObject(x);
  RuntimeUnlockObject(y);
}

// Replacing an element can run a destructor that reads the same array. The setter therefore has to
// store the new reference before it drops the old one; otherwise the destructor could reach the
// object being destroyed.
TEST_F(ObjectAccess, ReplacedElementDiesAfterTheNewOneIsStored) {
  RuntimeClass* dying = MakeClass(nullptr, 0);
  dying->destructorFunction = RecordElementZero;
  RuntimeClass* plain = MakeClass(nullptr, 0);
  RuntimeArrayObject* a = Make(4, {0});
  gWatched = a;
  gSeenByDestructor.clear();
  RuntimeObject* old = RuntimeNewObject(dying);
  RuntimeObject* fresh = RuntimeNewObject(plain);
  using SetFn = void (*)(RuntimeArrayObject*, RuntimeObject*, int32_t);
  auto set = reinterpret_cast<SetFn>(SlotOf(a, kArraySlotSet));
  set(a, old, 0);
  // From here on the array alone keeps the old object alive, so the next store is what triggers
  // its destructor.
  RuntimeUnlockObject(old);  // the array holds the only reference
  set(a, fresh, 0);
  ASSERT_EQ(gSeenByDestructor.size(), 1u);
  EXPECT_EQ(gSeenByDestructor[0], fresh) << "the dying element was still stored";
  RuntimeUnlockObject(fresh);
  Release(a);
  // RecordElementZero reads through this pointer, so it must not be left aimed at a released
  // array.
  gWatched = nullptr;
}

// --- Structures -------------------------------------------------------------

class StructureAccess : public ArrayTest {};

// Structure elements travel by address: a setter copies from the address it is given, and a getter
// returns the element's address inside the buffer, not a copy. That address is the array's own
// storage and carries no reference.
TEST_F(StructureAccess, AddressesCopiesAndAlwaysChecked) {
  struct Pair {
    int32_t a, b, c;
  };
  for (auto const& bounds : kShapes) {
    SCOPED_TRACE(testing::Message() << "dimensions " << bounds.size());
    RuntimeStructureArray* s = MakeStructures((int32_t)sizeof(Pair), bounds);
    ASSERT_NE(s, nullptr);
    int k = 0;
    for (auto const& idx : Tuples(bounds)) {
      Pair p{k, -k, 3 * k};
      Words set{W(s), W(&p)}, get{W(s)};
      for (int32_t i : idx) set.push_back((uint32_t)i), get.push_back((uint32_t)i);
      CallWords(SlotOf(s, k % 2 ? kArraySlotSetFast : kArraySlotSet), set);
      // The offset is computed in bytes: a Pair is 12 bytes, so position 7 starts at byte 84.
      char* expected = static_cast<char*>(s->buffer) + Position(idx, bounds) * sizeof(Pair);
      EXPECT_EQ(std::memcmp(expected, &p, sizeof p), 0);
      EXPECT_EQ((uint32_t)CallWords(SlotOf(s, kArraySlotGet), get), W(expected));
      EXPECT_EQ((uint32_t)CallWords(SlotOf(s, kArraySlotGetFast), get), W(expected));
      ++k;
    }
    std::vector<char> before((char*)s->buffer, (char*)s->buffer + s->bufferLength);
    Pair junk{1, 2, 3};
    // The fast slots are included because for structures they check bounds too. An unchecked
    // getter would return an address outside the element.
    for (int slot : {kArraySlotGet, kArraySlotGetFast, kArraySlotSet, kArraySlotSetFast}) {
      bool isSet = slot == kArraySlotSet || slot == kArraySlotSetFast;
      Words w{W(s)};
      if (isSet) w.push_back(W(&junk));
      // Only the last index is bad, one past its bound, so a check that stopped at the first
      // dimension would miss it in the larger shapes.
      for (size_t d = 0; d < bounds.size(); ++d) w.push_back(d + 1 == bounds.size() ? (uint32_t)(bounds[d] + 1) : 0u);
      uint32_t result = (uint32_t)CallWords(SlotOf(s, slot), w);
      // Setters have no result to check; for them the raised error and the unchanged buffer are
      // the evidence.
      if (!isSet) {
        EXPECT_EQ(result, 0u) << "a bad index yields no address";
      }
      EXPECT_EQ(RaisedOutOfBounds(), 1) << "slot " << slot;
    }
    EXPECT_EQ(std::memcmp(before.data(), s->buffer, before.size()), 0);
    Release(s);
  }
}

}  // namespace
