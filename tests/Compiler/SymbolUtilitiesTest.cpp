// Front-end symbol utilities: scope push and pop, the name-clash table of
// VerifyUniqueName through a recording delegate, method-level variable
// look-up and expression flattening.
#include "Compiler/Frontend/SymbolUtilities.h"

#include <gtest/gtest.h>

#include <vector>

#include "CompileTestSupport.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "support/AssertCapture.h"

namespace {

// Checks the helpers that keep two stacks in step, context->blocks for declarations and the symbol
// tables headed by context->mSymbols, and that resolve names through them. SetUp builds a tree of
// declarations under decls, some of which share a name on purpose. Open then enters blocks and
// pushes tables so that a test stands in a module, class or method. Names go in as Ident nodes
// with a fixed position, and clashes come back as codes in delegate.errors. A test that wants a
// second clean state replaces context and must give the new one its delegate and outermost block
// again.
class SymbolUtilitiesTest : public CompileContextTest {
 protected:
  void SetUp() override {
    CompileContextTest::SetUp();
    module = new ModuleSymbol("Main");
    decls->AddModule(module);
    // The module's declarations the names below clash with.
    moduleMethod = new MethodSymbol("Draw");
    module->AddMethod(moduleMethod);
    // Both is a method and a constant at once, so the code reported shows which kind is tested
    // first: 56 for the method, where the constant would give 61.
    MethodSymbol* both = new MethodSymbol("Both");
    module->AddMethod(both);
    ConstantSymbol* bothConst = new ConstantSymbol("Both");
    module->AddConstant(bothConst);
    cls = new ClassSymbol("Shape");
    module->AddType(cls);
    module->AddModule(new ModuleSymbol("Inner"));
    module->AddConstant(new ConstantSymbol("Limit"));
    MethodSymbol* area = new MethodSymbol("Area");
    cls->AddMethod(area);
    // Shape has an event and a method named Changed. The event must win, which shows as 58 instead
    // of the 57 of a class method.
    MethodSymbol* changed = new MethodSymbol("Changed");
    changed->SetDispatchMethod(MethodSymbol::Event);
    cls->AddEvent(changed);
    MethodSymbol* changedToo = new MethodSymbol("Changed");
    cls->AddMethod(changedToo);
    cls->AddConstant(new ConstantSymbol("Sides"));
    method = new MethodSymbol("Run");
    module->AddMethod(method);
  }

  // Opens the module scope; with inClass the class body; with inMethod a method body.
  void Open(bool inClass, bool inMethod) {
    // At each level the block is entered and then its table pushed, outermost first, so that the
    // innermost block and the current table describe the same scope when Open returns.
    context->blocks.Enter(module);
    PushSymTable(new StaticSymbolTable("Main"));
    if (inClass) {
      context->blocks.Enter(cls);
      PushSymTable(new ObjectSymbolTable("Shape"));
    }
    if (inMethod) {
      context->blocks.Enter(method);
      PushSymTable(new MethodSymbolTable("Run"));
    }
  }
  static SemBase* Ident(char const* name, SimpleDataType type = kSInt32Type) {
    SemIdentifier* ident = SemIdentifier::New(name, SourceLocation(7, 4, 7, 9));
    ident->SetType(IRDataType(type));
    return ident;
  }

