// The blocks that carry fix-ups: LinkableDataBlock (a DataBlock with Import
// records and a link name), FunctionBlock (one compiled function with its
// line table, debug word and exception-region marks) and StaticDataBlock
// (one named static data item).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compiler/BackEnds/CodeOffsetToLineIndex.h"
#include "Compiler/BackEnds/DataBlock.h"
#include "Compiler/BackEnds/Import.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class LinkableDataBlock : public DataBlock {
 public:
  explicit LinkableDataBlock(unsigned char bigEndian) : DataBlock(bigEndian) {}

  // Records a fix-up at exactly offset; the name must not be empty.
  void MarkImportAbsolute(Import::Type type, string const& name, string const& library,
                          unsigned int offset);
  void MarkImportAbsolute(Import::Type type, string const& name, unsigned int offset);
  // Records a fix-up at Length() + delta: the field the caller writes after
  // delta more instruction bytes.
  void MarkImport(Import::Type type, string const& name, string const& library, int delta);
  void MarkImport(Import::Type type, string const& name, int delta);

  SimpleVector<Import> mImports;
  string mName;

 protected:
  // Copies other's fix-ups with their offsets moved by base.
  void CopyImportsFrom(LinkableDataBlock const& other, unsigned int base);
};

// Where the generator planted an exception-region mark in the code, so that
// later stages find regions without scanning code bytes. The kinds carry the
// mark words written into the code.
struct ExceptionMark {
  enum Kind : uint32_t {
    kHandlerMark = 0x411,
    kTryBeginMark = 0x412,
    kTryEndMark = 0x413,
  };
  uint32_t offset = 0;            // start of the mark's instruction block in the function
  Kind kind = kTryBeginMark;
  int32_t exceptionVariable = 0;  // handlers: EBP-relative slot of the exception, 0 = none
};

class FunctionBlock : public LinkableDataBlock {
 public:
  explicit FunctionBlock(unsigned char bigEndian) : LinkableDataBlock(bigEndian) {}
  // One or two for every function compiled: they come from a pool.
  static void* operator new(size_t bytes);
  static void operator delete(void* p);

  using DataBlock::Append;
  // A plain data block is never appended to code: broken invariant.
  void Append(Ref<DataBlock> more) override;
  // Appends other's bytes and brings its fix-ups and exception marks along,
  // their offsets made relative to this block's start.
  void Append(FunctionBlock* more) override;

  // Records a mark at offset.
  void AddExceptionMark(ExceptionMark::Kind kind, unsigned int offset,
                        int32_t exceptionVariable = 0);
  // Moves every mark by delta (a prolog was put in front of the code).
  void AdjustExceptionMarks(int delta);

  // A deep copy: bytes, fix-ups, name, line table, debug word, marks.
  FunctionBlock* Clone() const;
  // As a new block again (bytes, fix-ups, name, lines, debug word, marks),
  // its allocations kept for the next function.
  void Reset();

  CodeOffsetToLineIndex mLineIndex;
  // Back-end word for debug data (PowerPC: the locals' stack-pointer offset).
  uint32_t mDebugWord = 0;
  SimpleVector<ExceptionMark> mExceptionMarks;
};

class StaticDataBlock : public LinkableDataBlock {
 public:
  explicit StaticDataBlock(unsigned char bigEndian) : LinkableDataBlock(bigEndian) {}

  using DataBlock::Append;
  // Appends other's bytes with its fix-ups, offsets relative to this block.
  void Append(StaticDataBlock* more) override;

  // A deep copy: bytes, fix-ups, name.
  StaticDataBlock* Clone() const;
};
