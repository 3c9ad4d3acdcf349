// CodeModule: blocks in the family's byte order, ownership, manifest.
#include "Compiler/BackEnds/CodeModule.h"

#include <gtest/gtest.h>

#include "support/AssertCapture.h"

// Stands in for the core model's table: only its deletion matters here.
class UnitSymbolTable {
 public:
  explicit UnitSymbolTable(int* deleted) : mDeleted(deleted) {}
  ~UnitSymbolTable() { ++*mDeleted; }
  int* mDeleted;
};

// The same for the debug data.
class DebuggerCodeModuleData {
 public:
  explicit DebuggerCodeModuleData(int* deleted) : mDeleted(deleted) {}
  ~DebuggerCodeModuleData() { ++*mDeleted; }
  int* mDeleted;
};

namespace {

TEST(CodeModuleBlocks, FamilyFixesTheByteOrderOfEveryBlock) {
  struct Case {
    uint32_t family;
    unsigned char bigEndian;
  } cases[] = {{CodeModule::kFamilyPowerPC, 1}, {CodeModule::kFamilyIA32, 0}};
  for (Case const& c : cases) {
    CodeModule m;
    m.mModuleName = "unit";
    m.mProcessorFamily = c.family;
    FunctionBlock* f = m.MakeFunctionBlock();
    StaticDataBlock* s = m.MakeStaticDataBlock();
    Ref<DataBlock> d = m.MakeDataBlock();
    EXPECT_EQ(c.bigEndian, f->IsBigEndian());
    EXPECT_EQ(c.bigEndian, s->IsBigEndian());
    EXPECT_EQ(c.bigEndian, d->IsBigEndian());
    EXPECT_EQ(0u, f->Length());
    EXPECT_STREQ("unit", f->mLineIndex.ModuleName().CString());
    EXPECT_EQ(0u, m.mFunctions.size());  // made, not registered
    m.AddFunction(f);
    m.AddStaticData(s);
    EXPECT_EQ(f, m.mFunctions[0]);
    EXPECT_EQ(s, m.mStaticData[0]);
  }  // the module deletes what was added (the leak checker would object otherwise)
}

// A generator's scratch block handed back: the next block made is that one,
// as empty as a new block (bytes zeroed, no fix-ups, name, lines, marks),
// with its room kept; a block too large to keep, or kept for the other byte
// order, is not handed out again.
TEST(CodeModuleBlocks, RecycledBlockComesBackEmptyWithItsRoom) {
  CodeModule m;
  m.mModuleName = "unit";
  m.mProcessorFamily = CodeModule::kFamilyIA32;
  FunctionBlock* f = m.MakeFunctionBlock();
  f->mName = "Work";
  for (int i = 0; i < 300; ++i) f->Append8(0xCC);
  f->MarkImport(Import::kImportIA32Call, "RuntimeEntry", 0);
  f->mLineIndex.AddEntry(0, 7);
  f->mDebugWord = 5;
  f->AddExceptionMark(ExceptionMark::kTryBeginMark, 4);
  unsigned int room = f->AllocatedSize();
  m.RecycleFunctionBlock(f);

  FunctionBlock* again = m.MakeFunctionBlock();
  EXPECT_EQ(f, again);
  EXPECT_EQ(0u, again->Length());
  EXPECT_EQ(room, again->AllocatedSize());
  for (unsigned int i = 0; i < room; ++i) ASSERT_EQ(0, again->Buffer()[i]) << i;
  EXPECT_EQ(0u, again->mImports.size());
  EXPECT_EQ(0u, again->mName.Length());
  EXPECT_EQ(0u, again->mLineIndex.Count());
  EXPECT_STREQ("unit", again->mLineIndex.ModuleName().CString());
  EXPECT_EQ(0u, again->mDebugWord);
  EXPECT_EQ(0u, again->mExceptionMarks.size());

  // Past the kept size the block is freed: the next one starts with no room.
  again->growby(CodeModule::kMaxSpareFunctionBytes + 1);
  m.RecycleFunctionBlock(again);
  FunctionBlock* fresh = m.MakeFunctionBlock();
  EXPECT_EQ(0u, fresh->AllocatedSize());

  // A spare of the other byte order stays unused.
  fresh->growby(64);
  m.RecycleFunctionBlock(fresh);
  m.mProcessorFamily = CodeModule::kFamilyPowerPC;
  FunctionBlock* ppc = m.MakeFunctionBlock();
  EXPECT_EQ(1, ppc->IsBigEndian());
  EXPECT_EQ(0u, ppc->AllocatedSize());
  m.AddFunction(ppc);
  m.FreeSpareFunctionBlock();
  m.FreeSpareFunctionBlock();  // nothing kept: nothing to free
}

TEST(CodeModuleBlocks, UnknownFamilyIsABrokenInvariant) {
  AssertCapture capture;
  for (uint32_t family : {0u, 3u}) {
    CodeModule m;
    m.mProcessorFamily = family;
    EXPECT_THROW(m.MakeFunctionBlock(), AssertionFired);
    EXPECT_THROW(m.MakeStaticDataBlock(), AssertionFired);
    EXPECT_THROW(m.MakeDataBlock(), AssertionFired);
  }
}

TEST(CodeModuleManifest, SourceKeepsTextAndSixteenByteDigest) {
  CodeModule m;
  m.SetManifestSource("abc");
  EXPECT_STREQ("abc", m.mManifestSource.CString());
  ASSERT_EQ(16, m.mManifestDigest.Length());
  unsigned char const expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(0, memcmp(expected, m.mManifestDigest.CString(), 16));
  m.SetManifestSource(string());
  ASSERT_EQ(16, m.mManifestDigest.Length());
  EXPECT_EQ((char)0xd4, m.mManifestDigest.CString()[0]);  // d41d8cd9...
}

TEST(CodeModuleManifest, SymbolTableIsOwnedAndReplacedTablesAreDeleted) {
  int deleted = 0;
  {
    CodeModule m;
    m.SetManifestSymbols(new UnitSymbolTable(&deleted));
    m.SetManifestSymbols(new UnitSymbolTable(&deleted));
    EXPECT_EQ(1, deleted);
    EXPECT_NE(nullptr, m.ManifestSymbols());
  }
  EXPECT_EQ(2, deleted);
}

TEST(CodeModuleManifest, DebugDataIsOwnedAndReplacedDataIsDeleted) {
  int deleted = 0;
  {
    CodeModule m;
    EXPECT_EQ(nullptr, m.DebugData());
    DebuggerCodeModuleData* first = new DebuggerCodeModuleData(&deleted);
    m.SetDebugData(first);
    m.SetDebugData(first);  // the same data again is kept, not deleted
    EXPECT_EQ(0, deleted);
    m.SetDebugData(new DebuggerCodeModuleData(&deleted));
    EXPECT_EQ(1, deleted);
    EXPECT_NE(first, m.DebugData());
  }
  EXPECT_EQ(2, deleted);
}

TEST(CodeModuleShared, ReleasedWithItsLastRef) {
  Ref<CodeModule> a;
  a.BindNewObject(new CodeModule);
  a->mProcessorFamily = CodeModule::kFamilyIA32;
  a->AddFunction(a->MakeFunctionBlock());
  a->mGlobals.AddEntry("M.g", 8);
  Ref<CodeModule> b = a;
  a = Ref<CodeModule>();
  unsigned size = 0;
  EXPECT_TRUE(b->mGlobals.GetEntry("m.G", size));  // names ignore case
  EXPECT_EQ(8u, size);
}

}  // namespace