  ModuleSymbol* module = nullptr;
  ClassSymbol* cls = nullptr;
  MethodSymbol* method = nullptr;
  MethodSymbol* moduleMethod = nullptr;
};

// One row of the clash table: the scope to stand in, what is declared there and the code expected.
// With neither flag set the row runs at module level.
struct ClashCase {
  char const* name;
  bool inClass, inMethod;
  char const* predeclared;  // a variable declared first in the same scope, or null
  char const* declared;
  int expected;  // 0: no error
};

TEST_F(SymbolUtilitiesTest, NameClashTable) {
  // The codes tell the kinds apart: 22 variable, 56 module method, 57 class method, 58 event, 59
  // type, 60 module, 61 constant. X against x and draw against Draw show that case does not count.
  // The rows with 0 fix how far the test reaches: Draw is a module method, yet a variable inside
  // Run may take its name.
  ClashCase cases[] = {
      {"twice in a method", false, true, "x", "x", 22},
      {"twice in the module", false, false, "x", "X", 22},
      {"method method name inside a method", false, true, nullptr, "Draw", 0},
      {"type name inside a method", false, true, nullptr, "Shape", 0},
      {"module method at module level", false, false, nullptr, "draw", 56},
      {"method and constant: methods first", false, false, nullptr, "Both", 56},
      {"type at module level", false, false, nullptr, "Shape", 59},
      {"nested module", false, false, nullptr, "Inner", 60},
      {"module constant", false, false, nullptr, "Limit", 61},
      {"class method", true, false, nullptr, "Area", 57},
      {"event beats a method of that name", true, false, nullptr, "Changed", 58},
      {"module names are not tested in a class body", true, false, nullptr, "Limit", 0},
      {"a fresh name", false, false, nullptr, "fresh", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from empty symbol tables, so a variable of an earlier row cannot clash in a
    // later one. The declaration tree is not part of context and serves every row.
    delete context;
    context = new SrcContext();
    context->mDelegate = &delegate;
    context->blocks.Enter(decls);
    delegate.errors.clear();
    Open(c.inClass, c.inMethod);
    if (c.predeclared) AddDeclaredName(Ident(c.predeclared));
    SemBase* ident = Ident(c.declared);
    // The node passed in is also the result, clash or not, so a caller can go on with it.
    EXPECT_EQ(ident, AddDeclaredName(ident));
    if (c.expected == 0) {
      EXPECT_TRUE(delegate.errors.empty());
    } else {
      // ASSERT because errors[0] is read below. A wrong count ends the whole test, later rows
      // included.
      ASSERT_EQ(1u, delegate.errors.size());
      EXPECT_EQ(c.expected, delegate.errors[0].code);
      EXPECT_EQ(7u, delegate.errors[0].startLine);
      EXPECT_EQ(4, delegate.errors[0].startColumn);
      EXPECT_TRUE(delegate.errors[0].parameters.empty());
    }
    // Declared even after a clash.
    VariableSymbol* v = nullptr;
    EXPECT_TRUE(context->mSymbols->LookupVariable(c.declared, nullptr, &v));
  }
}

// The compile's class body: the class's object table with its initialiser's
// method table inside, current for the whole body.
TEST_F(SymbolUtilitiesTest, AClassBodyAsTheCompileOpensItChecksTheClassNames) {
  context->blocks.Enter(module);
  PushSymTable(new StaticSymbolTable("Main"));
  context->blocks.Enter(cls);
  PushSymTable(new ObjectSymbolTable("Shape"));
  // The current table is now a method's while the innermost block is still the class. Names must
  // be checked against the class all the same.
  PushSymTable(new MethodSymbolTable("__Init"));
  VerifyUniqueName(Ident("Area"));
  VerifyUniqueName(Ident("Changed"));
  VerifyUniqueName(Ident("Sides"));
  // A method's parameters, declared before its block opens, are no class names.
  PushSymTable(new MethodSymbolTable("Area"));
  VerifyUniqueName(Ident("Area"));
  VerifyUniqueName(Ident("Sides"));
  // Area gives 57, Changed 58 and Sides 61. The last two calls add nothing, though the innermost
  // block is the class in all five: the second method table alone makes the difference.
  EXPECT_EQ((std::vector<int>{57, 58, 61}), delegate.Codes());
}

TEST_F(SymbolUtilitiesTest, LocalConstantClashesInsideAMethod) {
  Open(false, true);
  // Goes straight into the current table, which is Run's, so the clash is with a local constant.
  // The code is the one a module constant gets.
  context->mSymbols->AddConstant(new ConstantSymbol("k"));
  VerifyUniqueName(Ident("k"));
  EXPECT_EQ((std::vector<int>{61}), delegate.Codes());
}

TEST_F(SymbolUtilitiesTest, BlockScopesAndTheMethodShareOneNameSpace) {
  Open(false, true);
  AddDeclaredName(Ident("x"));
  PushSymTable(new BlockSymbolTable());
  AddDeclaredName(Ident("x"));  // the method already has x
  AddDeclaredName(Ident("y"));
  PushSymTable(new BlockSymbolTable());
  AddDeclaredName(Ident("y"));  // an enclosing block has y
  // Two pops leave both blocks and make Run's table current again, so the y of the outer block is
  // out of reach.
  PopSymTable();
  PopSymTable();
  AddDeclaredName(Ident("y"));  // the block has ended: no clash
  EXPECT_EQ((std::vector<int>{22, 22}), delegate.Codes());

  // A method variable does not clash with a module variable of that name.
  delegate.errors.clear();
  // A fresh context drops the names used above. Open stops at module level this time, because
  // count has to be declared there before the method's table is pushed.
  delete context;
  context = new SrcContext();
  context->mDelegate = &delegate;
  context->blocks.Enter(decls);
  Open(false, false);
  AddDeclaredName(Ident("count"));
  context->blocks.Enter(method);
  PushSymTable(new MethodSymbolTable("Run"));
  AddDeclaredName(Ident("count"));
  EXPECT_TRUE(delegate.errors.empty());
}

// The search reaches from a block's table out to the method's. A module variable gives null, the
// same answer as an unknown name.
TEST_F(SymbolUtilitiesTest, FindLocalSymbolOnlyInMethodScopes) {
  Open(false, false);
  AddSymbol(Ident("moduleVar"));
  context->blocks.Enter(method);
  PushSymTable(new MethodSymbolTable("Run"));
  AddSymbol(Ident("local", kDoubleType));
  PushSymTable(new BlockSymbolTable());
  AddSymbol(Ident("inBlock"));
  EXPECT_EQ(nullptr, FindLocalSymbol(Ident("moduleVar")));
  EXPECT_EQ(nullptr, FindLocalSymbol(Ident("unknown")));
  // This node carries the default integer type, so the double found below must come from the
  // declaration. The different case must not matter either.
  SemBase* local = FindLocalSymbol(Ident("LOCAL"));
  ASSERT_NE(nullptr, local);
  EXPECT_TRUE(local->IsValue());
  EXPECT_EQ(kDoubleType, local->GetType().GetMainType());
  EXPECT_EQ(7u, local->Location().mStartLine);
  SemBase* inBlock = FindLocalSymbol(Ident("inBlock"));
  ASSERT_NE(nullptr, inBlock);
  EXPECT_EQ(kStackDataStorage, inBlock->GetAddr()->GetStorageClass());

  // Each call withdraws one permission from the variable its name resolves to: local may no longer
  // be initialised but may still be finalised.
  ProhibitSymbolInitialization(Ident("local"));
  ProhibitSymbolFinalization(Ident("inBlock"));
  VariableSymbol* v = nullptr;
  context->mSymbols->LookupVariable("local", nullptr, &v);
  EXPECT_FALSE(v->InitializationAllowed());
  EXPECT_TRUE(v->FinalizationAllowed());
  context->mSymbols->LookupVariable("inBlock", nullptr, &v);
  EXPECT_FALSE(v->FinalizationAllowed());
}

TEST_F(SymbolUtilitiesTest, PushAndPopRecordTablesWithTheirLines) {
  LocalSymbolTable* before = context->mSymbols;
  // The line position is global. Push takes the start line from it and pop the end line, so it is
  // set before each call and put back to 0 afterwards.
  gSourceLinePosition.mCurrentLine = 12;
  MethodSymbolTable* table = new MethodSymbolTable("Run");
  int index = PushSymTable(table);
  gSourceLinePosition.mCurrentLine = 20;
  PopSymTable();
  gSourceLinePosition.mCurrentLine = 0;
  EXPECT_EQ(before, context->mSymbols);
  EXPECT_EQ(1, index);
  // A popped table stays in mLocalTables under the index its push returned, which is why its lines
  // can still be read here.
  EXPECT_EQ(table, context->mLocalTables->GetTable(1));
  EXPECT_EQ(12u, table->StartLine());
  EXPECT_EQ(20u, table->EndLine());
  // One pop too many keeps the outermost table current.
  PopSymTable();
  EXPECT_EQ(before, context->mSymbols);
}

TEST_F(SymbolUtilitiesTest, FlattenExpression) {
  Open(false, true);
  SemCode* body = SemCode::New(IRDataType(), nullptr);
  SemValue* plain = SemValue::New(gTacOne, nullptr);
  EXPECT_EQ(plain, FlattenExpression(plain, body));
  SemCode* expr = SemCode::New(IRDataType(kSInt32Type), nullptr);
  // One Noop gives expr some code, so the move can be seen: body receives it, expr ends empty, and
  // the value returned keeps expr's address.
  expr->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, expr->GetAddr());
  SemBase* flat = FlattenExpression(expr, body);
  EXPECT_TRUE(flat->IsValue());
  EXPECT_EQ(expr->GetAddr(), flat->GetAddr());
  EXPECT_FALSE(body->Code()->IsEmpty());
  EXPECT_TRUE(expr->Code()->IsEmpty());

  // The flattened node hands its temporaries over: a left-deep chain such
  // as a + b + c + ... keeps each one once, not once per level above it.
  std::vector<SemCode*> chain;
  SemBase* inner = nullptr;
  for (int level = 0; level < 200; ++level) {
    SemCode* outer = SemCode::New(IRDataType(kSInt32Type), nullptr);
    if (inner) FlattenExpression(inner, outer);
    outer->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, outer->GetAddr());
    chain.push_back(outer);
    inner = outer;
  }
  // Each node brings one temporary. Handed over, they leave 199 nodes with none and the last with
  // 200, so the sum is 200. If every level kept its own as well, the sum would be 1 + 2 + ... +
  // 200 = 20,100.
  size_t held = 0;
  for (SemCode* node : chain) held += node->Temporaries()->size();
  EXPECT_EQ(held, 200u);
  EXPECT_EQ(chain.back()->Temporaries()->size(), 200u);

  AssertCapture capture;
  // A node of the empty type has no result to hand back, so flattening it must assert. As a target
  // for code, like body above, such a node is fine.
  SemCode* noResult = SemCode::New(IRDataType(), nullptr);
  EXPECT_THROW(FlattenExpression(noResult, body), AssertionFired);
  EXPECT_THROW(FlattenExpression(nullptr, body), AssertionFired);
  EXPECT_THROW(ProhibitSymbolFinalization(Ident("missing")), AssertionFired);
  EXPECT_THROW(PushSymTable(nullptr), AssertionFired);
}

}  // namespace
