// Shuffle through slot 10: a permutation of all elements for every element
// kind and shape, structures kept whole, reference counts unchanged, the
// draws from the random generator (how many, in which order), and equal
// results from equal seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Common/RuntimeArrayTestSupport.h"
#include "Common/RuntimeRandomFoundation.h"

using namespace array_test;

namespace {

void Shuffle(void* a) { CallWords(SlotOf(a, kArraySlotShuffle), {W(a)}); }

// The elements as byte strings of their width, in storage order.
std::vector<std::string> Cells(void const* buffer, int64_t count, int32_t width) {
  std::vector<std::string> out;
  // The explicit width keeps zero bytes inside a cell, and strings let one comparison and one sort
  // serve every element type.
  for (int64_t k = 0; k < count; ++k) out.emplace_back(static_cast<char const*>(buffer) + k * width, width);
  return out;
}

// Bounds are inclusive, so {2, 3, 4} gives 3 * 4 * 5 = 60, and a bound of -1 gives 0.
int64_t Count(std::vector<int32_t> const& bounds) {
  int64_t n = 1;
  for (int32_t u : bounds) n *= u + 1;
  return n;
}

class ArrayShuffle : public ArrayTest {
 protected:
  void SetUp() override {
    ArrayTest::SetUp();
    // A fixed seed makes checks such as "some element moved" repeatable; the value returned here
    // is handed back to srnd in TearDown.
    mSeed = srnd(12345);
  }
  void TearDown() override {
    srnd(mSeed);
    ArrayTest::TearDown();
  }
  double mSeed = 0;
};

TEST_F(ArrayShuffle, EveryKindAndShapeYieldsAPermutation) {
  RuntimeClass* cls = MakeClass(nullptr, 0);
  stringStorage* text = string("t").ExtractStringStorage();
  for (int32_t code = 0; code < 12; ++code) {
    for (std::vector<int32_t> bounds : {std::vector<int32_t>{40}, {6, 4}, {2, 3, 4}, {0, 9}}) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", " << bounds.size() << " dimensions");
      RuntimeArrayObject* a = Make(code, bounds);
      int32_t width = ElementSize(code);
      int64_t n = Count(bounds);
      std::vector<RuntimeObject*> objects;
      for (int64_t k = 0; k < n; ++k) {
        char* cell = static_cast<char*>(a->buffer) + k * width;
        if (code == 3) {
          // Distinct pointers; one real body held several times.
          stringStorage* s = k % 3 ? text : nullptr;
          RuntimeLockString(s);
          std::memcpy(cell, &s, 4);
        } else if (code == 4) {
          // The array takes over the new object's only reference; the vector merely remembers the
          // pointer for the count check.
          objects.push_back(RuntimeNewObject(cls));
          std::memcpy(cell, &objects.back(), 4);
        } else {
          // The first byte is k * 7 + 1 modulo 256, which differs for all of the at most 60
          // elements, so no two cells look alike.
          for (int b = 0; b < width; ++b) cell[b] = (char)(k * 7 + b * 31 + 1);
        }
      }
      // Taken after the cells were filled, so it includes the array's own references.
      uint32_t textCount = text->refCount;
      auto before = Cells(a->buffer, n, width);
      Shuffle(a);
      auto after = Cells(a->buffer, n, width);
      EXPECT_NE(after, before) << "some element moved";
      // Sorting both sides discards the order, so equality means that no cell was lost, doubled or
      // altered.
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
      EXPECT_EQ(text->refCount, textCount);
      for (RuntimeObject* o : objects) EXPECT_EQ(o->refCount, 1);
      Release(a);
    }
  }
  RuntimeUnlockString(text);
}

TEST_F(ArrayShuffle, StructuresMoveWhole) {
  for (int32_t size : {1, 3, 12, 100, 129}) {
    SCOPED_TRACE(size);
    RuntimeStructureArray* s = MakeStructures(size, {5, 2});
    int64_t n = 18;
    // First bytes step by 13 and stay distinct over 18 structures. A structure mixed from two
    // others would give a byte string that the sorted comparison does not find.
    for (int64_t k = 0; k < n; ++k)
      for (int b = 0; b < size; ++b) static_cast<char*>(s->buffer)[k * size + b] = (char)(k * 13 + b);
    auto before = Cells(s->buffer, n, size);
    Shuffle(s);
    auto after = Cells(s->buffer, n, size);
    EXPECT_NE(after, before);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "every structure arrives whole";
    Release(s);
  }
}

// The permutation a Fisher-Yates shuffle from the end gives with the
// generator's next count - 1 values.
std::vector<int32_t> Expected(int32_t count) {
  std::vector<int32_t> v(count);
  for (int32_t k = 0; k < count; ++k) v[k] = k;
  // Place i swaps with one of 0 to i, itself included: a draw of 0.5 at i = 2 gives (int)1.5 = 1.
  // Three elements take two draws; none or one take no draw.
  for (int32_t i = count - 1; i >= 1; --i) std::swap(v[i], v[(int32_t)(rnd() * (i + 1))]);
  return v;
}

TEST_F(ArrayShuffle, DrawsOncePerElementAfterTheFirst) {
  for (int32_t count : {0, 1, 2, 3, 17, 1000}) {
    SCOPED_TRACE(count);
    srnd(777);
    std::vector<int32_t> expected = Expected(count);
    // Expected has used up its draws, so this is the value that must come next after a shuffle
    // from the same seed. One draw too many or too few would show a different one.
    double next = rnd();
    srnd(777);
    RuntimeArrayObject* a = Make(0, {count - 1});
    for (int32_t k = 0; k < count; ++k) static_cast<int32_t*>(a->buffer)[k] = k;
    Shuffle(a);
    EXPECT_EQ(rnd(), next) << "exactly count - 1 draws";
    // With no elements there is nothing to read from the buffer.
    if (count > 0) {
      int32_t const* got = static_cast<int32_t*>(a->buffer);
      EXPECT_EQ(std::vector<int32_t>(got, got + count), expected);
    }
    Release(a);
  }

  // Two elements swap when the draw is below one half.
  int swapped = 0, kept = 0;
  for (int seed = 1; seed < 40; ++seed) {
    srnd(seed);
    // The only draw picks place (int)(draw * 2) for the last element: 0 swaps the two, 1 leaves
    // them.
    bool below = rnd() < 0.5;
    srnd(seed);
    RuntimeArrayObject* a = Make(9, {1});
    static_cast<uint32_t*>(a->buffer)[0] = 1;
    Shuffle(a);
    bool moved = static_cast<uint32_t*>(a->buffer)[1] == 1;
    EXPECT_EQ(moved, below) << seed;
    (moved ? swapped : kept)++;
    Release(a);
  }
  // Both outcomes must have occurred, or the loop would have tested only one side of the half.
  EXPECT_GT(swapped, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
