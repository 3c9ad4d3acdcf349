// Sort through slot 7: the order of every numeric width and sign, strings
// ignoring case, equal keys in short and long arrays, NaN, randomized
// comparisons with the standard sorts for many sizes, and the shapes that
// have no Sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/RuntimeArraySorting.h"
#include "Common/RuntimeArrayTestSupport.h"

using namespace array_test;

namespace {

template <typename T>
T* Elements(RuntimeArrayObject* a) {
  return static_cast<T*>(a->buffer);
}

class ArraySort : public ArrayTest {
 protected:
  template <typename T>
  RuntimeArrayObject* Filled(int32_t code, std::vector<T> const& values) {
    RuntimeArrayObject* a = Make(code, {(int32_t)values.size() - 1});
    if (!values.empty()) std::memcpy(a->buffer, values.data(), values.size() * sizeof(T));
    if constexpr (std::is_same_v<T, stringStorage*>)
      for (stringStorage* s : values) RuntimeLockString(s);  // the array's own references
    return a;
  }
  template <typename T>
  std::vector<T> Sorted(int32_t code, std::vector<T> const& values) {
    RuntimeArrayObject* a = Filled(code, values);
    CallWords(SlotOf(a, kArraySlotSort), {W(a)});
    std::vector<T> out(Elements<T>(a), Elements<T>(a) + values.size());
    Release(a);
    return out;
  }
};

TEST_F(ArraySort, EachTypeOrdersByItsOwnValue) {
  EXPECT_EQ(Sorted<uint8_t>(5, {255, 1}), (std::vector<uint8_t>{1, 255}));
  EXPECT_EQ(Sorted<int8_t>(6, {1, -1, -128, 127}), (std::vector<int8_t>{-128, -1, 1, 127}));
  EXPECT_EQ(Sorted<uint16_t>(7, {65535, 0, 32768}), (std::vector<uint16_t>{0, 32768, 65535}));
  EXPECT_EQ(Sorted<int16_t>(8, {-32768, 5, -2}), (std::vector<int16_t>{-32768, -2, 5}));
  EXPECT_EQ(Sorted<uint32_t>(9, {4294967295u, 1}), (std::vector<uint32_t>{1, 4294967295u}));
  EXPECT_EQ(Sorted<int32_t>(0, {3, INT32_MIN, -1}), (std::vector<int32_t>{INT32_MIN, -1, 3}));
  EXPECT_EQ(Sorted<int64_t>(11, {1, INT64_MIN, 0x100000000LL}),
            (std::vector<int64_t>{INT64_MIN, 1, 0x100000000LL}));
  EXPECT_EQ(Sorted<uint64_t>(10, {9223372036854775808ull, 1, 0xFFFFFFFFull}),
            (std::vector<uint64_t>{1, 0xFFFFFFFFull, 9223372036854775808ull}));
  EXPECT_EQ(Sorted<float>(1, {2.5f, -1e30f, 0.25f}), (std::vector<float>{-1e30f, 0.25f, 2.5f}));
  EXPECT_EQ(Sorted<double>(2, {1e-300, -0.5, 1e300}), (std::vector<double>{-0.5, 1e-300, 1e300}));
  EXPECT_TRUE(Sorted<int32_t>(0, {}).empty());
  EXPECT_EQ(Sorted<int32_t>(0, {7}), (std::vector<int32_t>{7}));
}

TEST_F(ArraySort, NaNAndSignedZeros) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN in a short range never moves; each side is sorted by itself.
  std::vector<double> v = Sorted<double>(2, {3, 1, nan, 2, 0.5});
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 3);
  EXPECT_TRUE(std::isnan(v[2]));
  EXPECT_EQ(v[3], 0.5);
  EXPECT_EQ(v[4], 2);
  // Equal zeros keep their order in a short array.
  std::vector<double> z = Sorted<double>(2, {0.0, -0.0, -1.0, 0.0});
  EXPECT_EQ(z[0], -1.0);
  EXPECT_FALSE(std::signbit(z[1]));
  EXPECT_TRUE(std::signbit(z[2]));
  // A long range whose pivot is a NaN counts everything equal to it and
  // ends rotated by one place.
  std::vector<float> longer(17);
  for (int k = 0; k < 17; ++k) longer[k] = (float)(k * 7 % 17);
  longer[8] = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> rotated = Sorted<float>(1, longer);
  EXPECT_EQ(std::memcmp(&rotated[0], &longer[16], 4), 0);
  EXPECT_EQ(std::memcmp(&rotated[1], &longer[0], 16 * 4), 0);
}

