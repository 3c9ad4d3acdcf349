// The block stack: declaration look-ups, Exit and Continue targets (one table
// of cases), and closing blocks out of order.
#include "Compiler/Frontend/BlockContext.h"

#include <gtest/gtest.h>

#include "CompileTestSupport.h"
#include "Compiler/SemBase.h"
#include "support/AssertCapture.h"

namespace {

using B = BlockContext;

// Each test starts with only the global table open, at index 0. Main and Run are declared but not
// entered, so the test itself decides which blocks are on the stack.
class BlockStackTest : public CompileContextTest {
 protected:
  // The base set-up has to come first: it creates the context and the global table that the module
  // is added to.
  void SetUp() override {
    CompileContextTest::SetUp();
    module = new ModuleSymbol("Main");
    decls->AddModule(module);
    method = new MethodSymbol("Run");
    module->AddMethod(method);
  }
  // Index of the open block whose label the target is, or -1.
  int ExitOwner(TacAddr const* target) const {
    // Compares label pointers from the outermost block inward, so the result is an absolute stack
    // index with 0 for the global table.
    for (unsigned long i = 0; i < context->blocks.Count(); ++i)
      if (context->blocks.Block(i).mExitAddr == target) return static_cast<int>(i);
    return -1;
  }
  // Looks only at the continue labels; an exit label returned for a Continue is not accepted as a
  // match through this search.
  int ContinueOwner(TacAddr const* target) const {
    for (unsigned long i = 0; i < context->blocks.Count(); ++i)
      if (context->blocks.Block(i).mContinueAddr == target) return static_cast<int>(i);
    return -1;
  }
  ModuleSymbol* module = nullptr;
  MethodSymbol* method = nullptr;
};

TEST_F(BlockStackTest, DeclarationBlocksAndTheirLabels) {
  BlockContextList& blocks = context->blocks;
  ClassSymbol* cls = new ClassSymbol("Shape");
  module->AddType(cls);
  MethodSymbol* area = new MethodSymbol("Area");
  // The return type makes this method's block a kFunction below; Run is given none and opens as a
  // kSub.
  area->SetReturnType(IRDataType(kDoubleType));
  cls->AddMethod(area);

  // With no module entered, the global table itself answers as the current module.
  EXPECT_EQ(decls, blocks.CurrentModule());  // only the global table open
  EXPECT_EQ(decls, blocks.Root());
  EXPECT_NE(nilTacAddr, blocks.Block(0).GetExitAddr());  // top-level Return target
  blocks.Enter(module);
  EXPECT_EQ(nilTacAddr, blocks.Block(1).GetExitAddr());  // a plain module has none
  blocks.Enter(cls);
  // The stack is now global table, module, class and method, at indices 0 to 3.
  blocks.Enter(area);
  EXPECT_EQ(B::kFunction, blocks.Block(3).GetContext());
  EXPECT_EQ(module, blocks.CurrentModule());
  EXPECT_EQ(cls, blocks.CurrentClass());
  EXPECT_EQ(area, blocks.CurrentMethod());
  EXPECT_EQ(decls, blocks.Root());
  EXPECT_TRUE(blocks.Contains(cls));
  blocks.Leave(area);
  // Run takes index 3, which Area has just given up; Shape is still open beneath it.
  blocks.Enter(method);
  EXPECT_EQ(B::kSub, blocks.Block(3).GetContext());
  EXPECT_EQ(nullptr, blocks.CurrentProperty());
  EXPECT_TRUE(delegate.errors.empty());
}

// One row gives the blocks to open, the jump to look up and its outcome. The owner is relative to
// the row's own blocks, because the global table, module and method always lie beneath them.
struct JumpCase {
  char const* name;
  std::vector<B::Type> open;  // inside method Run; For loops get counters i, j, k in order
  bool isExit;
  B::Type type;
  // Null when the statement names no counter. Names match without regard to case: "J" finds the
  // loop over j.
  char const* counter;
  int owner;  // index into open; -1 method; -2 error 104
  // The texts expected with error 104, in order. Rows that succeed leave this empty, since they
  // must record no error at all.
  std::vector<std::string> parameters;
};

TEST_F(BlockStackTest, ExitAndContinueTargets) {
  // kNone is a bare Exit or Continue, which looks past If and Select Case for a loop. Without a
  // loop the two differ: a bare Exit leaves the method, a bare Continue is an error.
  JumpCase cases[] = {
      {"bare Exit in If in While", {B::kWhile, B::kIf}, true, B::kNone, nullptr, 0, {}},
      {"bare Exit in If in method", {B::kIf}, true, B::kNone, nullptr, -1, {}},
      {"bare Continue in Select in Do", {B::kDo, B::kSelectCase}, false, B::kNone, nullptr, 0, {}},
      {"Exit For j leaves outer", {B::kFor, B::kFor}, true, B::kFor, "J", 1, {}},
      {"Exit For i names the outer loop", {B::kFor, B::kFor}, true, B::kFor, "i", 0, {}},
      {"Exit For k none open", {B::kFor, B::kFor}, true, B::kFor, "k", -2, {"For k", "exit"}},
      {"Exit Do with only While", {B::kWhile}, true, B::kDo, nullptr, -2, {"Do", "exit"}},
      {"Exit Sub from loop", {B::kWhile}, true, B::kSub, nullptr, -1, {}},
      {"Exit Function in Sub", {}, true, B::kFunction, nullptr, -2, {"Function", "exit"}},
      {"Exit If", {B::kIf, B::kDo}, true, B::kIf, nullptr, 0, {}},
      {"bare Continue no loop", {B::kIf}, false, B::kNone, nullptr, -2, {"loop", "continue"}},
      {"Continue For with counter", {B::kFor, B::kWhile}, false, B::kFor, "i", 0, {}},
      {"Continue While in For", {B::kFor}, false, B::kWhile, nullptr, -2, {"While", "continue"}},
      {"Continue For none", {}, false, B::kFor, nullptr, -2, {"For", "continue"}},
      {"Continue Select", {B::kSelectCase}, false, B::kSelectCase, nullptr, -2, {"loop", "continue"}},
  };
  // Handed out in nesting order, so with two For blocks i is the outer loop and j the inner one.
  char const* counters[] = {"i", "j", "k"};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one delegate; without this, an error from an earlier row would break the
    // counts checked below.
    delegate.errors.clear();
    BlockContextList& blocks = context->blocks;
    blocks.Enter(module);
    blocks.Enter(method);
    // This is 3 here: the global table, the module and the method are open before the row adds its
    // own blocks.
    unsigned long base = blocks.Count();
    int forCount = 0;
    for (B::Type t : c.open) {
      // Select Case needs its expression and For gets its counter; the other kinds are opened with
      // null, and an If given an expression asserts.
      SemBase* var = nullptr;
      if (t == B::kSelectCase) var = SemIdentifier::New("x");
      if (t == B::kFor) var = SemIdentifier::New(counters[forCount++]);
      blocks.Enter(t, var);
    }
    SemBase* counter = c.counter ? SemIdentifier::New(c.counter) : nullptr;
    TacAddr const* target =
        c.isExit ? blocks.FindExitAddr(c.type, counter) : blocks.FindContinueAddr(c.type, counter);
    if (c.owner == -2) {
      EXPECT_EQ(nilTacAddr, target);
      // Has to stop the test on failure, because the next lines read the first error.
      ASSERT_EQ(1u, delegate.errors.size());
      EXPECT_EQ(104, delegate.errors[0].code);
      EXPECT_EQ(c.parameters, delegate.errors[0].parameters);
    } else {
      EXPECT_TRUE(delegate.errors.empty());
      // With base 3, owner -1 becomes index 2, the method, and owner 1 becomes index 4, the second
      // block the row opened.
      int expected = c.owner == -1 ? static_cast<int>(base) - 1 : static_cast<int>(base) + c.owner;
      EXPECT_EQ(expected, c.isExit ? ExitOwner(target) : ContinueOwner(target));
    }
    // Closes from the innermost block outward, asking each for its own kind, so every Leave
    // matches and the next row starts on the same stack.
    for (size_t n = c.open.size(); n > 0; --n)
      blocks.Leave(blocks.Block(blocks.Count() - 1).GetContext());
    blocks.Leave(method);
    blocks.Leave(module);
  }
}

