// Semantic nodes: location covers, joining, printing, code splicing,
// temporaries, cloning and the one-sweep cleanup.
#include "Compiler/SemBase.h"

#include <gtest/gtest.h>

#include <string>

#include <cstdlib>
#include <cstring>

#include "CompileTestSupport.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "support/AssertCapture.h"

namespace {

struct CoverCase {
  SourceLocation a, b, expected;
};

TEST(SourceLocationTest, CoverTakesEarlierStartAndLaterEnd) {
  CoverCase cases[] = {
      {SourceLocation(3), SourceLocation(5), SourceLocation(3, -1, 5, -1)},
      {SourceLocation(5, 2, 5, 9), SourceLocation(5, -1, 5, 4), SourceLocation(5, -1, 5, 9)},
      {SourceLocation(2, 7, 8, 1), SourceLocation(4, 0, 6, 3), SourceLocation(2, 7, 8, 1)},
      {SourceLocation(4, 0, 4, 3), SourceLocation(4, 6, 9, 2), SourceLocation(4, 0, 9, 2)},
  };
  for (auto const& c : cases) {
    // The cover must not depend on operand order, so each pair is added both ways.
    for (SourceLocation r : {c.a + c.b, c.b + c.a}) {
      EXPECT_EQ(c.expected.mStartLine, r.mStartLine);
      EXPECT_EQ(c.expected.mStartColumn, r.mStartColumn);
      EXPECT_EQ(c.expected.mEndLine, r.mEndLine);
      EXPECT_EQ(c.expected.mEndColumn, r.mEndColumn);
    }
  }
}

class SemNodeTest : public CompileContextTest {};

TEST_F(SemNodeTest, ListsJoinAndPrint) {
  SemBase* x = SemIdentifier::New("x");
  SemBase* y = SemIdentifier::New("y");
  SemBase* z = SemIdentifier::New("z");
  // Null on either side returns the other operand itself, not a list of one, so a caller can begin
  // with null and keep joining.
  EXPECT_EQ(x, ConcatList(x, nullptr));
  EXPECT_EQ(y, ConcatList(nullptr, y));
  SemBase* list = ConcatList(x, y);
  ASSERT_TRUE(list->IsList());
  EXPECT_EQ(list, ConcatList(list, z));  // a list grows in place
  EXPECT_STREQ("[x,y,z]", list->toString().CString());

  // A list on the right contributes its members, not itself.
  SemBase* a = SemIdentifier::New("a");
  // If the right-hand list were added as a single member, this would print "[a,[b,c]]".
  SemBase* joined = ConcatList(a, ConcatList(SemIdentifier::New("b"), SemIdentifier::New("c")));
  EXPECT_STREQ("[a,b,c]", joined->toString().CString());
  EXPECT_STREQ("<null>", SemBase::New()->toString().CString());
  EXPECT_STREQ("<code>", SemCode::New(IRDataType(), nullptr)->toString().CString());

  // SetType reaches every member; Clone copies the chain.
  list->SetType(IRDataType(kStringType));
  // z joined through the in-place append, so finding the type here shows that appended members are
  // reached too.
  EXPECT_EQ(kStringType, z->GetType().GetMainType());
  SemBase* copy = list->Clone();
  EXPECT_NE(list, copy);
  EXPECT_STREQ("[x,y,z]", copy->toString().CString());
  EXPECT_EQ(kNoType, copy->GetContents()->GetType().GetMainType());  // clones drop the type
}

TEST_F(SemNodeTest, CodeNodesSpliceLinesAndTemporaries) {
  // A code node given a real type makes a temporary for its result, and GetAddr names that
  // temporary.
  SemCode* first = SemCode::New(IRDataType(kSInt32Type), nullptr);
  SemCode* second = SemCode::New(IRDataType(kDoubleType), nullptr);
  first->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, first->GetAddr());
  second->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, second->GetAddr());
  second->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, nilTacAddr);

  // The lines are moved, not copied: one from first and two from second make three, and second is
  // left empty.
  EXPECT_EQ(first, ConcatSemBase(first, second));  // code absorbs what follows
  EXPECT_TRUE(second->Code()->IsEmpty());
  int lines = 0;
  for (TacLine* l = first->Code()->mFirst; l; l = l->next) ++lines;
  EXPECT_EQ(3, lines);
  // One temporary came from each node. The result type stays that of first, Int32, although the
  // Double code now follows it.
  ASSERT_EQ(2u, first->Temporaries()->size());
  EXPECT_FALSE((*first->Temporaries())[0]->UserVisible());
  EXPECT_EQ(kSInt32Type, first->GetType().GetMainType());

  // Without a type there is no result temporary, so the address is the shared nil operand.
  SemCode* empty = SemCode::New(IRDataType(), nullptr);
  EXPECT_EQ(nilTacAddr, empty->GetAddr());
  EXPECT_EQ(kNoType, empty->GetType().GetMainType());
  EXPECT_EQ(empty, ConcatCode(empty, nullptr));

  // A clone shares the result node and copies the lines.
  SemBase* clone = first->Clone();
  // The copied lines refer to the same operands as the originals, so the clone writes to the same
  // storage; the line objects differ, so one chain can be changed without the other.
  EXPECT_EQ(first->GetAddr(), clone->GetAddr());
  EXPECT_EQ(2u, clone->Temporaries()->size());
  EXPECT_NE(first->Code()->mFirst, clone->Code()->mFirst);
  EXPECT_EQ(first->Code()->mFirst->result, clone->Code()->mFirst->result);
}

