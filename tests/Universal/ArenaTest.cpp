// The compile's memory arenas: BumpArena (objects that die together) and
// ObjectPool (one size, reused, given back when the last one goes).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Universal/BumpArena.h"
#include "Universal/ObjectPool.h"

namespace {

bool Aligned(void* p) { return (reinterpret_cast<uintptr_t>(p) & 7) == 0; }

TEST(BumpArena, HandsOutDistinctAlignedMemoryOfEverySize) {
  BumpArena arena;
  EXPECT_EQ(arena.ReservedBytes(), 0u);  // nothing until the first object
  std::vector<std::pair<char*, size_t>> blocks;
  // Small objects fill chunks; the big ones (a chunk or more) get their own.
  for (size_t bytes : {1, 7, 8, 9, 24, 100, 1000, 20000, 70000, 300000, 3, 5}) {
    for (int i = 0; i < 50; ++i) {
      char* p = static_cast<char*>(arena.Allocate(bytes));
      ASSERT_TRUE(Aligned(p)) << bytes;
      std::memset(p, int(blocks.size() & 0x7F), bytes);
      blocks.push_back({p, bytes});
    }
  }
  // Every block still holds what was written into it: none overlaps another.
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t k = 0; k < blocks[i].second; k += 97)
      ASSERT_EQ(blocks[i].first[k], char(i & 0x7F)) << "block " << i;
  size_t total = 0;
  for (auto const& b : blocks) total += b.second;
  EXPECT_GE(arena.ReservedBytes(), total);
  EXPECT_LT(arena.ReservedBytes(), total * 2 + 64 * 1024);
  arena.Release();
  EXPECT_EQ(arena.ReservedBytes(), 0u);
  // The arena is usable again after a release.
  EXPECT_TRUE(Aligned(arena.Allocate(12)));
  EXPECT_GT(arena.ReservedBytes(), 0u);
}

TEST(BumpArena, RollBackKeepsWhatCameBeforeTheMark) {
  BumpArena arena;
  std::vector<char*> kept;
  for (int i = 0; i < 3000; ++i) {
    kept.push_back(static_cast<char*>(arena.Allocate(40)));
    std::memset(kept.back(), i & 0x7F, 40);
  }
  size_t reserved = arena.ReservedBytes();
  BumpArena::Mark mark = arena.CurrentMark();
  for (int i = 0; i < 5000; ++i) arena.Allocate(48);
  arena.Allocate(200000);  // an object with a chunk of its own
  EXPECT_GT(arena.ReservedBytes(), reserved);
  arena.RollBack(mark);
  EXPECT_EQ(arena.ReservedBytes(), reserved);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(kept[i][39], char(i & 0x7F)) << i;
  // What is handed out next does not touch what was kept.
  for (int i = 0; i < 5000; ++i) std::memset(arena.Allocate(48), 0xFF, 48);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(kept[i][0], char(i & 0x7F)) << i;
  // A mark taken on an empty arena rolls everything back.
  BumpArena fresh;
  BumpArena::Mark empty = fresh.CurrentMark();
  fresh.Allocate(10);
  fresh.RollBack(empty);
  EXPECT_EQ(fresh.ReservedBytes(), 0u);
  EXPECT_TRUE(Aligned(fresh.Allocate(10)));
}

// Past its first megabyte an arena takes its chunks straight from the
// system: they hold objects, roll back and go back like the others.
TEST(BumpArena, LargeArenasKeepTheirObjectsApartAndGiveEverythingBack) {
  BumpArena arena;
  std::vector<char*> blocks;
  auto fill = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      char* p = static_cast<char*>(arena.Allocate(1000));
      ASSERT_TRUE(Aligned(p));
      std::memset(p, int(blocks.size() & 0x7F), 1000);
      blocks.push_back(p);
    }
  };
  fill(3000);  // about 3 MB: the first megabyte in small chunks, the rest mapped
  size_t reserved = arena.ReservedBytes();
  EXPECT_GE(reserved, 3000u * 1000u);
  BumpArena::Mark mark = arena.CurrentMark();
  fill(5000);  // more mapped chunks after the mark
  EXPECT_GT(arena.ReservedBytes(), reserved);
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(blocks[i][0], char(i & 0x7F)) << "block " << i;
    ASSERT_EQ(blocks[i][999], char(i & 0x7F)) << "block " << i;
  }
  arena.RollBack(mark);
  EXPECT_EQ(arena.ReservedBytes(), reserved);
  blocks.resize(3000);
  // The kept objects are intact, and what comes next does not touch them.
  for (int i = 0; i < 2000; ++i) std::memset(arena.Allocate(1000), 0xFF, 1000);
  for (size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(blocks[i][500], char(i & 0x7F)) << i;
  arena.Release();
  EXPECT_EQ(arena.ReservedBytes(), 0u);
  EXPECT_TRUE(Aligned(arena.Allocate(8)));
}

TEST(ObjectPool, ReusesFreedObjectsAndGivesEverythingBackWithTheLast) {
  ObjectPool<24> pool;
  std::vector<void*> live;
  for (int i = 0; i < 10000; ++i) live.push_back(pool.Allocate());
  EXPECT_EQ(pool.Live(), 10000u);
  EXPECT_EQ(std::set<void*>(live.begin(), live.end()).size(), live.size());
  size_t reserved = pool.ReservedBytes();
  // Freeing half and allocating as many again takes no new memory.
  for (int i = 0; i < 10000; i += 2) pool.Free(live[i]);
  for (int i = 0; i < 10000; i += 2) live[i] = pool.Allocate();
  EXPECT_EQ(pool.ReservedBytes(), reserved);
  pool.Free(nullptr);
  EXPECT_EQ(pool.Live(), 10000u);
  for (void* p : live) pool.Free(p);
  EXPECT_EQ(pool.Live(), 0u);
  EXPECT_EQ(pool.ReservedBytes(), 0u);
  void* again = pool.Allocate();
  EXPECT_NE(again, nullptr);
  pool.Free(again);
}

}  // namespace
