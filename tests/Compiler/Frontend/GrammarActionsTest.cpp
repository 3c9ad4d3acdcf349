// The rule actions: which translators each construct calls, with which
// values and in which order, the errors the actions report themselves, and
// the guards that keep script text from reaching a translator's assertion.
#include <string>
#include <vector>

#include "support/AssertCapture.h"
#include "ParserTestSupport.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

using GrammarActionsTest = ParserTest;

struct ActionCase {
  char const* source;
  std::vector<std::string> calls;  // in this order, others may stand between
  // Compared whole and in order, so an empty list demands that the parse report nothing. An
  // "Error(n)" entry in the trace is not counted here.
  std::vector<int> errors;
};

// Finds the expected calls, each a whole entry or its beginning, in this
// order in the trace; returns the first one missing.
std::string MissingCall(std::vector<std::string> const& trace, std::vector<std::string> const& calls) {
  // Moves only forward through the trace, so a call expected twice needs two entries. Taking the
  // earliest match is enough, as it leaves the most entries for the calls that follow.
  size_t at = 0;
  for (std::string const& call : calls) {
    while (at < trace.size() && trace[at].compare(0, call.size(), call) != 0) ++at;
    // The trace ran out before this call was found; it may still have been made, but before an
    // earlier expected one.
    if (at == trace.size()) return call;
    ++at;
  }
  // Empty means that nothing is missing, which is also the answer for an empty list of calls.
  return std::string();
}


class ActionTable : public GrammarActionsTest {
 protected:
  // All cases of a table run in the fixture's one context. Only the trace, the delegate's record
  // and the error flag are renewed, so whatever else a case leaves in the context meets the next
  // one.
  void Check(std::vector<ActionCase> const& cases) {
    for (ActionCase const& c : cases) {
      standin::Reset();
      mDelegate = RecordingDelegate();
      // The context outlives the case, so an error in one script must not leave the next one
      // marked as failed.
      mContext->mErrorFlag = false;
      // Parse returns 0 for scripts with errors too: the parser recovers and goes on to the end.
      EXPECT_EQ(Parse(c.source), 0) << c.source;
      EXPECT_EQ(MissingCall(Calls(), c.calls), "") << c.source;
      EXPECT_EQ(mDelegate.mErrors, c.errors) << c.source;
    }
  }
};

// Parameters are compiled before CompileFunction, which receives their results: two come as a
// bracketed list, a single one stands bare, as in F. AddSelfParameter comes before the first
// parameter, and the body's calls, such as CompileReturn(x), come after CompileFunction. A
// parameter named Me goes through CompileMeParam without an error, while Object is reserved: it
// costs a 62 and is compiled under the placeholder name.
TEST_F(ActionTable, MethodsAndParameters) {
  Check({
      {"Sub Foo(a As Integer, ByRef b() As String = 3)\nEnd Sub",
       {"AddSelfParameter(null)", "CompileParameter(null, a, Integer, null)",
        "CompileParameter(BYREF, b, String, 3)",
        "CompileFunction(Foo, null, [Parameter(null, a, Integer, null), Parameter(BYREF, b, "
        "String, 3)], null, null, null)",
        "CompileEndFunction(Foo, 1, [Parameter(null, a, Integer, null), Parameter(BYREF, b, "
        "String, 3)], null, null)"},
       {}},
      // Alias before the scope; Shared reaches AddSelfParameter; Handles Event is true.
      {"Shared Function F Alias \"x\" (Optional ParamArray c As Integer) As Integer(,) Handles "
       "Event\nEnd Function",
       {"CompileExternAlias(Alias, \"x\")", "AddSelfParameter(SHARED)",
        "CompileParameter([OPTIONAL, PARAMARRAY], c, Integer, null)",
        "CompileFunction(F, [Alias, \"x\"], Parameter([OPTIONAL, PARAMARRAY], c, Integer, null), "
        "Integer, True, SHARED)"},
       {}},
      {"Sub Property()\nEnd Sub", {"CompileFunction(Property, null, null, null, null, null)"}, {}},
      {"Sub S(Me As Integer, Object As Integer)\nEnd Sub",
       {"CompileMeParam()", "CompileParameter(null, MeParam(), Integer, null)", "CompileParameter(null, % bogus, Integer, null)"},
       {62}},
      {"Sub S(x As Integer, y As Integer) Handles Click\n  Return x\nEnd Sub",
       {"CompileFunction(S, null, [Parameter(null, x, Integer, null), Parameter(null, y, Integer, "
        "null)], null, Click, null)",
        "CompileReturn(x)"},
       {}},
  });
}

