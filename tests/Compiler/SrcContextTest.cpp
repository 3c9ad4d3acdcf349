// The compilation context: one at a time, re-creation after a compile, the
// literal pool, labels, shared storage operands and static data blocks that
// survive the context once moved.
#include "Compiler/Frontend/SrcContext.h"

#include <gtest/gtest.h>

#include "CompileTestSupport.h"
#include "Compiler/BackEnds/codestorage.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/SemBase.h"
#include "support/AssertCapture.h"

namespace {

TEST(SrcContextLifecycleTest, OneAtATimeAndMadeAgainAfterACompile) {
  // A context left over from an earlier test would make the constructor below assert, so this is
  // checked first.
  ASSERT_EQ(nullptr, gContext);
  SrcContext* first = new SrcContext();
  EXPECT_EQ(first, gContext);
  {
    AssertCapture capture;
    // The second constructor throws, and the check that follows shows it did so without replacing
    // or clearing gContext.
    EXPECT_THROW(new SrcContext(), AssertionFired);
  }
  EXPECT_EQ(first, gContext);
  delete first;
  EXPECT_EQ(nullptr, gContext);

  SrcContext* second = new SrcContext();
  EXPECT_EQ(second, gContext);
  // The root table is table 0 and current; the main body is an empty code node.
  EXPECT_EQ(second->mSymbols, second->mLocalTables->GetGlobalTable());
  EXPECT_EQ(1u, second->mLocalTables->GetTableCount());
  EXPECT_TRUE(second->mMainBody->Code()->IsEmpty());
  EXPECT_EQ(nilTacAddr, second->mMainBody->GetAddr());
  delete second;
  EXPECT_EQ(nullptr, gContext);
}

TEST(SrcContextLifecycleTest, SharedConstantsStandOutsideEveryContext) {
  ASSERT_EQ(nullptr, gContext);
  // Both pointers are read before any context exists. They must still be the same after one
  // context has come and gone and another is open, so code may compare operands against them by
  // address.
  TacAddr const* one = gTacOne;
  TacAddr const* nil = nilTacAddr;
  ASSERT_NE(nullptr, one);
  ASSERT_NE(nullptr, nil);
  delete new SrcContext();
  SrcContext* context = new SrcContext();
  EXPECT_EQ(one, gTacOne);
  EXPECT_EQ(nil, nilTacAddr);
  // A Boolean literal resolves to the shared operand rather than to a new one in the context's
  // pool.
  EXPECT_EQ(gTacTrue, context->GetLiteral(IRValue::SInt32(1), IRDataType(kBooleanType)));
  EXPECT_EQ(1, gTacOne->GetValue().uSInt32);
  EXPECT_EQ(0, gTacZero->GetValue().uSInt32);
  EXPECT_EQ(kBooleanType, gTacTrue->GetType().GetMainType());
  EXPECT_EQ(1, gTacTrue->GetValue().uSInt32);
  EXPECT_EQ(0, gTacFalse->GetValue().uSInt32);
  EXPECT_EQ(kDoubleType, gTacFloatZero->GetType().GetMainType());
  EXPECT_EQ(kNoType, nilTacAddr->GetType().GetMainType());
  delete context;
}

TEST(SrcContextLifecycleTest, TablesLiveUntilTheLastHolderLetsGo) {
  SrcContext* context = new SrcContext();
  // This second reference keeps the table list alive after the context drops its own.
  Ref<LocalSymbolTableList> held = context->mLocalTables;
  // A plain pointer into the table: it stays valid only as long as held does.
  VariableSymbol* v = context->mSymbols->AddVariable("kept", IRDataType(kSInt32Type));
  delete context;
  EXPECT_EQ(1u, held->GetTableCount());
  EXPECT_STREQ("kept", v->LinkID().CString());  // still alive through the list
}

class SrcContextTest : public CompileContextTest {};

TEST(SrcContextLabelTest, LabelsCountFromOneInEveryCompileAndAreInternedInt32s) {
  SrcContext* context = new SrcContext();
  TacAddr const* l1 = NewLabel();
  TacAddr const* l2 = NewLabel();
  EXPECT_EQ(1, l1->GetValue().uSInt32);
  EXPECT_EQ(2, l2->GetValue().uSInt32);
  // A label is the pooled Int32 literal of its number, so label 1 and the literal 1 are one
  // operand.
  EXPECT_EQ(l1, context->GetLiteral(1, kSInt32Type));
  delete context;
  context = new SrcContext();
  // The numbering starts over with each context, so a label number means something only within its
  // own compile.
  EXPECT_EQ(1, NewLabel()->GetValue().uSInt32);
  delete context;
}

TEST(SrcContextLabelTest, NamedLabelsIgnoreCaseAndTakeTheNextNumber) {
  SrcContext* context = new SrcContext();
  NewLabel();
  TacAddr const* label = context->NamedLabel("Retry");
  EXPECT_EQ(2, label->GetValue().uSInt32);
  EXPECT_EQ(label, context->NamedLabel("RETRY"));
  EXPECT_NE(label, context->NamedLabel("Done"));
  // The unnamed label took 1, "Retry" 2 and "Done" 3. Looking up "RETRY" found an existing label
  // and used no number, so the next is 4.
  EXPECT_EQ(4, NewLabel()->GetValue().uSInt32);
  delete context;
}

TEST_F(SrcContextTest, LiteralPoolInternsWhatItShould) {
  // Equal strings share one operand, but the comparison respects case, unlike that of label names.
  EXPECT_EQ(context->GetLiteral(string("abc")), context->GetLiteral(string("abc")));
  EXPECT_NE(context->GetLiteral(string("abc")), context->GetLiteral(string("ABC")));
  EXPECT_EQ(context->GetLiteral(5, kSInt32Type), context->GetLiteral(5, kSInt32Type));
  // Int64 literals are not pooled: two requests for the same value give two operands, so they must
  // be compared by value.
  EXPECT_NE(context->GetLiteral(5, kSInt64Type), context->GetLiteral(5, kSInt64Type));
  // 0xFFFFFFFF as UInt32 has the same 32 bits as -1 as Int32, so the two types need separate
  // entries; sharing one would return an operand of the wrong type.
  TacAddr const* u = context->GetLiteral(0xFFFFFFFFLL, kUInt32Type);
  EXPECT_EQ(u, context->GetLiteral(0xFFFFFFFFLL, kUInt32Type));
  EXPECT_EQ(kUInt32Type, u->GetType().GetMainType());
  EXPECT_NE(u, context->GetLiteral(-1, kSInt32Type));
  // The value needs more than 32 bits; cut to 32 it would come back as 705032704.
  EXPECT_EQ(5000000000LL, context->GetLiteral(5000000000LL, kSInt64Type)->GetValue().uSInt64);

  IRValue seven;
  seven.uSInt32 = 7;
  // A nonzero Boolean is reduced to the shared true operand, so 7 gives gTacTrue and not an
  // operand holding 7.
  EXPECT_EQ(gTacTrue, context->GetLiteral(seven, IRDataType(kBooleanType)));
  EXPECT_EQ(gTacFalse, context->GetLiteral(IRValue(), IRDataType(kBooleanType)));
  // The integer and the IRValue overloads draw on the same pool.
  EXPECT_EQ(context->GetLiteral(7, kSInt32Type), context->GetLiteral(seven, IRDataType(kSInt32Type)));
  IRValue d = IRValue::Real64(1.5);
  // Doubles are not pooled either; equal values give separate operands.
  EXPECT_NE(context->GetLiteral(d, IRDataType(kDoubleType)),
            context->GetLiteral(d, IRDataType(kDoubleType)));
  EXPECT_EQ(context->GetLiteral(string("x")),
            context->GetLiteral(IRValue::String("x"), IRDataType(kStringType)));
  // An enum's Int32 keeps its declared type.
  EnumSymbol colors("Colors");
  IRDataType enumType(kSInt32Type, &colors);
  // The plain Int32 literal 7 is already in the pool from the lines above. Returning that operand
  // would lose the link to Colors.
  TacAddr const* e = context->GetLiteral(seven, enumType);
  EXPECT_EQ(&colors, static_cast<TypeSymbol*>(e->GetType().Declaration()));

  AssertCapture capture;
  // The overload taking an integer refuses a floating type.
  EXPECT_THROW(context->GetLiteral(1, kDoubleType), AssertionFired);
}


// Small non-negative values sit in a table indexed by value, the rest are
// hashed: a key hashed while the table was short stays one operand after the
// table has grown past it, and a removed key comes back as a new one.
TEST(Int32LiteralMapTest, EveryKeyHasOneEntryWhereverItLives) {
  // The map stores the addresses of these locals, and a different operand per key group shows
  // which entry a lookup found.
  ConstAddr a(1L), b(2L), c(3L), d(4L);
  Int32LiteralMap map;
  int const far = 100000;  // beyond the table's reach while it is empty
  // Added while the table is empty, so this key is hashed.
  map.AddEntry(far, &a);
  map.AddEntry(-5, &b);
  map.AddEntry(INT32_MIN, &c);
  // Fills 0 to 100009 so that the table grows past far. When k reaches far the entry goes to
  // 100010 instead, leaving the hashed one untouched for the lookup that follows.
  for (int k = 0; k < far + 10; ++k) map.AddEntry(k == far ? far + 10 : k, &d);
  TacAddr* found = nullptr;
  ASSERT_TRUE(map.GetEntry(far, found));
  EXPECT_EQ(&a, found);
  map.AddEntry(far, &b);  // replaces the hashed entry, makes no second one
  // Had the replacement left a second entry behind, removing one would uncover the other and the
  // next lookup would still succeed.
  map.RemoveEntry(far);
  EXPECT_FALSE(map.GetEntry(far, found));
  ASSERT_TRUE(map.GetEntry(-5, found));
  EXPECT_EQ(&b, found);
  // Negative keys have no place in the table, and the lowest Int32 must hash and compare like the
  // others.
  ASSERT_TRUE(map.GetEntry(INT32_MIN, found));
  EXPECT_EQ(&c, found);
  ASSERT_TRUE(map.GetEntry(far - 1, found));
  EXPECT_EQ(&d, found);
  // The same removal and return for a key held in the table: an emptied slot counts as absent
  // until it is filled again.
  map.RemoveEntry(7);
  EXPECT_FALSE(map.GetEntry(7, found));
  map.AddEntry(7, &a);
  ASSERT_TRUE(map.GetEntry(7, found));
  EXPECT_EQ(&a, found);
  // 100010 is the highest key added, so this one, just beyond it, must be reported as missing.
  EXPECT_FALSE(map.GetEntry(far + 11, found));
}
TEST_F(SrcContextTest, StaticOperandsKeepTheirFirstShapeFieldsOneOperandEach) {
  TacAddr const* s = context->GetStaticSymbolAddr(IRDataType(kSInt32Type), "Main.count");
  // A static operand is found by name alone, so the type in a later request is ignored and the
  // first, Int32, stays.
  EXPECT_EQ(s, context->GetStaticSymbolAddr(IRDataType(kStringType), "Main.count"));
  EXPECT_EQ(kSInt32Type, s->GetType().GetMainType());
  EXPECT_EQ(kStaticDataStorage, s->GetStorageClass());
  TacAddr const* f = context->GetObjectSymbolAddr(IRDataType(kDoubleType), "width", 8);
  // Field names ignore case, but offset and type are part of the match as well.
  EXPECT_EQ(f, context->GetObjectSymbolAddr(IRDataType(kDoubleType), "WIDTH", 8));
  EXPECT_EQ(8u, f->StorageOffset());
  EXPECT_EQ(kObjectDataStorage, f->GetStorageClass());
  // A name declared twice: each field keeps its own offset and type.
  TacAddr const* moved = context->GetObjectSymbolAddr(IRDataType(kDoubleType), "width", 16);
  TacAddr const* retyped = context->GetObjectSymbolAddr(IRDataType(kStringType), "width", 8);
  EXPECT_NE(f, moved);
  EXPECT_EQ(16u, moved->StorageOffset());
  EXPECT_NE(f, retyped);
  EXPECT_EQ(kStringType, retyped->GetType().GetMainType());
  // The first field is still found after the other two were added under its name, so neither
  // replaced it.
  EXPECT_EQ(f, context->GetObjectSymbolAddr(IRDataType(kDoubleType), "width", 8));
}

TEST_F(SrcContextTest, MovedStaticBlocksSurviveTheContext) {
  // The byte order is fixed when a block is made: changing the flag afterwards affects b and
  // leaves a big-endian.
  context->mBigEndian = true;
  StaticDataBlock* a = context->MakeStaticDataBlock("A.vtable");
  context->mBigEndian = false;
  StaticDataBlock* b = context->MakeStaticDataBlock("B.vtable");
  EXPECT_STREQ("A.vtable", a->mName.CString());
  EXPECT_EQ(1, a->IsBigEndian());
  EXPECT_EQ(0, b->IsBigEndian());
  a->Append32(0x01020304);
  SimpleVector<StaticDataBlock*> moduleBlocks;
  // Ownership passes to the caller, and the context's own list is emptied so that its destructor
  // does not delete these blocks; the test deletes a and b itself.
  context->MoveStaticDataBlocks(&moduleBlocks);
  EXPECT_EQ(0u, context->mStaticDataBlocks.size());
  StaticDataBlock* kept = context->MakeStaticDataBlock("C");  // deleted with the context
  (void)kept;
  delete context;
  // Replaces the fixture's context, since the calls at the end need a live one.
  context = new SrcContext();
  ASSERT_EQ(2u, moduleBlocks.size());
  EXPECT_EQ(a, moduleBlocks[0]);
  EXPECT_EQ(b, moduleBlocks[1]);
  EXPECT_EQ(4u, a->Length());  // still readable after the context went
  // Big-endian order stores 0x01020304 as 01 02 03 04, so the first byte is 1; little-endian order
  // would give 4.
  EXPECT_EQ(1u, a->Buffer()[0]);
  delete a;
  delete b;

  AssertCapture capture;
  EXPECT_THROW(context->MakeStaticDataBlock(string()), AssertionFired);
  EXPECT_THROW(context->MoveStaticDataBlocks(nullptr), AssertionFired);
}

TEST_F(SrcContextTest, DependenciesOfTheRootTableAreExported) {
  StringMap<string> deps;
  context->CopyDependencyList(&deps);
  EXPECT_EQ(0u, deps.Count());
  // Without a global table open there is nothing to export, and no fault.
  context->blocks.Leave(decls);
  context->CopyDependencyList(&deps);
  EXPECT_EQ(0u, deps.Count());
}

TEST(LabelOutsideCompileTest, IsABrokenInvariant) {
  AssertCapture capture;
  // Label numbers are counted per context, so without one there is nothing to number from.
  EXPECT_THROW(NewLabel(), AssertionFired);
}

}  // namespace