TEST_F(SemNodeTest, TemporariesAreNumberedHiddenVariablesOfTheCurrentTable) {
  // Made without a type, so no result temporary takes index 0 and the two NewTemp calls fill
  // entries 0 and 1.
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  SemBase* t1 = code->NewTemp(IRDataType(kSInt32Type), nullptr);
  SemBase* t2 = code->NewTemp(IRDataType(kSInt32Type), nullptr);
  VariableSymbol* v1 = (*code->Temporaries())[0];
  VariableSymbol* v2 = (*code->Temporaries())[1];
  EXPECT_EQ(8, v1->Name().Length());
  // The eight characters of the name read as a hexadecimal number, and consecutive temporaries
  // differ by one.
  unsigned long n1 = strtoul(v1->Name().CString(), nullptr, 16);
  unsigned long n2 = strtoul(v2->Name().CString(), nullptr, 16);
  EXPECT_EQ(n1 + 1, n2);
  EXPECT_EQ(v1->GetAddr(), t1->GetAddr());
  EXPECT_NE(t1->GetAddr(), t2->GetAddr());
  LocalSymbolTable* table = nullptr;
  VariableSymbol* found = nullptr;
  // A temporary is entered in the current symbol table under its name, so an ordinary lookup finds
  // it; UserVisible is what sets it apart from a declared variable.
  EXPECT_TRUE(context->mSymbols->LookupVariable(v1->Name(), &table, &found));
  EXPECT_EQ(v1, found);
  EXPECT_FALSE(found->UserVisible());
}

TEST_F(SemNodeTest, StorageOperandsPrintWithoutAddresses) {
  SemCode* code = SemCode::New(IRDataType(kSInt32Type), nullptr);
  SemBase* value = code->mResult;
  // The text is "Symbol" followed by a serial number, so the digits start after six characters.
  // The bound of 100 below would fail if a memory address were printed instead.
  string text = value->toString();
  EXPECT_STREQ("Symbol", left(text, 6).CString());
  // Small serial numbers, stable for one operand.
  EXPECT_LT(atol(mid(text, 6).CString()), 100);
  // The serial belongs to the operand, not the node: a second node around the same address prints
  // the same text, and a new temporary prints another.
  EXPECT_STREQ(text.CString(), SemValue::New(value->GetAddr(), nullptr)->toString().CString());
  EXPECT_STRNE(text.CString(), code->NewTemp(IRDataType(kSInt32Type), nullptr)->toString().CString());
  SemValue* constant = SemValue::New(context->GetLiteral(42, kSInt32Type), nullptr);
  EXPECT_STREQ("42", constant->toString().CString());
  EXPECT_TRUE(constant->IsConstant());
}