// The opening translator runs first, then the members, and the closing one receives the opening
// result with the members' results: EndModule of M gets its structure, enum and delegate. The
// nested module N is closed by its own call and does not appear in M's list. Where nothing is
// collected, as in the empty property block P, null is passed. Entries cut short, such as
// "CompileEndClass(C", rely on matching by beginning.
TEST_F(ActionTable, ClassesInterfacesModules) {
  Check({
      {"Class C\n  Inherits B\n  Implements I\n  Public Sub M()\n  End Sub\nEnd Class",
       {"CompileClass(C)", "CompileInheritance(B, null)", "CompileImplements(I)", "AddSelfParameter(null)",
        "CompileEndClass(C, Class(C), [Implements(I), EndFunction(M, "},
       {63, 63}},  // B and I are declared nowhere in this parse
      {"Class C\n  Shared Dim p(3) As Integer = 5\n  Private Property Q As Integer\n    Get\n"
       "      Return 1\n    End Get\n  End Property\n  Event E(x As Integer) As Integer\nEnd Class",
       { "CompileProperty(p, 3, Integer, 5, SHARED)", "CompilePropertyBlock(Q)", "CompilePropertyAccessor(Get)",
        "CompileReturn(1)",
        "CompileEndPropertyAccessor(Get, Get, PropertyAccessor(Get), Return(1))",
        "CompileEndPropertyBlock(Q, EndPropertyAccessor(Get, Get, PropertyAccessor(Get), "
        "Return(1)))",
        "CompileParameter(null, x, Integer, null)",
        "CompileEvent(E, Parameter(null, x, Integer, null), Integer, null)"},
       {}},
      {"Class C\n  Property P As Integer\n  End Property\nEnd Class",
       {"CompileEndPropertyBlock(P, null)"}, {}},
      // Global on a class member is error 122, and the parse goes on.
      {"Class C\n  Global Const K = -1\n  Protected Sub M()\n  End Sub\nEnd Class",
       { "CompileNegation(1)", "CompileEndClass(C"},
       {122}},
      // An interface's Inherits line was taken by the pre-pass; signatures
      // compile their parameters in a scope of their own.
      {"Interface I\n  Inherits J\n  Sub M(x As Integer)\n  Function N() As String\nEnd Interface",
       {"CompileParameter(null, x, Integer, null)", "CompileInterface(I, null)"},
       {63}},  // J
      {"Module M\n  Structure S\n    a(4) As Integer\n    b As String * 20\n  End Structure\n"
       "  Enum E As Integer\n    A = 1\n    B\n  End Enum\n  Public Delegate Sub D(x As Integer)\n"
       "  Module N\n  End Module\nEnd Module",
       {"CompileModule(M)", "CompileStructure(S)",
        "CompileStructureField(a, 4, Integer, null)", "CompileStructureField(b, null, String, 20)",
        "CompileEndStructure(S, Structure(S), [StructureField(a, 4, Integer, null), "
        "StructureField(b, null, String, 20)])",
        "CompileEnum(E, Integer)", "CompileEnumValue(A, 1)", "CompileEnumValue(B, null)",
        "CompileEndEnum(E)", "CompileDelegate(D)", "CompileModule(N)",
        "CompileEndModule(Module(N), null)",
        "CompileEndModule(Module(M), [EndStructure(S, Structure(S), [StructureField(a, 4, "
        "Integer, null), StructureField(b, null, String, 20)]), EndEnum(E), Delegate(D)])"},
       {}},
  });
}

