// DataBlock: growth rule, byte order, bounded element access and the range
// operations.
#include "Compiler/BackEnds/DataBlock.h"

#include <gtest/gtest.h>

#include <vector>

#include "Compiler/BackEnds/FunctionBlock.h"
#include "support/AssertCapture.h"

namespace {

// Covers only the bytes up to Length(), not the spare allocation behind them, and widens each to
// unsigned so that it compares directly with integer lists.
std::vector<unsigned> Bytes(DataBlock const& b) {
  return std::vector<unsigned>(b.Buffer(), b.Buffer() + b.Length());
}

// Builds a little-endian block. Its first growth is exact, so the allocation equals the length and
// a later append has to grow the buffer.
Ref<DataBlock> BlockOf(std::vector<unsigned char> const& bytes) {
  Ref<DataBlock> b;
  b.BindNewObject(new DataBlock((unsigned char)0));
  b->Append((char const*)bytes.data(), (unsigned)bytes.size());
  return b;
}

TEST(DataBlockGrowth, FirstGrowthIsExactThenStepDoublesUpTo4096) {
  DataBlock b((unsigned char)0);
  EXPECT_EQ(nullptr, b.Buffer());
  b.Append8(1);
  EXPECT_EQ(1u, b.AllocatedSize());
  EXPECT_EQ(16u, b.GrowthStep());
  // Each further overflow adds the step, which then doubles.
  unsigned expected = 1;
  // The capacity runs 1, 17, 49, 113 and so on. The repeated 4096 entries check that the step
  // stops doubling there.
  for (unsigned step : {16u, 32u, 64u, 128u, 256u, 512u, 1024u, 2048u, 4096u, 4096u, 4096u}) {
    while (b.Length() < b.AllocatedSize()) b.Append8(0);
    // The loop above has used up the room, so this single byte forces exactly one growth.
    b.Append8(0);
    expected += step;
    EXPECT_EQ(expected, b.AllocatedSize()) << "step " << step;
  }
  EXPECT_EQ(4096u, b.GrowthStep());
}

TEST(DataBlockGrowth, RequestLargerThanStepIsGrantedWhole) {
  DataBlock b((unsigned char)0);
  // Reserves room without changing the length, so the append below still writes from offset 0.
  b.growby(10);
  EXPECT_EQ(10u, b.AllocatedSize());
  std::vector<char> big(10000, 7);
  b.Append(big.data(), 10000);
  EXPECT_EQ(10010u, b.AllocatedSize());  // max(16, 10000) added to 10
  EXPECT_EQ(10000u, b.Length());
  // Length 10000 plus 10 is exactly the 10010 allocated, the largest request that needs no growth.
  b.growby(10);  // fits: nothing happens
  EXPECT_EQ(10010u, b.AllocatedSize());
}

TEST(DataBlockGrowth, ResizeCutsLengthAndResetsStep) {
  DataBlock b((unsigned char)0);
  for (int i = 0; i < 100; ++i) b.Append8((unsigned)i);
  // The hundred appends left a capacity of 113 (1, 17, 49, 113) and a doubled step; resize sets
  // the capacity to exactly 10 and puts the step back to 16.
  b.resize(10);
  EXPECT_EQ(10u, b.Length());
  EXPECT_EQ(10u, b.AllocatedSize());
  EXPECT_EQ(16u, b.GrowthStep());
  EXPECT_EQ(9u, b.Get8(9));
  b.resize(50);  // keeps the bytes, length unchanged
  EXPECT_EQ(10u, b.Length());
  EXPECT_EQ(9u, b.Get8(9));
  // Offset 20 lies past the length of 10 but inside the allocation of 50. Reads are bounded by the
  // allocation, so this one looks at the real byte.
  EXPECT_EQ(0u, b.Get8(20));  // fresh memory is zero
}

TEST(DataBlockOrder, Set32AndSet16FollowTheBlockFlagNotTheHost) {
  DataBlock big((unsigned char)1), little((unsigned char)0);
  for (DataBlock* b : {&big, &little}) {
    // The setters neither allocate nor extend the length, so the six bytes must exist before the
    // stores.
    b->SetLength(6);
    b->Set32(0, 0x11223344);
    b->Set16(4, 0xAABB);
    EXPECT_EQ(0x11223344u, b->Get32(0));
    EXPECT_EQ(0xAABBu, b->Get16(4));
  }
  // Checking raw bytes matters here: the Get calls above would also pass if both store and load
  // used the same wrong order.
  EXPECT_EQ((std::vector<unsigned>{0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB}), Bytes(big));
  EXPECT_EQ((std::vector<unsigned>{0x44, 0x33, 0x22, 0x11, 0xBB, 0xAA}), Bytes(little));
}

TEST(DataBlockOrder, AppendsStoreAtTheOldEnd) {
  DataBlock b((unsigned char)1);
  b.Append8(0x1FF);  // only the low byte
  b.Append16(0x0102);
  b.Append32(0x03040506);
  EXPECT_EQ((std::vector<unsigned>{0xFF, 1, 2, 3, 4, 5, 6}), Bytes(b));
}

TEST(DataBlockOrder, HostOrderConstructorCopiesAndIsLittleEndianHere) {
  unsigned char data[] = {1, 2, 3, 4};
  DataBlock b(data, 4);
  // This constructor takes the byte order of the host, so this and the Get32 value below hold on a
  // little-endian machine only.
  EXPECT_EQ(0, b.IsBigEndian());
  EXPECT_EQ(4u, b.Length());
  EXPECT_EQ(0x04030201u, b.Get32(0));
  data[0] = 9;  // a copy, not the caller's memory
  EXPECT_EQ(1u, b.Get8(0));
  // A null source with a nonzero length gives an empty block rather than an assertion, as does a
  // zero length with a valid source.
  DataBlock none(nullptr, 8), empty(data, 0);
  EXPECT_EQ(0u, none.Length());
  EXPECT_EQ(0u, empty.Length());
}

// Element access is bounded by the allocated size; offsets near 2^32 must
// not wrap past the check.
TEST(DataBlockBounds, OutOfRangeStoresAreDroppedAndLoadsGiveZero) {
  unsigned const size = 16;
  // For the last rows, offset plus width overflows 32 bits: 0xFFFFFFFE + 4 is 2, which a plain
  // "sum <= size" check would accept. The bound has to be tested without that addition.
  struct Case {
    unsigned offset;
    bool fits32, fits16, fits8;
  } cases[] = {
      {size - 4, true, true, true},       {size - 3, false, true, true},
      {size - 2, false, true, true},      {size - 1, false, false, true},
      {size, false, false, false},        {0xFFFFFFFFu, false, false, false},
      {0xFFFFFFFEu, false, false, false}, {0xFFFFFFFDu, false, false, false},
  };
  for (Case const& c : cases) {
    for (int width : {4, 2, 1}) {
      DataBlock b((unsigned char)0);
      b.SetLength(size);
      // 0x55 occurs in none of the stored values, so every byte written counts as changed. A store
      // that fits must change exactly its width, and a dropped one nothing, not even the part that
      // would have fitted.
      for (unsigned i = 0; i < size; ++i) b.Set8(i, 0x55);
      bool fits = width == 4 ? c.fits32 : width == 2 ? c.fits16 : c.fits8;
      if (width == 4) b.Set32(c.offset, 0xDEADBEEF);
      if (width == 2) b.Set16(c.offset, 0xBEEF);
      if (width == 1) b.Set8(c.offset, 0xEF);
      unsigned changed = 0;
      for (unsigned i = 0; i < size; ++i) changed += b.Get8(i) != 0x55;
      EXPECT_EQ(fits ? (unsigned)width : 0u, changed) << c.offset << " width " << width;
      uint32_t got = width == 4 ? b.Get32(c.offset) : width == 2 ? b.Get16(c.offset)
                                                                 : b.Get8(c.offset);
      uint32_t want = width == 4 ? 0xDEADBEEF : width == 2 ? 0xBEEF : 0xEF;
      EXPECT_EQ(fits ? want : 0u, got) << c.offset << " width " << width;
    }
  }
}

// A missing buffer is treated differently from a bad offset: with no allocation at all, access
// asserts instead of dropping the store or returning zero.
TEST(DataBlockBounds, ElementAccessWithoutBufferIsABrokenInvariant) {
  AssertCapture capture;
  DataBlock b((unsigned char)0);
  EXPECT_THROW(b.Get32(0), AssertionFired);
  EXPECT_THROW(b.Set8(0, 1), AssertionFired);
}

TEST(DataBlockLength, SetLengthZeroesBeyondTheOldLengthEvenAfterStoresThere) {
  DataBlock b((unsigned char)0);
  b.Append32(0x01020304);
  // Makes room for the store at offset 8 while the length stays 4. SetLength must then clear bytes
  // 4 to 11 itself and cannot rely on fresh memory being zero.
  b.growby(100);
  b.Set32(8, 0xFFFFFFFF);  // inside the allocation, past the length
  b.SetLength(12);
  EXPECT_EQ((std::vector<unsigned>{4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes(b));
  b.SetLength(2);
  EXPECT_EQ((std::vector<unsigned>{4, 3}), Bytes(b));
  // Shortening through SetLength also cuts the allocation to the new length.
  EXPECT_EQ(2u, b.AllocatedSize());
}

TEST(DataBlockRange, GetCopiesARangeInTheSameOrder) {
  Ref<DataBlock> b = BlockOf({0, 1, 2, 3, 4, 5, 6});
  Ref<DataBlock> part = b->Get(2, 3);
  EXPECT_EQ((std::vector<unsigned>{2, 3, 4}), Bytes(*part));
  EXPECT_EQ(b->IsBigEndian(), part->IsBigEndian());
  // An offset equal to the length is valid for an empty range; one past it, as in Get(5, 0) on
  // four bytes below, is not.
  EXPECT_EQ(0u, b->Get(7, 0)->Length());
}

TEST(DataBlockRange, GetOutsideTheBlockIsABrokenInvariantWithoutWrapping) {
  AssertCapture capture;
  Ref<DataBlock> b = BlockOf({0, 1, 2, 3});
  EXPECT_THROW(b->Get(5, 0), AssertionFired);
  EXPECT_THROW(b->Get(2, 3), AssertionFired);
  EXPECT_THROW(b->Get(2, 0xFFFFFFFFu), AssertionFired);  // 2 + length wraps to 1
}

TEST(DataBlockRange, SetReplacesARangeGrowingOrShrinking) {
  struct Case {
    // The range to replace. The result has 7 - length + value size bytes, and the tail moves to
    // fit: in the first case 5 and 6 move from offset 5 to offset 4.
    unsigned offset, length;
    std::vector<unsigned char> value;
    std::vector<unsigned> expected;
  } cases[] = {
      {2, 3, {0xAA, 0xBB}, {0, 1, 0xAA, 0xBB, 5, 6}},
      {0, 0, {9}, {9, 0, 1, 2, 3, 4, 5, 6}},
      {7, 0, {9, 9}, {0, 1, 2, 3, 4, 5, 6, 9, 9}},
      {1, 6, {}, {0}},
      {3, 1, {7, 7, 7}, {0, 1, 2, 7, 7, 7, 4, 5, 6}},
  };
  for (Case const& c : cases) {
    Ref<DataBlock> b = BlockOf({0, 1, 2, 3, 4, 5, 6});
    b->Set(c.offset, c.length, BlockOf(c.value));
    EXPECT_EQ(c.expected, Bytes(*b)) << c.offset << "," << c.length;
  }
}

TEST(DataBlockRange, SetWithItselfAsValue) {
  Ref<DataBlock> b = BlockOf({1, 2, 3});
  // The middle byte is replaced by the whole old block: 1, then 1 2 3, then 3. The value must be
  // read as it was before the tail moves or the range is overwritten.
  b->Set(1, 1, b);
  EXPECT_EQ((std::vector<unsigned>{1, 1, 2, 3, 3}), Bytes(*b));
}

TEST(DataBlockAppend, AppendingABlockToItselfDoublesIt) {
  Ref<DataBlock> b = BlockOf({1, 2, 3});
  // Source and destination are the same buffer, which is full at 3 bytes, so the append has to
  // reallocate. The source bytes must still be readable after that, and the count must be the old
  // length.
  b->Append(b);
  EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 1, 2, 3}), Bytes(*b));
}