TEST_F(SemNodeTest, UnsupportedOperationsAreBrokenInvariants) {
  // Each call asks a node for something its kind does not support: appending to a plain node,
  // adding lines to an identifier, retyping a value, a list without a first member, and code
  // followed by a non-code node.
  AssertCapture capture;
  SemBase* plain = SemBase::New();
  SemBase* ident = SemIdentifier::New("x");
  SemValue* value = SemValue::New(gTacOne, nullptr);
  EXPECT_THROW(plain->Append(ident), AssertionFired);
  EXPECT_THROW(ident->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, nilTacAddr), AssertionFired);
  EXPECT_THROW(value->SetType(IRDataType(kStringType)), AssertionFired);
  EXPECT_THROW(SemList::New(nullptr), AssertionFired);
  EXPECT_THROW(ConcatSemBase(SemCode::New(IRDataType(), nullptr), ident), AssertionFired);
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  // Appending moves lines out of the argument into the receiver, so a node must not be its own
  // argument.
  EXPECT_THROW(code->Append(code), AssertionFired);
}

TEST(SemCleanupTest, TemporaryOutsideACompileIsABrokenInvariant) {
  AssertCapture capture;
  // Making the node is allowed without a context because no type means no temporary; NewTemp needs
  // the context's symbol table and asserts.
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  EXPECT_THROW(code->NewTemp(IRDataType(kSInt32Type), nullptr), AssertionFired);
  // No context is going to sweep this node, so it is removed by hand before the next test.
  SemBase::PostCompileCleanup();
}

TEST(SemCleanupTest, CleanupEmptiesTheListAndNodesOutsideACompileDoNotAccumulate) {
  // Nodes left by earlier tests would upset the counts, so the test starts from an empty list.
  SemBase::PostCompileCleanup();
  EXPECT_EQ(nullptr, SemBase::mCompleteListHead);
  for (int round = 0; round < 20; ++round) {
    // Nodes made outside any compile, as the declaration pre-pass does.
    for (int i = 0; i < 50; ++i) ConcatList(SemIdentifier::New("a"), SemIdentifier::New("b"));
    // The 50 joins above leave 150 nodes, two identifiers and a list each. The zero count after
    // the delete covers those as well as the node made inside the context.
    SrcContext* context = new SrcContext();
    SemIdentifier::New("inside");
    delete context;
    EXPECT_EQ(nullptr, SemBase::mCompleteListHead);
    EXPECT_EQ(0u, SemBase::LiveNodeCount());
  }
}

// A generation's end deletes exactly the nodes made after it; the older ones
// keep their contents, and the memory serves the nodes made next.
TEST(SemCleanupTest, NodesOfAGenerationEndTogether) {
  SrcContext* context = new SrcContext();  // sweeps what came before; makes the shared operands
  SemBase* older = SemIdentifier::New("older");
  // Taken after older was made, so the count includes it and must be restored exactly when the
  // generation ends.
  unsigned long const before = SemBase::LiveNodeCount();
  SemBase::Generation generation = SemBase::CurrentGeneration();
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  code->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, nilTacAddr);
  for (int i = 0; i < 5000; ++i) SemIdentifier::New("newer");  // more than one chunk
  // 5001 is the code node plus the 5000 identifiers; the added line is not counted as a node.
  EXPECT_EQ(before + 5001, SemBase::LiveNodeCount());
  SemBase::EndNodesSince(generation);
  EXPECT_EQ(before, SemBase::LiveNodeCount());
  // The list runs newest first, so with the later nodes gone its head is older again.
  EXPECT_EQ(older, SemBase::mCompleteListHead);
  EXPECT_EQ(std::string("older"), std::string(older->toString().CString()));
  // This node may be placed in the memory just given back, so older is read once more to show that
  // it was not overwritten.
  SemBase* next = SemIdentifier::New("next");
  EXPECT_EQ(std::string("next"), std::string(next->toString().CString()));
  EXPECT_EQ(std::string("older"), std::string(older->toString().CString()));
  // After a cleanup in between, the old generation names nothing: nothing happens.
  SemBase::PostCompileCleanup();
  // A node made after the cleanup must survive the stale generation, so the count stays at 1.
  SemIdentifier::New("after");
  SemBase::EndNodesSince(generation);
  EXPECT_EQ(1u, SemBase::LiveNodeCount());
  delete context;
  EXPECT_EQ(0u, SemBase::LiveNodeCount());
}

}  // namespace