// Random values from a small range, so that equal keys are common.
template <typename T>
std::vector<T> Random(std::mt19937& rng, int n, int spread) {
  std::vector<T> out(n);
  for (auto& v : out) v = (T)((int64_t)(rng() % (uint32_t)spread) - spread / 3);
  return out;
}

TEST_F(ArraySort, MatchesTheStandardSortForManySizes) {
  std::mt19937 rng(7);
  std::vector<int> sizes;
  for (int n = 0; n <= 70; ++n) sizes.push_back(n);
  for (int n : {100, 257, 1000, 4099, 30000}) sizes.push_back(n);
  for (int n : sizes) {
    for (int spread : {3, 50, 1 << 30}) {
      SCOPED_TRACE(testing::Message() << n << " elements, spread " << spread);
      auto i32 = Random<int32_t>(rng, n, spread);
      auto expected = i32;
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(Sorted<int32_t>(0, i32), expected);
      auto u8 = Random<uint8_t>(rng, n, spread);
      auto expected8 = u8;
      std::sort(expected8.begin(), expected8.end());
      ASSERT_EQ(Sorted<uint8_t>(5, u8), expected8);
      auto d = Random<double>(rng, n, spread);
      for (auto& x : d) x /= 4;
      auto expectedD = d;
      std::sort(expectedD.begin(), expectedD.end());
      ASSERT_EQ(Sorted<double>(2, d), expectedD);
    }
  }
  // Already ordered, reversed and constant input of some length.
  std::vector<int64_t> up(100000), down(100000), same(100000, 5);
  for (int k = 0; k < 100000; ++k) up[k] = k, down[k] = 100000 - k;
  auto sortedDown = down;
  std::sort(sortedDown.begin(), sortedDown.end());
  EXPECT_EQ(Sorted<int64_t>(11, up), up);
  EXPECT_EQ(Sorted<int64_t>(11, down), sortedDown);
  EXPECT_EQ(Sorted<int64_t>(11, same), same);
}

// The adversary that drives any quicksort with a few pivot candidates
// quadratic: items have no value ("gas", above every value) until a
// comparison of two gas items freezes one, preferring the item last seen as
// the likely pivot. Items are their own keys, so the comparator sees which
// item is which; the frozen values are then an input crafted for the sort.
struct Adversary {
  std::vector<int32_t> value;
  int32_t gas;
  int32_t frozen = 0;
  int32_t candidate = 0;
  int64_t comparisons = 0;
  explicit Adversary(int32_t n) : value(n, n), gas(n) {}
};
Adversary* gAdversary = nullptr;

int32_t AdversaryCompare(int32_t x, int32_t y) {
  Adversary& a = *gAdversary;
  ++a.comparisons;
  if (a.value[x] == a.gas && a.value[y] == a.gas) a.value[x == a.candidate ? x : y] = a.frozen++;
  if (a.value[x] == a.gas)
    a.candidate = x;
  else if (a.value[y] == a.gas)
    a.candidate = y;
  return a.value[x] > a.value[y] ? 1 : a.value[x] < a.value[y] ? -1 : 0;
}

TEST_F(ArraySort, NoInputMakesTheSortQuadratic) {
  int32_t const n = 20000;
  Adversary adversary(n);
  gAdversary = &adversary;
  std::vector<int32_t> keys(n), index(n);
  for (int32_t k = 0; k < n; ++k) keys[k] = index[k] = k;
  indirectQuicksort<int32_t>(keys.data(), index.data(), 0, n - 1, &AdversaryCompare);
  gAdversary = nullptr;
  // n log2 n is about 286000; a quadratic run takes some 10^8.
  EXPECT_LT(adversary.comparisons, 8 * 286000);
  for (int32_t k = 1; k < n; ++k)
    ASSERT_LE(adversary.value[index[k - 1]], adversary.value[index[k]]) << k;

  // The crafted input through the slots: Sort orders it, SortWith gives its
  // rows the same order.
  std::vector<int32_t> crafted = adversary.value;
  std::vector<int32_t> expected = crafted;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Sorted<int32_t>(0, crafted), expected);
  RuntimeArrayObject* key = Filled<int32_t>(0, crafted);
  RuntimeArrayObject* rows = Filled<int32_t>(0, keys);
  CallWords(SlotOf(key, kArraySlotSortWith), {W(key), W(rows), 0});
  for (int32_t k = 0; k < n; ++k) {
    ASSERT_EQ(Elements<int32_t>(key)[k], expected[k]) << k;
    ASSERT_EQ(crafted[Elements<int32_t>(rows)[k]], expected[k]) << k;
  }
  Release(key);
  Release(rows);
}