// A declared variable goes through CompileLookup and then AssignToSymbol. In "b, c(2) As String"
// the literal is compiled once and its value assigned to both names. Array bounds left empty are
// allocated as [-1]. An error does not stop the translators: CompileNew is still called for the
// unknown Foo, and F without its return type is passed on with null in that place.
TEST_F(ActionTable, DeclarationsAndDeclare) {
  Check({
      {"Dim a() As Integer, b, c(2) As String = \"s\"\nStatic d As New Foo(1)\nConst Q = Nil",
       {"CompileLookup(a, null, null, 2, 11, false)", "AllocateNewArray([-1])",
        "AssignToSymbol(AllocateNewArray([-1]))", "CompileStringLiteral(\"s\")",
        "CompileLookup(b, null, null, 2, 11, false)", "AssignToSymbol(\"s\")",
        "CompileLookup(c, null, null, 2, 11, false)",
        "AssignToSymbol(\"s\")", "CompileNew(Foo, 1, true)",
        "CompileLookup(d, null, null, 2, 11, false)", "AssignToSymbol(New(Foo, 1, true))"},
       {63}},  // Foo
      {"Dim Object As Integer\nx = 1",
       {"CompileLookup(% bogus, null, null, 2, 11, false)",
        "CompileLookup(x, null, 1, 1, 11, false)"},
       {62}},
      // A Declare Function without As: error 65, still declared.
      {"Soft Declare Function F Lib \"lib\" Alias \"f\" (x As Integer) Inline68k(\"abc\")\n"
       "Declare Sub G Lib libname",
       {"CompileExternDeclaration(F, \"lib\", [Alias, \"f\"], Parameter(null, x, Integer, null), "
        "null)",
        "CompileExternLib(libname)",
        "CompileExternDeclaration(G, ExternLib(libname), null, null, null)"},
       {65}},
  });
}

// The call that closes a loop gets the opening one's result again, here ForLoop(i, 1), with the
// end value 9, the step 2 and false for To; DownTo passes true. A wrong terminator still closes
// the loop and reports one error, 97 for For, 98 for While and 100 for Do, so the closing call
// appears in each of these cases. Exit and Continue pass the same number for the same loop, such
// as 11 for Do, and 0 when no loop is named.
TEST_F(ActionTable, LoopsAndMisplacedTerminators) {
  Check({
      {"For i = 1 To 9 Step 2\nNext i",
       {"CompileForLoop(i, 1)",
        "CompileNext(i, ForLoop(i, 1), false, 9, 2, <code>, i)",},
       {}},
      // The typed header declares the variable before the loop opens.
      {"Sub S()\n  For i As Integer = 1 DownTo 0 Step -1\n  End\nEnd Sub",
       {"CompileNegation(1)", "CompileForLoop(i, 1)",
        "CompileNext(i, ForLoop(i, 1), true, 0, Negation(1), <code>, null)"},
       {97}},
      {"For Each v As Integer In arr\nNext v\nFor Each w In arr\nEnd Sub",
       { "CompileForEachLoop(v, arr)",
        "CompileNextEachLoop(v, arr, ForEachLoop(v, arr), <code>, v)",
        "CompileForEachLoop(w, arr)",
        "CompileNextEachLoop(w, arr, ForEachLoop(w, arr), <code>, null)"},
       {97}},
      {"Do Until a\nLoop Until b\nDo\nEnd Function",
       {"CompileDoLoop(a)", "CompileLoopUntil(a, DoLoop(a), <code>, b)",
        "CompileDoLoop(null)", "CompileLoopUntil(null, DoLoop(null), <code>, null)"},
       {100}},
      {"While c\n  x = 1\nEnd If",
       {"CompileWhileLoop(c)", "CompileWend(c, WhileLoop(c), <code>)"},
       {98}},
      {"Sub S()\n  Exit\n  Exit Do\n  Exit While\n  Exit For i\n  Exit Function\n  Exit Sub\n"
       "  Continue\n  Continue Do\n  Continue While\n  Continue For\nEnd Sub",
       {"CompileExit(0, null)", "CompileExit(11, null)", "CompileExit(12, null)",
        "CompileExit(10, i)", "CompileExit(9, null)", "CompileExit(8, null)",
        "CompileContinue(0, null)", "CompileContinue(11, null)", "CompileContinue(12, null)",
        "CompileContinue(10, null)"},
       {}},
  });
}

