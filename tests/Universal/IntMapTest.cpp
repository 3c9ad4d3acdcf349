#include <gtest/gtest.h>

#include <set>

#include "Universal/IntMap.h"
#include "support/LiveCounted.h"

TEST(IntMap, BinsGrowWithTheEntries) {
  IntMap<long> m;
  EXPECT_EQ(m.BinCount(), 0u);  // an empty map costs no table
  m.AddEntry(1, 1);
  EXPECT_EQ(m.BinCount(), 16u);
  for (int k = 2; k <= 12; ++k) m.AddEntry(k, k);
  EXPECT_EQ(m.BinCount(), 16u);  // three quarters full
  m.AddEntry(13, 13);
  EXPECT_EQ(m.BinCount(), 32u);
  for (int k = 14; k <= 100000; ++k) m.AddEntry(k, k);
  EXPECT_EQ(m.Count(), 100000u);
  EXPECT_EQ(m.BinCount(), 262144u);  // 131072 would be over three quarters
  for (int k = 1; k <= 100000; ++k) {
    long v = 0;
    ASSERT_TRUE(m.GetEntry(k, v));
    ASSERT_EQ(v, k);
  }
  for (int k = 1; k <= 100000; ++k) EXPECT_LT(m.hashInteger(k), m.BinCount());
}

// Keys that share their low bits (multiples of a power of two) or are spread
// evenly must not pile into a few bins.
TEST(IntMap, RegularKeysSpreadOverTheBins) {
  for (int step : {1, 7, 1024, 1 << 20, -65536}) {
    IntMap<long> m;
    auto key = [step](int i) { return int(uint32_t(i) * uint32_t(step)); };  // wraps
    for (int i = 0; i < 4096; ++i) m.AddEntry(key(i), i);
    std::set<uint32_t> bins;
    for (int i = 0; i < 4096; ++i) bins.insert(m.hashInteger(key(i)));
    EXPECT_GT(bins.size(), m.BinCount() / 4) << "step " << step;
  }
}

TEST(IntMap, AddReplaceAndLookUp) {
  IntMap<long> m;
  long v = 77;
  EXPECT_FALSE(m.GetEntry(5, v));
  EXPECT_EQ(v, 77);
  m.AddEntry(5, 1);
  m.AddEntry(5, 2);
  EXPECT_TRUE(m.GetEntry(5, v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(m.HasEntry(5));
  EXPECT_FALSE(m.HasEntry(5 + 1024));
}

TEST(IntMap, RemoveKeepsBinsAndOrderIntact) {
  IntMap<long> m;
  m.AddEntry(0, 10);
  // Two more keys in the bin of 0 (16 bins until the 13th entry); the
  // newest heads the bin.
  int same[2], found = 0;
  for (int k = 1; found < 2; ++k)
    if (m.hashInteger(k) == m.hashInteger(0) && k != 7 && k != 3) same[found++] = k;
  int a = same[0], b = same[1];
  m.AddEntry(a, 11);
  m.AddEntry(7, 12);
  m.AddEntry(b, 13);
  ASSERT_EQ(m.BinCount(), 16u);
  m.RemoveEntry(b);  // bin head and last in order
  EXPECT_TRUE(m.HasEntry(0));
  EXPECT_TRUE(m.HasEntry(a));
  EXPECT_FALSE(m.HasEntry(b));
  m.RemoveEntry(a);  // middle of the bin and of the order
  EXPECT_TRUE(m.HasEntry(0));
  m.RemoveEntry(a);
  m.RemoveEntry(999);
  EXPECT_EQ(m.Count(), 2u);
  m.AddEntry(3, 14);  // follows the new last entry
  long v;
  EXPECT_TRUE(m.GetEntry(7, v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(m.GetEntry(3, v));
  EXPECT_EQ(v, 14);
  m.RemoveEntry(0);  // first in order
  m.RemoveEntry(7);
  m.RemoveEntry(3);
  EXPECT_EQ(m.Count(), 0u);
  m.AddEntry(4, 15);  // an emptied list starts again
  EXPECT_TRUE(m.HasEntry(4));
  m.AddEntry(5, 16);
  m.RemoveEntry(4);
  EXPECT_TRUE(m.GetEntry(5, v));
  EXPECT_EQ(v, 16);
}

TEST(IntMap, DestructionDeletesExactlyWhatIsLeft) {
  {
    IntMap<LiveCounted> m;
    for (int k = 0; k < 3000; ++k) m.AddEntry(k, LiveCounted());
    for (int k = 0; k < 3000; k += 3) m.RemoveEntry(k);
    EXPECT_EQ(LiveCounted::sLive, 2000);
    EXPECT_EQ(m.Count(), 2000u);
  }
  EXPECT_EQ(LiveCounted::sLive, 0);
}

// Removed entries' rooms are reused by later ones, across the blocks the
// entries come from, without a value leaking or two keys sharing a room.
TEST(IntMap, ReusedRoomsHoldTheirNewEntries) {
  {
    IntMap<LiveCounted> m;
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 5000; ++k) {
        LiveCounted c;
        c.v = k * 10 + round;
        m.AddEntry(k, c);
      }
      for (int k = 0; k < 5000; k += 2) m.RemoveEntry(k);
      EXPECT_EQ(LiveCounted::sLive, 2500);
      for (int k = 1; k < 5000; k += 2) {
        LiveCounted c;
        ASSERT_TRUE(m.GetEntry(k, c));
        ASSERT_EQ(c.v, k * 10 + round);
        ASSERT_FALSE(m.HasEntry(k - 1));
      }
    }
    EXPECT_EQ(m.Count(), 2500u);
  }
  EXPECT_EQ(LiveCounted::sLive, 0);
}
