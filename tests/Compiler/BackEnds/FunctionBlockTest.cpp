// Fix-up records on linkable blocks, merging of function and static data
// blocks with their fix-ups and exception marks, and deep copies.
#include "Compiler/BackEnds/FunctionBlock.h"

#include <gtest/gtest.h>

#include "support/AssertCapture.h"

namespace {

// Appends n copies of value, so the block grows by exactly n bytes. The tests below rely on that
// length when they work out where a fix-up or mark must land.
void Fill(DataBlock& b, unsigned n, unsigned char value) {
  for (unsigned i = 0; i < n; ++i) b.Append8(value);
}

TEST(ImportKinds, PredicatesCoverExactlyTheirKinds) {
  // Type numbers run from 0 to 14 with a hole at 8, which has to stay unknown although its
  // neighbours are known. Changing the numbering means changing the literal sets in this loop.
  for (uint32_t t = 0; t <= 14; ++t) {
    Import imp((Import::Type)t, "x", 0);
    EXPECT_EQ(t == 0 || t == 1, imp.IsRelativeBranch()) << t;
    EXPECT_EQ(t == 4 || t == 5 || t == 7, imp.IsCodePtr()) << t;
    EXPECT_EQ(t == 9 || t == 10 || t == 11, imp.IsStringLiteral()) << t;
    EXPECT_EQ(t != 8, Import::IsKnownType(t)) << t;
  }
  EXPECT_FALSE(Import::IsKnownType(15));
  // A default-constructed import starts at offset 0 with an empty name, not with indeterminate
  // values.
  Import blank;
  EXPECT_EQ(0u, blank.mOffset);
  EXPECT_EQ(0, blank.mName.Length());
}

// MarkImport adds the current length to its offset, while MarkImportAbsolute stores the offset as
// given. The length is 5 at the first call, so 5 + 1 = 6. After five more bytes it is 10, which
// gives 10 + 2 = 12 and 10 + 0 = 10.
TEST(LinkableBlock, MarkImportOffsetsCountFromTheCurrentEnd) {
  FunctionBlock f((unsigned char)0);
  Fill(f, 5, 0x90);
  f.MarkImport(Import::kImportIA32Call, "RuntimeLockString", 1);  // E8 then rel32
  f.Append8(0xE8);
  f.Append32(0);
  f.MarkImport(Import::kImportDataAddress, "g.x", "", 2);
  // Offset 40 lies beyond the 10 bytes written so far and is still recorded unchanged, so a fix-up
  // may be marked before its bytes exist.
  f.MarkImportAbsolute(Import::kImportStringAddress, "hello", 40);
  f.MarkImport(Import::kImportCodeAddress, "Foo", "libfoo", 0);
  ASSERT_EQ(4u, f.mImports.size());
  EXPECT_EQ(6u, f.mImports[0].mOffset);
  EXPECT_EQ(Import::kImportIA32Call, f.mImports[0].mType);
  EXPECT_EQ(0, f.mImports[0].mSourceLibrary.Length());
  EXPECT_EQ(12u, f.mImports[1].mOffset);
  EXPECT_EQ(40u, f.mImports[2].mOffset);
  EXPECT_STREQ("hello", f.mImports[2].mName.CString());
  EXPECT_EQ(10u, f.mImports[3].mOffset);
  EXPECT_STREQ("libfoo", f.mImports[3].mSourceLibrary.CString());
}

TEST(LinkableBlock, EmptyImportNameIsABrokenInvariant) {
  // While capture is in scope, a failed assertion surfaces as an AssertionFired exception that
  // EXPECT_THROW can catch.
  AssertCapture capture;
  StaticDataBlock s((unsigned char)0);
  EXPECT_THROW(s.MarkImportAbsolute(Import::kImportDataAddress, "", 0), AssertionFired);
  EXPECT_THROW(s.MarkImport(Import::kImportDataAddress, string(), 4), AssertionFired);
  // The name has to be checked before the record is added, or a rejected call would leave a
  // nameless import behind.
  EXPECT_EQ(0u, s.mImports.size());
}

// The shift is the length of a before the append, 20: the import at 1 moves to 21 and the mark at
// 4 to 24. The exception variable, -12, is no position in the block and must come through
// unchanged.
TEST(FunctionBlockMerge, AppendedFunctionBringsFixupsAndMarksShiftedByOurLength) {
  FunctionBlock a((unsigned char)0), b((unsigned char)0);
  Fill(a, 20, 1);
  a.MarkImportAbsolute(Import::kImportIA32Call, "A1", 3);
  a.AddExceptionMark(ExceptionMark::kTryBeginMark, 2);
  Fill(b, 10, 2);
  b.MarkImportAbsolute(Import::kImportIA32Call, "B1", "lib", 1);
  b.AddExceptionMark(ExceptionMark::kHandlerMark, 4, -12);
  a.Append(&b);
  EXPECT_EQ(30u, a.Length());
  EXPECT_EQ(2u, a.Get8(20));
  ASSERT_EQ(2u, a.mImports.size());
  EXPECT_EQ(3u, a.mImports[0].mOffset);
  EXPECT_EQ(21u, a.mImports[1].mOffset);
  EXPECT_STREQ("B1", a.mImports[1].mName.CString());
  EXPECT_STREQ("lib", a.mImports[1].mSourceLibrary.CString());
  ASSERT_EQ(2u, a.mExceptionMarks.size());
  EXPECT_EQ(24u, a.mExceptionMarks[1].offset);
  EXPECT_EQ(ExceptionMark::kHandlerMark, a.mExceptionMarks[1].kind);
  EXPECT_EQ(-12, a.mExceptionMarks[1].exceptionVariable);
  EXPECT_EQ(1u, b.mImports.size());  // the source is left as it was
  EXPECT_EQ(1u, b.mImports[0].mOffset);
}

// Source and target share one import list here. The shift must be the old length, 8 + 1 = 9, and
// the copy must stop after the one original record although the list grows meanwhile.
TEST(FunctionBlockMerge, AppendingAFunctionToItself) {
  FunctionBlock a((unsigned char)0);
  Fill(a, 8, 3);
  a.MarkImportAbsolute(Import::kImportIA32Call, "X", 1);
  a.Append(&a);
  EXPECT_EQ(16u, a.Length());
  ASSERT_EQ(2u, a.mImports.size());
  EXPECT_EQ(9u, a.mImports[1].mOffset);
}

TEST(FunctionBlockMerge, PlainBlockOrNullIsABrokenInvariant) {
  AssertCapture capture;
  FunctionBlock a((unsigned char)0);
  Ref<DataBlock> plain;
  plain.BindNewObject(new DataBlock((unsigned char)0));
  EXPECT_THROW(a.Append(plain), AssertionFired);
  // The cast selects the overload, since a bare nullptr would not name one.
  EXPECT_THROW(a.Append((FunctionBlock*)nullptr), AssertionFired);
  StaticDataBlock s((unsigned char)0);
  EXPECT_THROW(s.Append((StaticDataBlock*)nullptr), AssertionFired);
}

TEST(StaticDataBlockMerge, AppendedDataBringsFixups) {
  StaticDataBlock a((unsigned char)1), b((unsigned char)1);
  a.Append32(7);
  b.Append32(0);
  b.MarkImportAbsolute(Import::kImportCodeAddress, "M.F%", 0);
  a.Append(&b);
  ASSERT_EQ(1u, a.mImports.size());
  EXPECT_EQ(4u, a.mImports[0].mOffset);
  EXPECT_EQ(8u, a.Length());
}

TEST(FunctionBlockClone, IsDeepAndIndependent) {
  FunctionBlock f((unsigned char)1);
  f.mName = "M.F";
  Fill(f, 6, 0xCC);
  f.MarkImportAbsolute(Import::kImportIA32Call, "T", "L", 1);
  f.mLineIndex.SetModuleName("unit");
  f.mLineIndex.AddEntry(0, 4);
  f.mLineIndex.AddEntry(3, 5);
  f.mDebugWord = 88;
  f.AddExceptionMark(ExceptionMark::kTryEndMark, 2);
  FunctionBlock* c = f.Clone();
  // The source is changed only after cloning. Any buffer or list still shared with the clone would
  // show these edits in the checks below.
  f.Set8(0, 0);
  f.mImports[0].mOffset = 99;
  f.mLineIndex.Adjust(10);
  f.AdjustExceptionMarks(10);
  EXPECT_EQ(1, c->IsBigEndian());
  EXPECT_STREQ("M.F", c->mName.CString());
  EXPECT_EQ(6u, c->Length());
  EXPECT_EQ(0xCCu, c->Get8(0));
  ASSERT_EQ(1u, c->mImports.size());
  EXPECT_EQ(1u, c->mImports[0].mOffset);
  EXPECT_STREQ("L", c->mImports[0].mSourceLibrary.CString());
  ASSERT_EQ(2u, c->mLineIndex.Count());
  EXPECT_EQ(3u, c->mLineIndex.Item(1).offset);
  EXPECT_STREQ("unit", c->mLineIndex.ModuleName().CString());
  EXPECT_EQ(88u, c->mDebugWord);
  ASSERT_EQ(1u, c->mExceptionMarks.size());
  EXPECT_EQ(2u, c->mExceptionMarks[0].offset);
  EXPECT_EQ(12u, f.mExceptionMarks[0].offset);
  // Clone hands back a plain pointer that the caller must delete.
  delete c;

  StaticDataBlock s((unsigned char)0);
  s.mName = "S";
  s.Append32(5);
  s.MarkImportAbsolute(Import::kImportStringAddress, "txt", 0);
  StaticDataBlock* sc = s.Clone();
  EXPECT_STREQ("S", sc->mName.CString());
  EXPECT_EQ(5u, sc->Get32(0));
  EXPECT_EQ(1u, sc->mImports.size());
  delete sc;
}

}  // namespace
