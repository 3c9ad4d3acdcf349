#include <gtest/gtest.h>

#include "Universal/IntMap.h"

namespace {

int sLive = 0;
struct Counted {
  Counted() { ++sLive; }
  Counted(Counted const& o) : v(o.v) { ++sLive; }
  Counted& operator=(Counted const&) = default;
  ~Counted() { --sLive; }
  int v = 0;
};

}  // namespace

TEST(IntMap, Bins) {
  IntMap<long> m;
  EXPECT_EQ(m.hashInteger(1), 13u);
  EXPECT_EQ(m.hashInteger(2), 26u);
  EXPECT_EQ(m.hashInteger(3), 39u);
  EXPECT_EQ(m.hashInteger(79), 3u);
  EXPECT_EQ(m.hashInteger(0), 0u);
  EXPECT_EQ(m.hashInteger(1024), 0u);
  EXPECT_EQ(m.hashInteger(-1), 1011u);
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
  // 0, 1024 and 2048 share bin 0; 2048 heads it.
  m.AddEntry(0, 10);
  m.AddEntry(1024, 11);
  m.AddEntry(7, 12);
  m.AddEntry(2048, 13);
  m.RemoveEntry(2048);  // bin head and last in order
  EXPECT_TRUE(m.HasEntry(0));
  EXPECT_TRUE(m.HasEntry(1024));
  EXPECT_FALSE(m.HasEntry(2048));
  m.RemoveEntry(1024);  // middle of the bin and of the order
  EXPECT_TRUE(m.HasEntry(0));
  m.RemoveEntry(1024);
  m.RemoveEntry(999);
  m.AddEntry(3, 14);  // follows the new last entry
  long v;
  EXPECT_TRUE(m.GetEntry(7, v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(m.GetEntry(3, v));
  EXPECT_EQ(v, 14);
  m.RemoveEntry(0);
  m.RemoveEntry(7);
  m.RemoveEntry(3);
  m.AddEntry(4, 15);  // an emptied list starts again
  EXPECT_TRUE(m.HasEntry(4));
}

TEST(IntMap, DestructionDeletesExactlyWhatIsLeft) {
  {
    IntMap<Counted> m;
    for (int k = 0; k < 3000; ++k) m.AddEntry(k, Counted());
    for (int k = 0; k < 3000; k += 3) m.RemoveEntry(k);
    EXPECT_EQ(sLive, 2000);
  }
  EXPECT_EQ(sLive, 0);
}
