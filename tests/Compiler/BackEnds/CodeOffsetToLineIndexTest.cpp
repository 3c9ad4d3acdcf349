// The line table: adding runs, looking up lines and offsets, shifting.
#include "Compiler/BackEnds/CodeOffsetToLineIndex.h"

#include <gtest/gtest.h>

#include "support/AssertCapture.h"

namespace {

TEST(LineTable, OneEntryPerRunOfASourceLine) {
  CodeOffsetToLineIndex t;
  t.AddEntry(0, 1);
  t.AddEntry(4, 5);
  t.AddEntry(8, 5);  // same line: nothing
  t.AddEntry(8, 6);
  t.AddEntry(8, 7);  // a line that emitted no code still gets its entry
  ASSERT_EQ(4u, t.Count());
  EXPECT_EQ(4u, t.Item(1).offset);
  EXPECT_EQ(7u, t.Item(3).line);
}

TEST(LineTable, LookupLineFindsTheLastEntryAtOrBeforeTheOffset) {
  CodeOffsetToLineIndex t;
  int line = -1;
  EXPECT_FALSE(t.LookupLine(0, &line));
  t.AddEntry(2, 1);
  t.AddEntry(4, 5);
  t.AddEntry(9, 3);
  t.AddEntry(9, 8);
  struct Case {
    unsigned offset;
    bool found;
    int line;
  } cases[] = {{0, false, -1}, {1, false, -1}, {2, true, 1}, {3, true, 1}, {4, true, 5},
               {7, true, 5},   {9, true, 8},   {1000, true, 8}};
  for (Case const& c : cases) {
    // Reset for each case so that a failed lookup can be seen to leave the caller's value at -1.
    line = -1;
    EXPECT_EQ(c.found, t.LookupLine(c.offset, &line)) << c.offset;
    EXPECT_EQ(c.line, line) << c.offset;
  }
}

TEST(LineTable, LookupOffsetFindsTheFirstEntryOfTheLine) {
  CodeOffsetToLineIndex t;
  t.AddEntry(0, 1);
  t.AddEntry(4, 5);
  t.AddEntry(6, 1);
  unsigned offset = 77;
  EXPECT_TRUE(t.LookupOffset(1, &offset));
  EXPECT_EQ(0u, offset);
  EXPECT_TRUE(t.LookupOffset(5, &offset));
  EXPECT_EQ(4u, offset);
  EXPECT_FALSE(t.LookupOffset(9, &offset));
  // The 4 is left from the previous lookup: a miss does not write the result.
  EXPECT_EQ(4u, offset);
  AssertCapture capture;
  EXPECT_THROW(t.LookupOffset(5, nullptr), AssertionFired);
  // The result pointer is checked only once a line is found, so a null with an absent line just
  // returns false.
  EXPECT_FALSE(t.LookupOffset(9, nullptr));
}

TEST(LineTable, AdjustShiftsEveryOffsetAndCloneCopiesAll) {
  CodeOffsetToLineIndex t;
  t.SetModuleName("unit");
  t.AddEntry(0, 1);
  t.AddEntry(4, 2);
  t.Adjust(12);
  EXPECT_EQ(12u, t.Item(0).offset);
  EXPECT_EQ(16u, t.Item(1).offset);
  CodeOffsetToLineIndex* c = t.Clone();
  // Shifts the original from 16 to 17 after the copy was taken; the clone staying at 16 proves it
  // has entries of its own. The caller deletes the clone.
  t.Adjust(1);
  EXPECT_EQ(16u, c->Item(1).offset);
  EXPECT_STREQ("unit", c->ModuleName().CString());
  delete c;
}

TEST(LineTable, AnEarlierOffsetIsABrokenInvariant) {
  AssertCapture capture;
  CodeOffsetToLineIndex t;
  t.AddEntry(8, 1);
  EXPECT_THROW(t.AddEntry(4, 2), AssertionFired);
  EXPECT_NO_THROW(t.AddEntry(4, 1));  // same line is ignored before any check
  EXPECT_EQ(1u, t.Count());
}

}  // namespace
