// CodeOffsetToLineIndex: the line table of one compiled function, entries of
// {code offset, source line} in non-decreasing offset order, one per run of
// code from one source line.
#pragma once

#include <cstdint>

#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class CodeOffsetToLineIndex {
 public:
  struct Entry {
    uint32_t offset = 0;
    uint32_t line = 0;
  };

  CodeOffsetToLineIndex() = default;
  virtual ~CodeOffsetToLineIndex() = default;
  CodeOffsetToLineIndex(CodeOffsetToLineIndex const&) = default;
  CodeOffsetToLineIndex& operator=(CodeOffsetToLineIndex const&) = default;

  // Appends {offset, line} unless the last entry already has this line; an
  // offset below the last entry's is a broken invariant.
  void AddEntry(unsigned int offset, unsigned int line) {
    // Most calls come from the TAC lines of one source line: nothing to add.
    if (mLastLine == line && mIndex.size() > 0) return;
    AppendEntry(offset, line);
  }
  // The line of the last entry at or before offset; false when there is none.
  bool LookupLine(unsigned int offset, int* line) const;
  // The offset of the first entry with this line; false when there is none.
  bool LookupOffset(int line, unsigned int* offset) const;
  // No entries, the room for them kept; the module name stays.
  void Clear() {
    while (mIndex.size()) mIndex.pop_back();
    mLastLine = 0;
  }
  // Room for n entries in all (a joined function's lines, known at once).
  void Reserve(unsigned long n) {
    if (n > mIndex.capacity()) mIndex.TryResize(n);
  }
  // Adds delta to every offset (a prolog was put in front of the code).
  void Adjust(int delta);
  // A new copy (entries and module name); the caller owns it.
  CodeOffsetToLineIndex* Clone() const;

  unsigned long Count() const { return mIndex.size(); }
  Entry const& Item(unsigned long i) const { return mIndex[i]; }
  string const& ModuleName() const { return mModuleName; }
  void SetModuleName(string const& name) { mModuleName = name; }

 private:
  void AppendEntry(unsigned int offset, unsigned int line);

  SimpleVector<Entry> mIndex;
  uint32_t mLastLine = 0;  // the last entry's line, when there is one
  string mModuleName;
};