// CompileIf gets no condition; the condition is handed to CompileEndIf with the code of the
// branches, and null stands for a branch that is absent. A bare End closes a Select without an
// error but gives 86 for an If. The tests of a Case line are joined from the left, so the range 3
// To 7 is the first operand of Or and 9 the second. Error(90) is only an entry in the trace, which
// is why that case expects 96 alone.
TEST_F(ActionTable, IfSelectTry) {
  Check({
      {"If a Then\nElseIf b\nElse\nEnd",
       {"CompileIf()", "CompileElseIf(b, <code>)",
        "CompileEndIf(a, If(), <code>, ElseIf(b, <code>), "
        "<code>)"},
       {86}},
      {"If x\nEnd Select", {"CompileEndIf(x, If(), <code>, null, null)"}, {86, 95}},
      {"If a Then Exit Else Return", {"CompileInlineIf(a, Exit(0, null), Return(null))"}, {}},
      // a To b: the "<=" test first, the lower-bound test first into And;
      // tests of one line are joined by Or.
      {"Select Case x\nCase 3 To 7, 9\nCase Is <> 2\nCase Else\nEnd",
       {"CompileSelectCase(x)", "CompileBinop(selector(x), 15421, 7)",
        "CompileBinop(selector(x), 15933, 3)",
        "CompileAnd(Binop(selector(x), 15933, 3), Binop(selector(x), 15421, 7))",
        "CompileBinop(selector(x), 61, 9)",
        "CompileOr(And(Binop(selector(x), 15933, 3), Binop(selector(x), 15421, 7)), "
        "Binop(selector(x), 61, 9))",
        "CompileBinop(selector(x), 8509, 2)", "CompileCaseElse(<code>, <code>)",
        "CompileEndSelect(SelectCase(x)"},
       {}},
      // After Case Else the selector is gone: a later Case finds none.
      {"Select Case x\nElse\nCase 1\nEnd Try",
       {"CompileCaseElse(<code>, <code>)", "Error(90)", "PeekSelectExpr()",
        "CompileBinop(Peek" "SelectExpr(), 61, 1)"},
       {96}},
      {"Try\n  x = 1\nCatch e\nCatch f As IOException\nFinally\nEnd If",
       {"CompileTry()", "CompileExceptionBlock(<code>, e, null)",
        "CompileExceptionBlock(<code>, f, IOException)",
        "MakeDefaultExceptionHandler(<code>)",
        "CompileEndTry(Try(), <code>)"},
       {63, 63, 99}},  // RuntimeException and IOException are not declared here
  });
}

// An assigned value travels inside the lookup: o.p(2) = 3 gives one CompileScopeLookup with both 2
// and 3, and no separate store. Only the Call form sends its lookup on to FilterCallTargets; "f 1"
// does not. RaiseEvent ends with 1 as a statement and 0 within an expression. The string without a
// closing quote is reported as 68, yet its text still reaches CompileBinop.
TEST_F(ActionTable, SimpleStatementsAndExpressions) {
  Check({
      {"Call f(1)\nf 1\nCall o.m\nf", {"CompileLookup(f, 1, null, 2, 0, true)",
                                      "FilterCallTargets(Lookup(f, 1, null, 2, 0, true))",
                                      "CompileLookup(f, 1, null, 1, 11, false)",
                                      "CompileScopeLookup(o, m, null, null, 2)",
                                      "FilterCallTargets(ScopeLookup(o, m, null, null, 2))",
                                      "CompileLookup(f, null, null, 1, 11, false)"},
       {}},
      {"Redim a(3)\nRedim a.b(3)\nRaiseEvent Ev(1)\no.p(2) = 3\nGoTo done\ndone:",
       {"CompileLookup(a, null, null, 0, 11, false)", "CompileRedim(a, 3)",
        "CompileScopeLookup(a, b, null, null, 0)",
        "CompileRedim(ScopeLookup(a, b, null, null, 0), 3)", "CompileRaiseEvent(Ev, 1, 1)",
        "CompileScopeLookup(o, p, 2, 3, 1)", "CompileGoto(done)", "CompileLabel(done)"},
       {}},
      {"r = Array(1, 2) + \"abc",
       {"CompileArrayFactory([1, 2], 0)", "CompileBinop(ArrayFactory([1, 2], 0), 43, \"abc\")"},
       {68}},
      {"r = New T(1) Is Nil\nr = Class T\nr = Class Of o.p\nr = AddressOf m\nr = AddressOf o.m",
       {"CompileNew(T, 1, true)", "CompileIs(New(T, 1, true), Nil)", "CompileClassReference(T)",
        "CompileScopeLookup(o, p, null, null, 0)",
        "CompileLookupClassOfExpression(ScopeLookup(o, p, null, null, 0))",
        "CompileAddressOf(m)", "CompileAddressOf(o, m)"},
       {63, 63}},  // T
      {"r = Self.x + Me.y + Super.z\nr = RaiseEvent E(1) And True",
       {"CompileSelf()", "CompileScopeLookup(Self(), x, null, null, 0)", "CompileMe()",
        "CompileSuper()", "CompileRaiseEvent(E, 1, 0)", "CompileAnd(RaiseEvent(E, 1, 0), True)"},
       {}},
  });
}