TEST(DataBlockAppend, NullSourcesAreBrokenInvariants) {
  AssertCapture capture;
  DataBlock b((unsigned char)0);
  // Null is accepted when there is nothing to copy; the length decides.
  EXPECT_NO_THROW(b.Append(nullptr, 0));
  EXPECT_THROW(b.Append(nullptr, 3), AssertionFired);
  EXPECT_THROW(b.Append(Ref<DataBlock>()), AssertionFired);
  // The cast picks the overload, since a bare nullptr would fit more than one pointer type.
  EXPECT_THROW(b.Append((FunctionBlock*)nullptr), AssertionFired);
  EXPECT_THROW(b.Append((StaticDataBlock*)nullptr), AssertionFired);
}

// A block kind with its own memory must release it through its own
// FreeMemory; the base destructor cannot reach an override.
class CountingBlock : public DataBlock {
 public:
  CountingBlock() : DataBlock((unsigned char)0) {}
  // While this destructor runs, virtual calls still resolve to this class, so the last buffer is
  // counted in sFrees.
  ~CountingBlock() override { ReleaseBuffer(); }
  static inline int sAllocs = 0, sFrees = 0;

 protected:
  unsigned char* AllocMemory(unsigned n) override {
    ++sAllocs;
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is requested.
    return (unsigned char*)malloc(n ? n : 1);
  }
  void FreeMemory(unsigned char* p, unsigned) override {
    ++sFrees;
    free(p);
  }
};

