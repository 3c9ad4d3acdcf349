// CodeOffsetToLineIndex: adding, searching and shifting line-table entries.
#include "Compiler/BackEnds/CodeOffsetToLineIndex.h"

#include "Universal/assertToDebugStr.h"

// Maintains a table sorted by code offset that maps both ways between offsets and source lines.
// AddEntry filters repeated lines through mLastLine before calling here, and both lookups scan the
// entries in order.
void CodeOffsetToLineIndex::AppendEntry(unsigned int offset, unsigned int line) {
  unsigned long n = mIndex.size();
  if (n > 0) {
    Entry const& last = mIndex[n - 1];
    if (last.line == line) return;
    QX_ASSERT_AT(last.offset <= offset, __FILE__, __LINE__, "mIndex.peek_back().offset <= offset");
  }
  Entry e;
  e.offset = offset;
  e.line = line;
  mIndex.push_back(e);
  mLastLine = line;
}

bool CodeOffsetToLineIndex::LookupLine(unsigned int offset, int* line) const {
  QX_ASSERT(line);
  for (unsigned long i = mIndex.size(); i > 0; --i) {
    Entry const& e = mIndex[i - 1];
    if (e.offset <= offset) {
      *line = (int)e.line;
      return true;
    }
  }
  return false;
}

bool CodeOffsetToLineIndex::LookupOffset(int line, unsigned int* offset) const {
  for (unsigned long i = 0; i < mIndex.size(); ++i) {
    Entry const& e = mIndex[i];
    if (e.line == (uint32_t)line) {
      QX_ASSERT(offset);
      *offset = e.offset;
      return true;
    }
  }
  return false;
}

void CodeOffsetToLineIndex::Adjust(int delta) {
  // Unsigned wraparound makes a negative delta subtract correctly.
  for (unsigned long i = 0; i < mIndex.size(); ++i) mIndex[i].offset += (uint32_t)delta;
}

CodeOffsetToLineIndex* CodeOffsetToLineIndex::Clone() const {
  return new CodeOffsetToLineIndex(*this);
}