// The directive handlers are the real ones: pragma lines call no translator
// (their effects are tested with the pragmas), and #if conditions that are
// not constants are reported and their lines compiled.
TEST_F(ActionTable, Directives) {
  Check({
      {"#pragma BoundsChecking True\n#pragma Debug False\n#pragma BindingPart a, \"b\", \"c\"\n"
       "#pragma BindingSpecification a, b, \"c\"\n#pragma NilObjectChecking On\n#pragma X",
       {},
       {87}},
      {"#if T Then\n#ElseIf U Then\n#else\n#endif\n#if V\n#endif",
       {"CompileLookup(T, null, null, 0, 11, false)", "CompileLookup(U, null, null, 0, 11, false)",
        "CompileLookup(V, null, null, 0, 11, false)"},
       {46, 45, 43, 46, 45}},
  });
}

// Forms that would reach a translator's assertion become compile errors.
TEST_F(GrammarActionsTest, PropertiesNamedMeOrReservedAreRefused) {
  AssertCapture capture;
  EXPECT_EQ(Parse("Class C\n  Dim Me As Integer\n  Each As Integer\n  x As Integer\nEnd Class"), 0);
  // Only x gets through. Me and Each are dropped with a 62 each instead of being compiled under a
  // placeholder, as a reserved parameter name is, and the class goes on to its next member.
  EXPECT_EQ(CallsOf("CompileProperty"),
            std::vector<std::string>{"CompileProperty(x, null, Integer, null, null)"});
  EXPECT_EQ(mDelegate.mErrors, (std::vector<int>{62, 62}));
}

TEST_F(GrammarActionsTest, RestrictedModeRefusesEveryDeclare) {
  // Set before the parse, whose four Declare lines stand at the top level, in a class, in a module
  // and in a method, one for each place the grammar is tried in.
  mContext->mRestrictedMode = true;
  EXPECT_EQ(Parse("Declare Sub A Lib \"l\"\n"
                  "Class C\n  Soft Declare Sub B Lib \"l\"\nEnd Class\n"
                  "Module M\n  Declare Function F Lib \"l\" As Integer\nEnd Module\n"
                  "Sub S()\n  Declare Sub D Lib \"l\"\nEnd Sub"),
            0);
  EXPECT_FALSE(Called("CompileExternDeclaration"));
  EXPECT_EQ(CallsOf("RefuseExternDeclaration").size(), 4u);
  // A refused Declare must still put the declaration mode back to 0, or the mode would carry over
  // to whatever is declared next.
  EXPECT_EQ(mContext->mSymbols->DeclarationMode(), 0u);
}

TEST_F(GrammarActionsTest, RefusedEnumAndMissingInterfaceLeaveNothingOpen) {
  standin::CurrentOptions().enumDeclared = false;
  standin::CurrentOptions().interfaceFound = false;
  EXPECT_EQ(Parse("Module M\n  Enum E\n    A\n  End Enum\nEnd Module\n"
                  "Interface I\n  Sub M()\nEnd Interface"),
            0);
  // An enum that was not opened must not be closed, although its values and End Enum are still
  // parsed.
  EXPECT_FALSE(Called("CompileEndEnum"));
  EXPECT_TRUE(Called("CompileInterface(I, null)"));
  EXPECT_TRUE(Called("Error(22)"));
  EXPECT_TRUE(Called("Error(11)"));
  EXPECT_EQ(mDelegate.mErrors, std::vector<int>{});
}

// The tables are counted after the parse, so those of closed scopes are still among them. Neither
// Dim adds a table: x goes into the one of the catch's block and the last e into the main body's.
TEST_F(GrammarActionsTest, ScopesOfACatchVariable) {
  // The variable's own scope is open while its block compiles and closed after.
  EXPECT_EQ(Parse("Try\nCatch e\n  Dim x As Integer\nEnd Try\nDim e As Integer"), 0);
  // root, Try block, catch, its block, and the main body's frame
  EXPECT_EQ(mContext->mLocalTables->GetTableCount(), 5u);
}

}  // namespace
