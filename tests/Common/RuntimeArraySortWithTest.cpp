// SortWith through slot 8: keys end exactly as Sort leaves them and every
// other array keeps its rows with them (randomized, every element width,
// structures, objects, a cast wrapper); refused other arrays change
// nothing; the null that ends the list; arrays named more than once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Common/RuntimeArrayTestSupport.h"

using namespace array_test;
using object_model_test::NilObjectClass;

namespace {

class ArraySortWith : public ArrayTest {
 protected:
  template <typename T>
  RuntimeArrayObject* Filled(int32_t code, std::vector<T> const& values) {
    // Values are stored as they are, with no locking: references held by the caller pass to the
    // array, and a caller that keeps its own must lock once per element.
    RuntimeArrayObject* a = Make(code, {(int32_t)values.size() - 1});
    for (size_t k = 0; k < values.size(); ++k) At<T>(a, (int32_t)k) = values[k];
    return a;
  }
  template <typename T>
  std::vector<T> Values(void* a) {
    int32_t ub = RuntimeUBound(static_cast<RuntimeArray*>(a));
    // An empty array has no element 0 to take an address of.
    if (ub < 0) return {};
    return std::vector<T>(&At<T>(a, 0), &At<T>(a, 0) + ub + 1);
  }
  // Slot 8 of the key array with the others and the ending null.
  void SortWith(void* key, std::vector<void*> const& others) {
    Words w{W(key)};
    for (void* o : others) w.push_back(W(o));
    // The callee gets no count, so this null is what tells it where the list stops.
    w.push_back(0);
    CallWords(SlotOf(key, kArraySlotSortWith), w);
  }
};

TEST_F(ArraySortWith, RowsStayTogether) {
  stringStorage* texts[3] = {string("c").ExtractStringStorage(), string("a").ExtractStringStorage(),
                             string("b").ExtractStringStorage()};
  RuntimeArrayObject* keys = Filled<int32_t>(0, {3, 1, 2});
  RuntimeArrayObject* strings = Filled<stringStorage*>(3, {texts[0], texts[1], texts[2]});
  SortWith(keys, {strings});
  EXPECT_EQ(Values<int32_t>(keys), (std::vector<int32_t>{1, 2, 3}));
  // The sorted keys 1, 2, 3 came from places 1, 2 and 0, so the strings follow in that order.
  EXPECT_EQ(Values<stringStorage*>(strings), (std::vector<stringStorage*>{texts[1], texts[2], texts[0]}));
  for (stringStorage* s : texts) EXPECT_EQ(s->refCount, 1u);
  Release(keys);
  Release(strings);  // the array owned the references

  // Short arrays: equal keys keep their rows in order.
  RuntimeArrayObject* k2 = Filled<int16_t>(8, {2, 1, 2, 1});
  RuntimeArrayObject* v2 = Filled<int32_t>(0, {10, 20, 30, 40});
  SortWith(k2, {v2});
  // The two keys 1 came from places 1 and 3, the two keys 2 from places 0 and 2, hence 20, 40, 10,
  // 30.
  EXPECT_EQ(Values<int16_t>(k2), (std::vector<int16_t>{1, 1, 2, 2}));
  EXPECT_EQ(Values<int32_t>(v2), (std::vector<int32_t>{20, 40, 10, 30}));
  Release(k2);
  Release(v2);
}

// All three fields derive from the row number, so a structure put together from two rows is
// noticed.
struct Row {
  int32_t index, triple, inverse;
};

TEST_F(ArraySortWith, RandomizedAgainstSortForEveryWidth) {
  std::mt19937 rng(3);
  RuntimeClass* cls = MakeClass(nullptr, 0);
  // Sizes 15 to 18 lie around the change from short to long ranges at 16, and a spread of 4 makes
  // equal keys common.
  for (int n : {0, 1, 2, 3, 15, 16, 17, 18, 40, 100, 1000, 5000}) {
    for (int spread : {4, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << n << " rows, spread " << spread);
      std::vector<double> key(n);
      for (auto& k : key) k = (double)(rng() % spread) - spread / 2 + ((rng() & 1) ? 0.0 : -0.0);
      RuntimeArrayObject* keys = Filled<double>(2, key);
      // A second copy of the same keys goes through plain Sort and serves as the expected result.
      RuntimeArrayObject* reference = Filled<double>(2, key);
      CallWords(SlotOf(reference, kArraySlotSort), {W(reference)});

      std::vector<int32_t> index(n);
      std::vector<uint8_t> bytes(n);
      std::vector<int64_t> wide(n);
      std::vector<Row> rows(n);
      std::vector<RuntimeObject*> objects(n);
      for (int k = 0; k < n; ++k) {
        index[k] = k;
        bytes[k] = (uint8_t)k;
        // The factor repeats k in the upper and lower 32 bits, so a move of only half an element
        // shows.
        wide[k] = (int64_t)k * 0x100000001LL;
        rows[k] = {k, 3 * k, ~k};
        objects[k] = RuntimeNewObject(cls);
      }
      RuntimeArrayObject* i32 = Filled<int32_t>(0, index);
      RuntimeArrayObject* u8 = Filled<uint8_t>(5, bytes);
      RuntimeArrayObject* i64 = Filled<int64_t>(11, wide);
      RuntimeArrayObject* obj = Filled<RuntimeObject*>(4, objects);
      RuntimeStructureArray* structs = MakeStructures(12, {n - 1});
      for (int k = 0; k < n; ++k) At<Row>(structs, k) = rows[k];

      SortWith(keys, {i32, u8, i64, obj, structs});
      EXPECT_TRUE(NothingRaised());
      // For no rows the memcmp is skipped, as there are no bytes to compare.
      ASSERT_EQ(n == 0 || std::memcmp(keys->buffer, reference->buffer, 8 * (size_t)n) == 0, true)
          << "keys end bit for bit as Sort leaves them";
      // This array held its own row numbers, so from[k] names the row that ended at place k. The
      // other arrays are checked against it, whichever order equal keys took.
      std::vector<int32_t> from = Values<int32_t>(i32);
      // Sorted, the row numbers must be 0 to n - 1 again: no row is lost or doubled.
      auto perm = from;
      std::sort(perm.begin(), perm.end());
      ASSERT_EQ(perm, index);
      for (int k = 0; k < n; ++k) {
        int r = from[k];
        ASSERT_EQ(std::memcmp(&At<double>(keys, k), &key[r], 8), 0);
        ASSERT_EQ(At<uint8_t>(u8, k), bytes[r]);
        ASSERT_EQ(At<int64_t>(i64, k), wide[r]);
        ASSERT_EQ(At<RuntimeObject*>(obj, k), objects[r]);
        ASSERT_EQ(std::memcmp(&At<Row>(structs, k), &rows[r], 12), 0);
      }
      for (RuntimeObject* o : objects) EXPECT_EQ(o->refCount, 1);
      for (void* a : {(void*)keys, (void*)reference, (void*)i32, (void*)u8, (void*)i64, (void*)obj,
                      (void*)structs})
        Release(a);
    }
  }
}

TEST_F(ArraySortWith, StringKeysMatchStringSort) {
  std::vector<stringStorage*> pool;
  for (char const* t : {"x", "X", "b", "B", "", "ba", "BA", "q"}) pool.push_back(string(t).ExtractStringStorage());
  std::mt19937 rng(5);
  for (int n : {0, 1, 10, 16, 17, 300}) {
    SCOPED_TRACE(n);
    std::vector<stringStorage*> key(n);
    std::vector<int32_t> index(n);
    for (int k = 0; k < n; ++k) key[k] = pool[rng() % pool.size()], index[k] = k;
    auto filled = [&] {
      RuntimeArrayObject* a = Filled<stringStorage*>(3, key);
      // Each filled array needs one reference per element of its own, since its release gives them
      // back while the pool keeps its own.
      for (stringStorage* s : key) RuntimeLockString(s);
      return a;
    };
    RuntimeArrayObject* keys = filled();
    RuntimeArrayObject* reference = filled();
    RuntimeArrayObject* rows = Filled<int32_t>(0, index);
    CallWords(SlotOf(reference, kArraySlotSort), {W(reference)});
    SortWith(keys, {rows});
    // This compares pointers, not texts: "x" and "X" tie when case is ignored, so even tied
    // strings must end in the same places as after Sort.
    EXPECT_EQ(Values<stringStorage*>(keys), Values<stringStorage*>(reference));
    std::vector<int32_t> from = Values<int32_t>(rows);
    for (int k = 0; k < n; ++k) ASSERT_EQ(At<stringStorage*>(keys, k), key[from[k]]);
    Release(keys);
    Release(reference);
    Release(rows);
  }
  for (stringStorage* s : pool) {
    // The empty text may come without a body, and then there is no count to read.
    if (s) {
      EXPECT_EQ(s->refCount, 1u);
    }
    RuntimeUnlockString(s);
  }
}

TEST_F(ArraySortWith, RefusedOthersChangeNothing) {
  RuntimeArrayObject* keys = Filled<int32_t>(0, {3, 2, 1});
  RuntimeArrayObject* good = Filled<int32_t>(0, {30, 20, 10});
  RuntimeArrayObject* shorter = Filled<int32_t>(0, {1, 2});
  RuntimeArrayObject* longer = Filled<int32_t>(0, {1, 2, 3, 4});
  // Three elements, as many as there are keys, but in two dimensions: it is refused for its shape,
  // not its count.
  RuntimeArrayObject* planar = Make(0, {2, 0});
  for (void* bad : {(void*)shorter, (void*)longer, (void*)planar}) {
    // The good array comes first, so it would already have moved if the others were checked only
    // as their turn came.
    SortWith(keys, {good, bad});
    EXPECT_EQ(RaisedOutOfBounds(), 1);
    EXPECT_EQ(Values<int32_t>(keys), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(Values<int32_t>(good), (std::vector<int32_t>{30, 20, 10}));
  }
  // What follows the null is neither examined nor reordered.
  CallWords(SlotOf(keys, kArraySlotSortWith), {W(keys), W(good), 0, W(shorter), W(longer)});
  EXPECT_TRUE(NothingRaised());
  EXPECT_EQ(Values<int32_t>(good), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(Values<int32_t>(longer), (std::vector<int32_t>{1, 2, 3, 4}));

  // Empty keys: numeric ones still check, string ones return at once.
  RuntimeArrayObject* none = Make(0, {-1});
  RuntimeArrayObject* alsoNone = Make(2, {-1});
  SortWith(none, {alsoNone});
  EXPECT_TRUE(NothingRaised());
  // No keys against three elements is a length mismatch like any other.
  SortWith(none, {good});
  EXPECT_EQ(RaisedOutOfBounds(), 1);
  RuntimeArrayObject* noText = Make(3, {-1});
  SortWith(noText, {good, planar});
  EXPECT_TRUE(NothingRaised());

  // Without memory for the index vector nothing moves either.
  RuntimeArrayObject* again = Filled<int32_t>(0, {2, 1});
  RuntimeArrayObject* with = Filled<int32_t>(0, {20, 10});
  // Installed only once both arrays exist, and replaced by the previous allocator before the
  // checks.
  RuntimeArrayAllocator previous = SetRuntimeArrayAllocator([](size_t) -> void* { return nullptr; });
  SortWith(again, {with});
  SetRuntimeArrayAllocator(previous);
  EXPECT_EQ(Raised(NilObjectClass()), 1);
  EXPECT_EQ(Values<int32_t>(again), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(Values<int32_t>(with), (std::vector<int32_t>{20, 10}));
  for (void* a : {(void*)keys, (void*)good, (void*)shorter, (void*)longer, (void*)planar, (void*)none,
                  (void*)alsoNone, (void*)noText, (void*)again, (void*)with})
    Release(a);
}

TEST_F(ArraySortWith, ArraysNamedTwiceAndWrappers) {
  // Every mention reorders once more.
  RuntimeArrayObject* keys = Filled<int32_t>(0, {2, 0, 1});
  RuntimeArrayObject* twice = Filled<int32_t>(0, {20, 0, 10});
  SortWith(keys, {twice, twice, keys});
  // The order taken from the keys is 1, 2, 0. It turns 20, 0, 10 into 0, 10, 20 and, applied
  // again, into 10, 20, 0.
  EXPECT_EQ(Values<int32_t>(twice), (std::vector<int32_t>{10, 20, 0}));
  // The keys were first sorted to 0, 1, 2; being named among the others, they are then reordered
  // by the same 1, 2, 0.
  EXPECT_EQ(Values<int32_t>(keys), (std::vector<int32_t>{1, 2, 0}));

  // A wrapper made before its array was rebuilt still reorders the array.
  RuntimeClass* cls = MakeClass(nullptr, 0);
  RuntimeArrayObject* objects = Make(4, {0});
  RuntimeArray* wrapper = RuntimeCreateArrayCastWrapper(reinterpret_cast<RuntimeArray*>(objects), cls);
  // Growing from one element to three replaces the storage after the wrapper was made, so the
  // wrapper must reach the array's current buffer and bound, not those it was created with.
  CallWords(SlotOf(objects, kArraySlotRedim), {W(objects), 2});
  RuntimeObject* o[3];
  for (int k = 0; k < 3; ++k) At<RuntimeObject*>(objects, k) = o[k] = RuntimeNewObject(cls);
  RuntimeArrayObject* k2 = Filled<uint64_t>(10, {5, 3, 4});
  SortWith(k2, {wrapper});
  // Keys 5, 3, 4 sort from places 1, 2, 0, and the result is read through the array itself, not
  // through the wrapper.
  EXPECT_EQ(Values<RuntimeObject*>(objects), (std::vector<RuntimeObject*>{o[1], o[2], o[0]}));
  Release(wrapper);
  for (void* a : {(void*)keys, (void*)twice, (void*)objects, (void*)k2}) Release(a);
}

}  // namespace