TEST_F(BlockStackTest, ClosingAFlowBlockOfAnotherKind) {
  BlockContextList& blocks = context->blocks;
  blocks.Enter(module);
  blocks.Enter(method);
  blocks.Enter(B::kIf, nullptr);
  blocks.Enter(B::kFor, SemIdentifier::New("i"));
  blocks.Leave(B::kIf);  // End If while the For is innermost: error 1, the For goes
  EXPECT_EQ((std::vector<int>{1}), delegate.Codes());
  EXPECT_EQ(B::kIf, blocks.Block(blocks.Count() - 1).GetContext());
  blocks.Leave(B::kIf);
  EXPECT_EQ(method, blocks.Block(blocks.Count() - 1).Symbol());

  // A stray End If with no If open leaves the method, module and global blocks.
  unsigned long count = blocks.Count();
  blocks.Leave(B::kIf);
  blocks.Leave(B::kWhile);
  // One error comes from the crossed End If and one from each stray terminator; the matching End
  // If between them added none.
  EXPECT_EQ((std::vector<int>{1, 1, 1}), delegate.Codes());
  EXPECT_EQ(count, blocks.Count());
  EXPECT_EQ(method, blocks.CurrentMethod());
  EXPECT_EQ(module, blocks.CurrentModule());
  EXPECT_EQ(decls, blocks.Root());
}