// String sorting, on bodies the test owns.
class ArrayStringSort : public ArraySort {
 protected:
  void TearDown() override {
    for (stringStorage* s : mBodies) RuntimeUnlockString(s);
    ArraySort::TearDown();
  }
  stringStorage* Body(char const* text) {
    stringStorage* s = string(text).ExtractStringStorage();
    mBodies.push_back(s);
    return s;
  }
  std::vector<std::string> Texts(std::vector<stringStorage*> const& bodies) {
    std::vector<std::string> out;
    for (stringStorage* s : bodies) out.push_back(stringStorage::CString(s));
    return out;
  }
  std::vector<stringStorage*> SortedBodies(std::vector<stringStorage*> const& bodies) {
    return Sorted<stringStorage*>(3, bodies);
  }
  static bool Less(stringStorage* a, stringStorage* b) {
    return ArrayOfString::RuntimeStringCompare(a, b) < 0;
  }
  std::vector<stringStorage*> mBodies;
};

TEST_F(ArrayStringSort, IgnoresCaseAndPutsPrefixesFirst) {
  EXPECT_EQ(Texts(SortedBodies({Body("cherry"), Body("Banana"), Body("apple"), nullptr})),
            (std::vector<std::string>{"", "apple", "Banana", "cherry"}));
  EXPECT_EQ(Texts(SortedBodies({Body("ABC"), Body("ab"), Body("abd"), Body("")})),
            (std::vector<std::string>{"", "ab", "ABC", "abd"}));
  // At most 16 elements: equal texts keep their order.
  EXPECT_EQ(Texts(SortedBodies({Body("b"), Body("A"), Body("a"), Body("B")})),
            (std::vector<std::string>{"A", "a", "b", "B"}));
}

TEST_F(ArrayStringSort, MatchesTheStandardSortsAndKeepsCounts) {
  char const* words[] = {"pear", "Pear", "PEAR", "fig", "Fig", "kiwi", "", "a", "A", "ab", "zz"};
  std::mt19937 rng(11);
  std::vector<stringStorage*> pool;
  for (char const* w : words) pool.push_back(Body(w));
  for (int n : {0, 1, 2, 5, 15, 16, 17, 33, 200, 3000}) {
    SCOPED_TRACE(n);
    std::vector<stringStorage*> v(n);
    for (auto& s : v) s = pool[rng() % pool.size()];
    std::vector<uint32_t> counts;
    for (stringStorage* s : pool) counts.push_back(s ? s->refCount : 0);
    std::vector<stringStorage*> got = SortedBodies(v);
    auto stable = v;
    std::stable_sort(stable.begin(), stable.end(), Less);
    if (n <= 16) {
      EXPECT_EQ(got, stable) << "short arrays keep equal texts in order";
    } else {
      // Long ones only order by text; the same bodies come out.
      ASSERT_EQ(got.size(), stable.size());
      for (int k = 0; k < n; ++k) ASSERT_EQ(ArrayOfString::RuntimeStringCompare(got[k], stable[k]), 0) << k;
      auto a = got, b = v;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b);
    }
    for (size_t k = 0; k < pool.size(); ++k) EXPECT_EQ(pool[k] ? pool[k]->refCount : 0, counts[k]);
  }
}

TEST_F(ArraySort, OnlyOneDimensionalSortableArraysHaveTheSlot) {
  EXPECT_EQ(ArrayOfObject::LinearMethods.slots[kArraySlotSort], nullptr);
  EXPECT_EQ(ArrayOfObject::LinearMethods.slots[kArraySlotSortWith], nullptr);
  EXPECT_EQ(ArrayOfSInt32::PlanarMethods.slots[kArraySlotSort], nullptr);
  EXPECT_EQ(ArrayOfDouble::Methods.slots[kArraySlotSortWith], nullptr);
  EXPECT_EQ(ArrayOfStructure::Methods.slots[kArraySlotSort], nullptr);
  EXPECT_EQ(ArrayOfString::LinearMethods.slots[kArraySlotSort], (void*)&ArrayOfString::StringSort);
}

}  // namespace