TEST(DataBlockMemory, SubclassMemoryGoesThroughItsOwnAllocator) {
  {
    CountingBlock b;
    // 400 bytes take the capacity through 4, 20, 52, 116, 244 and 500, so buffers are replaced
    // along the way as well as released at the end.
    for (int i = 0; i < 100; ++i) b.Append32((unsigned)i);
    EXPECT_GT(CountingBlock::sAllocs, 1);
  }
  // Compared only after the block's scope has closed, because the last buffer is freed by the
  // destructor.
  EXPECT_EQ(CountingBlock::sAllocs, CountingBlock::sFrees);
}

// Blocks of a megabyte or more live in mappings of their own: growing into
// one, filling it, zeroing past the length and shrinking out of it again
// keep every byte as a heap block does.
TEST(DataBlockMemory, LargeBlocksKeepTheirBytesAcrossMemoryKinds) {
  DataBlock b((unsigned char)0);
  unsigned const words = 3 * 1024 * 1024 / 4;
  // The multiplier is odd, so no two indices give the same 32-bit word and a misplaced word shows
  // up. The product wraps, which is well defined for unsigned.
  for (unsigned i = 0; i < words; ++i) b.Append32(i * 2654435761u);
  ASSERT_EQ(b.Length(), words * 4);
  for (unsigned i = 0; i < words; i += 997) ASSERT_EQ(b.Get32(i * 4), i * 2654435761u) << i;
  // Plants a nonzero word just where the next line cuts the block. If the later extension failed
  // to clear it, the read at 100 would show it.
  b.Set32(100, 0xDEADBEEF);
  b.SetLength(100);
  b.SetLength(2 * 1024 * 1024);  // past the old length: zero again
  EXPECT_EQ(b.Get32(100), 0u);
  EXPECT_EQ(b.Get32(2 * 1024 * 1024 - 4), 0u);
  // Word 24 occupies bytes 96 to 99, the last ones before the cut, and must survive.
  EXPECT_EQ(b.Get32(96), 24u * 2654435761u);
  ASSERT_TRUE(b.TryResize(64));  // back to the heap
  EXPECT_EQ(b.Length(), 64u);
  for (unsigned i = 0; i < 16; ++i) ASSERT_EQ(b.Get32(i * 4), i * 2654435761u) << i;
}

}  // namespace