TEST_F(BlockStackTest, StrayTerminatorOnAnEmptyStackIsACompileError) {
  BlockContextList& blocks = context->blocks;
  // Removes even the global table entered by the set-up, the only block open at this point.
  blocks.Leave(decls);
  ASSERT_EQ(0u, blocks.Count());
  blocks.Leave(B::kDo);
  EXPECT_EQ((std::vector<int>{1}), delegate.Codes());
  EXPECT_EQ(nullptr, blocks.Root());
  EXPECT_EQ(nullptr, blocks.CurrentModule());
  EXPECT_EQ(nilTacAddr, blocks.FindExitAddr(B::kNone, nullptr));
  EXPECT_EQ(nilTacAddr, blocks.FindContinueAddr(B::kNone, nullptr));
  // No Select Case open: an error and a plain node instead of a fault.
  SemBase* expr = blocks.TopSelectExpr();
  // Checked before the node is used: the caller gets a real node with a nil address, not a null
  // pointer.
  ASSERT_NE(nullptr, expr);
  EXPECT_EQ(nilTacAddr, expr->GetAddr());
  blocks.ClearTopSelectExpr();
  // In call order: the stray Leave, the two failed target look-ups, then TopSelectExpr. Clearing
  // with no Select Case open adds nothing.
  EXPECT_EQ((std::vector<int>{1, 104, 104, 1}), delegate.Codes());
}

TEST_F(BlockStackTest, LeavingADeclarationBlockCutsBackToIt) {
  BlockContextList& blocks = context->blocks;
  blocks.Enter(module);
  blocks.Enter(method);
  blocks.Enter(B::kIf, nullptr);
  blocks.Leave(method);  // End Sub with the If still open
  EXPECT_EQ((std::vector<int>{1}), delegate.Codes());
  // The count falls from 4 to 2: the method is found beneath the If, and both go.
  EXPECT_EQ(2u, blocks.Count());
  EXPECT_EQ(module, blocks.Block(1).Symbol());
  MethodSymbol* other = new MethodSymbol("Other");
  module->AddMethod(other);
  blocks.Leave(other);  // not open: error, nothing removed
  EXPECT_EQ(2u, blocks.Count());
  blocks.Leave(module);
  EXPECT_EQ(1u, blocks.Count());
  // The second error is for the method that was not open; closing the module in its turn reports
  // nothing.
  EXPECT_EQ((std::vector<int>{1, 1}), delegate.Codes());
}

TEST_F(BlockStackTest, SelectExpressionOfTheInnermostSelectCase) {
  BlockContextList& blocks = context->blocks;
  SemBase* outer = SemIdentifier::New("a");
  SemBase* inner = SemIdentifier::New("b");
  blocks.Enter(B::kSelectCase, outer);
  // An If on top must not hide the expression of the Select Case around it.
  blocks.Enter(B::kIf, nullptr);
  EXPECT_EQ(outer, blocks.TopSelectExpr());
  blocks.Enter(B::kSelectCase, inner);
  EXPECT_EQ(inner, blocks.TopSelectExpr());
  blocks.ClearTopSelectExpr();
  // Clearing drops the expression but keeps the block: the Select Case is still innermost and now
  // answers null.
  EXPECT_EQ(nullptr, blocks.Block(blocks.Count() - 1).SelectExpr());
  EXPECT_TRUE(delegate.errors.empty());
}

// Mistakes in the compiled source are reported as errors, as above; these calls can only come from
// wrong compiler code, so they assert.
TEST_F(BlockStackTest, TranslatorMisuseIsABrokenInvariant) {
  AssertCapture capture;
  BlockContextList& blocks = context->blocks;
  // Declaration kinds are entered through their symbol, never by kind alone; leaving a class by
  // kind fails below for the same reason.
  EXPECT_THROW(blocks.Enter(B::kSub, nullptr), AssertionFired);
  EXPECT_THROW(blocks.Enter(B::kSelectCase, nullptr), AssertionFired);
  EXPECT_THROW(blocks.Enter(B::kIf, SemIdentifier::New("x")), AssertionFired);
  EXPECT_THROW(blocks.Leave(B::kClass), AssertionFired);
  EXPECT_THROW(blocks.Enter(static_cast<Symbol*>(nullptr)), AssertionFired);
  ConstantSymbol constant("Pi");
  EXPECT_THROW(blocks.Enter(&constant), AssertionFired);
  // Block 0 is the global table, and only a Select Case block has an expression to give.
  EXPECT_THROW(blocks.Block(0).SelectExpr(), AssertionFired);
}

}  // namespace
