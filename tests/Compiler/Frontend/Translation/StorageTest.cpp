// Scope initialisation, finalisation and assignment below the grammar. Every
// release of a counted value must leave its variable overwritten or cleared
// before the old value's Unlock runs: a destructor that raises inside the
// Unlock skips the rest of the statement, and a variable still naming the
// dead object would be released again later.
#include <gtest/gtest.h>

#include "OperandFixture.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/Initialization.h"

namespace {

// The tests call the translators directly and compare the printed instructions. The names t0, t1
// and g0, g1 are numbered afresh in each text by first appearance, so one variable can have
// different numbers in two expectations.
class StorageTest : public OperandFixture {
 protected:
  SemCode* NewCode() { return SemCode::New(IRDataType(), nullptr); }
  VariableSymbol* Declare(char const* name, IRDataType const& type) {
    return context->mSymbols->AddVariable(string(name), type);
  }
  // Returns the instructions of this one assignment. An empty text means that nothing was emitted.
  std::string Assign(SemBase* target, SemBase* value) {
    SemCode* code = NewCode();
    AssignToSymbol(target->GetAddr(), value, code);
    return Joined(code);
  }
  PropertySymbol* Property(char const* name, IRDataType const& type, uint32_t offset, int32_t index) {
    PropertySymbol* p = new PropertySymbol(string(name));
    p->SetType(type);
    p->mLinkName = string(name);
    p->mStorageOffset = offset;
    p->mPropertyIndex = index;
    return p;
  }
};

TEST_F(StorageTest, ScopeEntryZeroesEveryAllowedVariable) {
  Declare("a", T(kSInt32Type));
  VariableSymbol* kept = Declare("b", T(kStringType));
  Declare("c", T(kDoubleType));
  kept->ProhibitInitialization();
  SemCode* code = NewCode();
  InitializeSymbols(context->mSymbols, code);
  // A null table is accepted and adds nothing; the expected text holds the first call's output
  // alone.
  InitializeSymbols(nullptr, code);
  // The String b is missing because its initialisation was prohibited; a and c are zeroed in the
  // order of their declaration.
  EXPECT_EQ("Zero -, - -> Int32 t0; Zero -, - -> Double t1", Joined(code));
}

TEST_F(StorageTest, BlockEntryReleasesWhatAnEarlierPassLeft) {
  PushSymTable(new BlockSymbolTable());
  Declare("n", T(kSInt32Type));
  Declare("s", T(kStringType));
  Declare("kept", T(kObjectType))->ProhibitInitialization();
  SemCode* code = NewCode();
  InitializeBlockSymbols(context->mSymbols, code);
  InitializeBlockSymbols(nullptr, code);
  PopSymTable();
  // The first Zero is for n. The other three belong to s: its old value moves to the release slot,
  // s is cleared, then the slot is unlocked. A plain Zero would lose a string left over from an
  // earlier pass through the block. The prohibited variable adds nothing.
  EXPECT_EQ("Zero Store Zero Unlock", Ops(code));
}

TEST_F(StorageTest, ScopeEndClearsEachCountedVariableBeforeItsRelease) {
  Declare("n", T(kSInt32Type));
  Declare("s", T(kStringType));
  Declare("o", T(kObjectType));
  Declare("t", T(kStringType));
  Declare("v", T(kVariantType));
  // Counted, but exempt from the release at scope end. It is still zeroed on entry, as the last
  // count in this test shows.
  Declare("kept", T(kStringType))->ProhibitFinalization();
  SemCode* code = NewCode();
  FinalizeSymbols(context->mSymbols, code);
  // One release slot per lock kind, shared; Variants and objects share one.
  // (The printer numbers a line's result before its operands.)
  EXPECT_EQ("Store String t1, - -> String t0; Zero -, - -> String t1; Unlock String t0, - -> -; "
            "Store Object t3, - -> Object t2; Zero -, - -> Object t3; Unlock Object t2, - -> -; "
            "Store String t4, - -> String t0; Zero -, - -> String t4; Unlock String t0, - -> -; "
            "Store Variant t5, - -> Object t2; Zero -, - -> Variant t5; Unlock Object t2, - -> -",
            Joined(code));
  // The slots are never released themselves: a second pass releases the same four.
  SemCode* again = NewCode();
  FinalizeSymbols(context->mSymbols, again);
  // Four counted variables at three instructions each. Had the String and Object slots joined in
  // as variables, there would be 18.
  EXPECT_EQ(12u, Lines(again).size());
  // And a scope entry does not zero them.
  SemCode* entry = NewCode();
  InitializeSymbols(context->mSymbols, entry);
  // One Zero each for n, s, o, t, v and kept, and none for the two release slots.
  EXPECT_EQ(6u, Lines(entry).size());
}

TEST_F(StorageTest, ABlockReleasesThroughItsMethodsSlot) {
  PushSymTable(new BlockSymbolTable());
  Declare("s", T(kStringType));
  SemCode* code = NewCode();
  FinalizeSymbols(context->mSymbols, code);
  EXPECT_EQ(3u, Lines(code).size());
  // The block's table has to go first, so that the lookup below searches the method's own table.
  PopSymTable();
  // The slot went to the method's table, beside the block variable's twin.
  LookupSet found = context->mSymbols->mSymbols.Lookup(string("% release String"));
  EXPECT_TRUE(found.Next());
}

TEST_F(StorageTest, TheSlotLivesInTheFrameAlsoDuringAStaticDeclaration) {
  // Variables declared in this mode get static storage. The release slot is created on demand
  // while the mode is on, yet it must be a stack variable, since a static one would be shared by
  // all activations of the method. The mode itself must be unchanged afterwards.
  context->mSymbols->StaticStorageMode();
  SemCode* code = NewCode();
  AssignToSymbol(Var(kStringType)->GetAddr(), Var(kStringType), code);
  EXPECT_EQ(kStaticDataStorage, context->mSymbols->StorageMode());
  context->mSymbols->NormalStorageMode();
  LookupSet found = context->mSymbols->mSymbols.Lookup(string("% release String"));
  ASSERT_TRUE(found.Next());
  EXPECT_EQ(kStackDataStorage, static_cast<VariableSymbol*>(found.Value())->GetStorageClass());
}

// In a counted assignment the lock comes before the release. If both variables held the same
// string and the release came first, it could free the string that is about to be stored.
TEST_F(StorageTest, Assignments) {
  SemBase* n = Var(kSInt32Type);
  SemBase* s = Var(kStringType);
  SemBase* o = Var(T(kObjectType));
  EXPECT_EQ("Store Int32 5, - -> Int32 t0", Assign(n, Int(5)));
  // The conversion goes into a temporary first, and only the converted value is stored in n.
  EXPECT_EQ("Cvt Int8 t1, - -> Int32 t0; Store Int32 t0, - -> Int32 t2", Assign(n, Var(kSInt8Type)));
  // The new value locked, the variable overwritten, then the old value released.
  EXPECT_EQ("Lock String t0, - -> -; Store String t2, - -> String t1; "
            "Store String t0, - -> String t2; Unlock String t1, - -> -",
            Assign(s, Var(kStringType)));
  // A literal is locked like any other string, because the variable's later release will unlock it
  // without knowing where it came from.
  EXPECT_EQ("Lock String \"x\", - -> -; Store String t1, - -> String t0; "
            "Store String \"x\", - -> String t1; Unlock String t0, - -> -",
            Assign(s, Str("x")));
  // Nil needs no lock.
  EXPECT_EQ("Store Object t1, - -> Object t0; Store Object Nil, - -> Object t1; Unlock Object t0, - -> -",
            Assign(o, Nil()));
  // A variable assigned to itself: nothing.
  EXPECT_EQ("", Assign(s, s));
  EXPECT_TRUE(Codes().empty());
}

TEST_F(StorageTest, AssignmentsThroughAReference) {
  EXPECT_EQ("Poke Int32 3, - -> Int32 t0", Assign(Var(T(kSInt32Type).AsReference()), Int(3)));
  // The same order as for a plain variable, but the old value is fetched with Peek and the new one
  // written with Poke, since the variable holds only an address.
  EXPECT_EQ("Lock String t0, - -> -; Peek String t2, - -> String t1; "
            "Poke String t0, - -> String t2; Unlock String t1, - -> -",
            Assign(Var(T(kStringType).AsReference()), Var(kStringType)));
}

TEST_F(StorageTest, FailedAssignments) {
  SemBase* constant = Int(1);
  EXPECT_EQ("", Assign(constant, Int(2)));
  EXPECT_EQ((std::vector<int>{115}), Codes());
  // Reported codes pile up, so they are cleared between the cases to let each one expect a single
  // code.
  delegate.errors.clear();
  Assign(Var(kSInt32Type), Str("text"));
  EXPECT_EQ((std::vector<int>{2}), Codes());
  delegate.errors.clear();
  // A code node without a type has no value to assign. It gives the same error as a wrong type,
  // and nothing is emitted.
  EXPECT_EQ("", Assign(Var(kSInt32Type), SemCode::New(IRDataType(), nullptr)));
  EXPECT_EQ((std::vector<int>{2}), Codes());
}

TEST_F(StorageTest, PropertiesReleaseOnlyWhatTheyStore) {
  ClassSymbol* base = Class("Base");
  base->AddProperty(Property("Name", T(kStringType), 0, 0));
  base->mPropertyCount = 1;
  ClassSymbol* derived = Class("Derived", base);
  derived->AddProperty(Property("Title", T(kStringType), 4, 1));
  // The indices continue from the base class: Name has 0, so this class's own properties start at
  // 1.
  derived->AddProperty(Property("Count", T(kSInt32Type), 8, 2));
  PropertySymbol* computed = Property("Label", T(kStringType), 12, 3);
  computed->mCustomAccessors = true;
  derived->AddProperty(computed);
  PropertySymbol* shared = Property("Cache", T(kObjectType), 0, 4);
  shared->mShared = true;
  derived->AddProperty(shared);
  SemCode* code = NewCode();
  // Of five properties only Title is released. Name belongs to the base class, Count is not
  // counted, Label has custom accessors and Cache is shared, so it is not part of an instance.
  FinalizeClassProperties(derived, code);
  EXPECT_EQ("Store String field+4, - -> String t0; Zero -, - -> String field+4; Unlock String t0, - -> -",
            Joined(code));
  SemCode* statics = NewCode();
  FinalizeStaticProperty(shared, statics);
  // Adds nothing: the expected text below holds only the release of Cache.
  FinalizeStaticProperty(computed, statics);
  EXPECT_EQ("Store Object g1, - -> Object t0; Zero -, - -> Object g1; Unlock Object t0, - -> -",
            Joined(statics));
}

TEST_F(StorageTest, ReleasesInTheMainProgramUseAStaticSlot) {
  // Without a method table there is no frame for the slot, so it appears as g0, a global like the
  // variable it serves.
  PopSymTable();  // back to the global table
  SemCode* code = NewCode();
  Declare("s", T(kStringType));
  FinalizeSymbols(context->mSymbols, code);
  EXPECT_EQ("Store String g1, - -> String g0; Zero -, - -> String g1; Unlock String g0, - -> -",
            Joined(code));
  // Puts a method table back in place of the one popped above, so the table stack is as deep as
  // before.
  PushSymTable(new MethodSymbolTable(string("Again")));
}

}  // namespace
