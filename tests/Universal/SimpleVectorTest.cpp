/*
 * Exercises a growable array whose count and capacity move separately: appending and writing past
 * the end raise the count, while resizing sets the capacity and cuts the count only when it no
 * longer fits. Each test builds its own vectors and shares no state with the others. Broken
 * preconditions show up as AssertionFired exceptions while an AssertCapture is in scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "Universal/SimpleVector.h"
#include "support/AssertCapture.h"

TEST(SimpleVector, GrowsBySixteenThenDoubles) {
  SimpleVector<int> v;
  EXPECT_EQ(v.capacity(), 0u);
  for (int i = 1; i <= 33; ++i) {
    v.push_back(i);
    if (i == 1 || i == 17 || i == 33) {
      EXPECT_EQ(v.capacity(), i == 1 ? 16u : i == 17 ? 32u : 64u);
    }
  }
  EXPECT_EQ(v.size(), 33u);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(v[i], i + 1);
}

TEST(SimpleVector, WritableIndexRaisesTheCount) {
  SimpleVector<int> v;
  v.push_back(1);
  v.push_back(2);
  // The count was 2, so writing index 5 makes it 6, and the skipped slot 3 reads as zero.
  v[5] = 9;
  EXPECT_EQ(v.size(), 6u);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(v[5], 9);
  // Growth covers a count raised past the capacity by indexing.
  SimpleVector<int> w;
  // Resizing gives room but no elements; writing w[3] then takes the count from 0 to 4, which
  // fills the buffer, so the push must grow it.
  w.resize(4);
  w[3] = 1;
  w.push_back(2);
  EXPECT_EQ(w.size(), 5u);
  EXPECT_EQ(w[4], 2);
}

TEST(SimpleVector, ResizeKeepsThePrefix) {
  SimpleVector<int> v;
  for (int i = 0; i < 12; ++i) v.push_back(i);
  v.resize(16);
  EXPECT_EQ(v.capacity(), 16u);
  v.resize(8);
  EXPECT_EQ(v.size(), 8u);
  EXPECT_EQ(v.capacity(), 8u);
  EXPECT_EQ(v[7], 7);
}

// 21 is just under a third of 64 and 10 just under a third of 32, so both capacities halve. 3 is
// under a third of 16 as well, but 16 is kept, and a capacity of 8 even rises to 16.
TEST(SimpleVector, DeleteIdxShrinks) {
  struct Case {
    unsigned capacity, countAfter, expectedCapacity;
  } const cases[] = {{64, 21, 32}, {32, 10, 16}, {16, 3, 16}, {8, 1, 16}};
  for (auto const& c : cases) {
    SimpleVector<int> v;
    v.resize(c.capacity);
    // Indexed writes bring the count to countAfter + 1, one more than is expected after the
    // deletion.
    for (unsigned i = 0; i <= c.countAfter; ++i) v[i] = (int)i;
    v.deleteIdx(0);
    EXPECT_EQ(v.size(), c.countAfter);
    EXPECT_EQ(v.capacity(), c.expectedCapacity) << c.capacity;
    for (unsigned i = 0; i < c.countAfter; ++i) EXPECT_EQ(v[i], (int)i + 1);
  }
}

TEST(SimpleVector, DeleteLastAndOnEmpty) {
  SimpleVector<int> v;
  v.deleteIdx(0);  // nothing to delete
  EXPECT_EQ(v.size(), 0u);
  v.push_back(1);
  v.push_back(2);
  v.push_back(3);
  v.deleteIdx(2);
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
}

TEST(SimpleVector, Insert) {
  SimpleVector<int> v;
  for (int i = 0; i < 16; ++i) v.push_back(i);
  v.insert(99, 16);  // at the count of a full vector
  EXPECT_EQ(v.size(), 17u);
  EXPECT_EQ(v[16], 99);
  v.insert(-1, 0);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[17], 99);
}

TEST(SimpleVector, OwnElementSurvivesGrowth) {
  SimpleVector<std::string> v;
  for (int i = 0; i < 16; ++i) v.push_back("element " + std::to_string(i));
  v.push_back(v[3]);  // full: the buffer is replaced during the append
  EXPECT_EQ(v[16], "element 3");
  for (int i = 17; i < 32; ++i) v.push_back("x");
  v.insert(v[0], 0);  // full again, and the shift moves the source
  EXPECT_EQ(v[0], "element 0");
  EXPECT_EQ(v[1], "element 0");
  v.insert(v[1], 1);  // not full: the shift alone moves the source
  EXPECT_EQ(v[1], "element 0");
}

TEST(SimpleVector, PopAndPeek) {
  SimpleVector<int> v;
  v.push_back(4);
  v.push_back(5);
  EXPECT_EQ(v.peek_back(), 5);
  EXPECT_EQ(v.pop_back(), 5);
  EXPECT_EQ(v.size(), 1u);
  SimpleVector<int> const& cv = v;
  EXPECT_EQ(cv[1], 5);  // a stale slot below the capacity stays readable
  EXPECT_EQ(cv[15], 0);

  AssertCapture capture;
  SimpleVector<int> empty;
  EXPECT_THROW(empty.pop_back(), AssertionFired);
  EXPECT_THROW(empty.peek_back(), AssertionFired);
  // Const reads are bounded by the capacity of 16, not by the count of 1, so 16 is the first index
  // to assert.
  EXPECT_THROW(cv[16], AssertionFired);
  try {
    empty.peek_back();
  } catch (AssertionFired const& a) {
    EXPECT_EQ(a.file, "../../../../Universal/SimpleVector");
    // The line is compared literally, so moving the assertion within the header changes the number
    // expected here.
    EXPECT_EQ(a.line, 283);
  }
}

TEST(SimpleVector, SizedConstructorAndCopies) {
  SimpleVector<std::string> s(3);
  EXPECT_EQ(s.size(), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(s[i], "");

  SimpleVector<std::string> a;
  a.push_back("one");
  a.push_back("two");
  SimpleVector<std::string> b(a);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(b.capacity(), a.capacity());
  b[0] = "changed";
  EXPECT_EQ(a[0], "one");
  a = a;
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1], "two");
  a.deleteAll();
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.capacity(), 0u);
  a.push_back("again");
  EXPECT_EQ(a[0], "again");
}
