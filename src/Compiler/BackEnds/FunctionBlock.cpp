// Fix-up recording and the merging and copying of function and static data
// blocks.
#include "Compiler/BackEnds/FunctionBlock.h"

#include "Universal/ObjectPool.h"
#include "Universal/assertToDebugStr.h"

// The offset is not compared with the block's length, because MarkImport records fields whose
// bytes are still to be written.
void LinkableDataBlock::MarkImportAbsolute(Import::Type type, string const& name,
                                           string const& library, unsigned int offset) {
  QX_ASSERT_AT(name.Length() > 0, __FILE__, __LINE__, "imported.Length() > 0");
  mImports.push_back(Import(type, name, library, offset));
}

void LinkableDataBlock::MarkImportAbsolute(Import::Type type, string const& name,
                                           unsigned int offset) {
  MarkImportAbsolute(type, name, string(), offset);
}

void LinkableDataBlock::MarkImport(Import::Type type, string const& name, string const& library,
                                   int delta) {
  // Must run before the instruction's bytes are appended, since it counts from the current end: at
  // length 100 a delta of 2 records offset 102. A negative delta wraps in unsigned arithmetic and
  // so counts back, -4 giving 96.
  MarkImportAbsolute(type, name, library, Length() + (unsigned int)delta);
}

void LinkableDataBlock::MarkImport(Import::Type type, string const& name, int delta) {
  MarkImport(type, name, string(), delta);
}

void LinkableDataBlock::CopyImportsFrom(LinkableDataBlock const& other, unsigned int base) {
  // Counted first: other may be this block.
  unsigned long n = other.mImports.size();
  for (unsigned long i = 0; i < n; ++i) {
    // Taken by value: when other is this block, push_back may move the array and leave a reference
    // dangling.
    Import copy = other.mImports[i];
    copy.mOffset += base;
    mImports.push_back(copy);
  }
}

// Plain bytes would arrive without fix-ups or marks, so this form asserts; the raw-byte form stays
// usable.
void FunctionBlock::Append(Ref<DataBlock> more) {
  (void)more;
  QX_ASSERT_AT(false, __FILE__, __LINE__, "plain data block appended to a function");
}

void* FunctionBlock::operator new(size_t bytes) {
  // A derived class would inherit this operator, and its larger objects would not fit the pool's
  // slots.
  QX_ASSERT(bytes == sizeof(FunctionBlock));
  return PoolOf<FunctionBlock>().Allocate();
}

void FunctionBlock::operator delete(void* p) { PoolOf<FunctionBlock>().Free(p); }

// The name, line table and debug word of more are not merged; this block keeps its own.
void FunctionBlock::Append(FunctionBlock* more) {
  QX_ASSERT_AT(more, __FILE__, __LINE__, "morecode");
  // Read before the bytes go in, as it is where more's code will start: with 100 bytes here, a
  // mark at 8 becomes 108.
  unsigned int base = Length();
  CopyImportsFrom(*more, base);
  unsigned long n = more->mExceptionMarks.size();
  // A block that takes its first marks gets room for just those: a
  // function's joined block keeps its few marks for the whole compile.
  if (n && mExceptionMarks.size() == 0 && mExceptionMarks.capacity() < n) mExceptionMarks.TryResize(n);
  for (unsigned long i = 0; i < n; ++i) {
    ExceptionMark m = more->mExceptionMarks[i];
    m.offset += base;
    mExceptionMarks.push_back(m);
  }
  DataBlock::Append((char const*)more->Buffer(), more->Length());
}

void FunctionBlock::Reset() {
  Empty();
  // Emptied in place: the fix-ups' names are let go, their room is kept.
  while (mImports.size()) {
    mImports[mImports.size() - 1] = Import();
    mImports.pop_back();
  }
  mName = string();
  mLineIndex.Clear();
  mDebugWord = 0;
  while (mExceptionMarks.size()) mExceptionMarks.pop_back();
}

void FunctionBlock::AddExceptionMark(ExceptionMark::Kind kind, unsigned int offset,
                                     int32_t exceptionVariable) {
  ExceptionMark m;
  m.offset = offset;
  m.kind = kind;
  m.exceptionVariable = exceptionVariable;
  mExceptionMarks.push_back(m);
}

// Only the marks move; fix-ups and line entries keep their offsets. A negative delta moves marks
// down through unsigned wrap.
void FunctionBlock::AdjustExceptionMarks(int delta) {
  for (unsigned long i = 0; i < mExceptionMarks.size(); ++i)
    mExceptionMarks[i].offset += (uint32_t)delta;
}

FunctionBlock* FunctionBlock::Clone() const {
  FunctionBlock* copy = new FunctionBlock(IsBigEndian());
  // Growth from an empty block allocates exactly the length asked for, so the copy carries no
  // spare room. Its bytes start at 0, so the offsets below are copied unchanged.
  copy->DataBlock::Append((char const*)Buffer(), Length());
  copy->mImports = mImports;
  copy->mName = mName;
  copy->mLineIndex = mLineIndex;
  copy->mDebugWord = mDebugWord;
  copy->mExceptionMarks = mExceptionMarks;
  return copy;
}

void StaticDataBlock::Append(StaticDataBlock* more) {
  QX_ASSERT_AT(more, __FILE__, __LINE__, "moredata");
  // Has to precede the byte append, which changes Length(). No padding is added between the two
  // blocks.
  CopyImportsFrom(*more, Length());
  DataBlock::Append((char const*)more->Buffer(), more->Length());
}

// The caller owns the returned block.
StaticDataBlock* StaticDataBlock::Clone() const {
  StaticDataBlock* copy = new StaticDataBlock(IsBigEndian());
  copy->DataBlock::Append((char const*)Buffer(), Length());
  copy->mImports = mImports;
  copy->mName = mName;
  return copy;
}
