#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Universal/KeyNumbers.h"

// Numbers come in the order keys are first met, survive the table's growth,
// and a Clear forgets them all, however many there were before.
TEST(KeyNumbers, NumbersInOrderThroughGrowthAndClears) {
  KeyNumbers n;
  EXPECT_EQ(n.Find(7), -1);  // nothing numbered, no table yet
  std::vector<uintptr_t> keys;
  for (uintptr_t k = 0; k < 5000; ++k) keys.push_back(k * 4096);  // shared low bits
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(n.Number(keys[i]), int(i));
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(n.Number(keys[i]), int(i));  // met again
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(n.Find(keys[i]), int(i));
  EXPECT_EQ(n.Find(1), -1);
  EXPECT_EQ(n.Count(), 5000);

  n.Clear();
  EXPECT_EQ(n.Count(), 0);
  for (uintptr_t k : keys) ASSERT_EQ(n.Find(k), -1);
  EXPECT_EQ(n.Number(keys[4999]), 0);
  EXPECT_EQ(n.Number(keys[0]), 1);
  EXPECT_EQ(n.Find(keys[1]), -1);
  EXPECT_EQ(n.Find(keys[4999]), 0);
  EXPECT_EQ(n.Number(AddressKey(&n)), 2);
  EXPECT_EQ(n.Find(AddressKey(&n)), 2);
}

// Many small rounds on a table one large round grew: each round sees only
// its own keys.
TEST(KeyNumbers, SmallRoundsAfterALargeOne) {
  KeyNumbers n;
  for (uintptr_t k = 0; k < 100000; ++k) n.Number(k);
  for (int round = 0; round < 1000; ++round) {
    n.Clear();
    uintptr_t base = uintptr_t(round) * 3;
    EXPECT_EQ(n.Number(base), 0);
    EXPECT_EQ(n.Number(base + 1), 1);
    EXPECT_EQ(n.Find(base + 2), -1);
    EXPECT_EQ(n.Find(base + 1), 1);
  }
}
