// The pre-pass over broken and hostile text: every prefix of a script, token
// and line mutations, deep nesting; and a host reading many texts must not grow.
#include <string>
#include <vector>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Miner/DeclarationParserTestSupport.h"
#include "Compiler/SemBase.h"
#include "support/ScriptMutation.h"

namespace {

// Drives the declaration parser with good, truncated, edited and hostile text, and checks that no
// assertion fires and that errors carry code 1. This sample is the seed: it must parse cleanly as
// it stands, and then its prefixes and its line and piece edits go through Survive, so a construct
// added here is covered by those tests too. The later tests cover nesting depth and who owns the
// nodes and literals: a call outside a compile leaves none behind, while one inside a compile
// leaves them to the context.
char const kSample[] =
    "#pragma BackgroundTasks False\n"
    "Const K = -3\n"
    "Dim a, b(3, 4) As Integer, s As String = \"x\"\n"
    "Sub Main(Optional n As Integer = 5, ByRef v() As Double)\n"
    "  Dim t As Integer\n  If n > 1 Then\n    Print \"hi\"\n  End If\nEnd Sub\n"
    "Class Shape\n  Inherits Base\n  Implements IDraw\n  Private mX As Double\n"
    "  Event Changed(x As Integer)\n  Shared Function Make() As Shape\n    Return New Shape\n"
    "  End Function\n  Sub Open() Handles Event\n  End Sub\n"
    "  Property Area As Double\n    Get\n      Return 1.5\n    End Get\n"
    "    Set\n      mX = value\n    End Set\n  End Property\n"
    "  Declare Sub Beep Lib \"snd\" Selector \"#beep\" (a As Ptr, b As Ptr)\nEnd Class\n"
    "Interface IDraw\n  Sub Draw(g As Object)\nEnd Interface\n"
    "Module Geo\n  Private Const Pi = 3.14\n  Structure P\n    x(3) As Integer\n"
    "    name As String * 8\n  End Structure\n  Enum Shade As Int64\n    Red = -1\n    Green\n"
    "  End Enum\n  Delegate Sub Cb(x As Integer)\n  Soft Declare Function f Lib \"m\" () As Integer\n"
    "  Module Inner\n    Dim z As Color\n  End Module\nEnd Module\n";

// Parses text; an assertion surfaces as an exception and fails the test.
void Survive(std::string const& text) {
  AssertCapture capture;
  RecordingDelegate delegate;
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(text, &delegate);
  // Symbols recorded from odd but accepted text must also be printable, so the text is built and
  // thrown away. After a reported error the unit is null and there is nothing to print.
  if (unit) unit->MakePrototype();
  // Whether a mutant is still valid is not known here, so neither the number of errors nor their
  // lines are checked.
  for (auto const& e : delegate.errors) EXPECT_EQ(1, e.code);
}

// Guards the seed: if it stopped parsing cleanly, the mutants below would start from broken text
// and might never reach the later constructs.
TEST(DeclarationParserRobustness, SampleParsesCleanly) {
  RecordingDelegate delegate;
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(kSample, &delegate);
  EXPECT_TRUE(unit);
  EXPECT_TRUE(delegate.errors.empty());
}

TEST(DeclarationParserRobustness, EveryPrefixOfTheSample) {
  std::string sample(kSample);
  // The bound is inclusive, so the run goes from the empty text to the whole sample and cuts
  // inside words, strings and blocks, for example after "Const K = -".
  for (size_t n = 0; n <= sample.size(); ++n) Survive(sample.substr(0, n));
}

TEST(DeclarationParserRobustness, LineAndTokenMutations) {
  // Each line and each piece deleted, doubled and swapped with the next.
  std::vector<std::string> mutants;
  // Line edits mostly unbalance blocks, such as a lost or doubled "End Sub"; piece edits break the
  // inside of a single declaration.
  AddPartEdits(ScriptLines(kSample), &mutants);
  AddPartEdits(ScriptPieces(kSample), &mutants);
  for (std::string const& text : mutants) Survive(text);
}

TEST(DeclarationParserRobustness, HostileFragments) {
  // Unfinished lists, names and blocks, an unclosed string, continuations with nothing after them,
  // and 99999999999, which does not fit in 32 bits. Some may be accepted; they only have to be
  // survived.
  char const* const fragments[] = {
      "Dim (3) As Integer\n", "Dim ((((\n", "Dim a(\n Sub F()\nEnd Sub\n",
      "Sub F(ByRef ParamArray x() As Integer)\nEnd Sub\n", "Sub F(x As Integer = -)\nEnd Sub\n",
      "Sub F(a() As Integer = \n", "Function F() As .\nEnd Function\n",
      "Function F() As A..B.\nEnd Function\n", "Class C\n Dim\n Dim 5\n Implements\nEnd Class\n",
      "Module M\n Dim\n Dim 5\n Enum\n Structure\n Delegate\n Declare\n Property\nEnd Module\n",
      "Module M\n Enum E As Object\n A\n End Enum\n Enum F As Class\n B = 1\n End Enum\nEnd Module\n",
      "Module M\n Structure S\n a(99999999999) As Integer\n s As String * 99999999999\n"
      " End Structure\nEnd Module\n",
      "Module M\n Declare Sub X Lib K Selector \"#\" (\n Declare Function\nEnd Module\n",
      "Class C\n Property P\n Get\n Set\n End Property\nEnd Class\n",
      "Sub F(__Selector = )\nEnd Sub\n", "Const = \n", "Const K = -\n", "Const K = Not\n",
      "\"unterminated\nSub F()\nEnd Sub\n", "Sub F() _\n", "_\n_\n",
  };
  for (char const* f : fragments) Survive(f);
}

TEST(DeclarationParserRobustness, DeepModuleNestingIsReportedNotRecursed) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "Module M" + std::to_string(i) + "\n";
  // The modules are balanced, so a missing "End Module" cannot be the cause of the error; the
  // depth is.
  for (int i = 0; i < 5000; ++i) text += "End Module\n";
  RecordingDelegate delegate;
  EXPECT_EQ("<null>", UnitText(text, &delegate));
  EXPECT_FALSE(delegate.errors.empty());

  // Depth 200 must still parse, so the limit may lie anywhere from 200 up to 4999.
  std::string ok;
  for (int i = 0; i < 200; ++i) ok += "Module M" + std::to_string(i) + "\n";
  for (int i = 0; i < 200; ++i) ok += "End Module\n";
  EXPECT_TRUE(ParseUnit(ok));
}

TEST(DeclarationParserRobustness, CallsFreeTheirNodesAndLiterals) {
  ParseUnit(kSample);  // first use may make process-wide state
  // Taken after the warm-up call, so state made once per process is not counted as growth.
  unsigned long literals = CurrentTLP()->mOwnedAddrs.size();
  for (int i = 0; i < 50; ++i) {
    ParseUnit(kSample);
    EXPECT_EQ(0ul, SemBase::LiveNodeCount());
    std::unique_ptr<MethodSymbol> m(ExtractMethodDeclaration(
        string("Function InStr(start As Integer=0, haystack As String, n As String) As Integer"),
        nullptr));
    std::unique_ptr<PropertySymbol> p(ExtractPropertyDeclaration(string("Dim s As String")));
    // Checked while m and p are still alive: the symbols must not keep parser nodes.
    EXPECT_EQ(0ul, SemBase::LiveNodeCount());
    // Compared for equality on each round, so even one literal left behind by a call shows at
    // once.
    EXPECT_EQ(literals, CurrentTLP()->mOwnedAddrs.size());
  }
  // The symbols keep their values after the literals are gone.
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit("Const S = \"kept\"\n");
  ConstantSymbol* s = Find<ConstantSymbol>(unit->mMembers, "S", Symbol::kConstant);
  EXPECT_EQ(string("kept"), s->GetValue().uString);
}

// During a compile the nodes and literals belong to the compile's context.
class DeclarationParserInCompile : public CompileContextTest {};

TEST_F(DeclarationParserInCompile, LeavesTheCompilesNodesAlone) {
  // A node made before the parse, standing for what the compile already holds.
  SemBase* before = SemBase::New();
  unsigned long literals = context->mOwnedAddrs.size();
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit("Const K = 12345\nConst S = \"abc\"\n");
  ASSERT_TRUE(unit);
  // More than one live node means the parse added its own to the earlier one and freed neither.
  EXPECT_GT(SemBase::LiveNodeCount(), 1ul);
  EXPECT_GT(context->mOwnedAddrs.size(), literals);
  // The earlier node must still hold its zero value; had the parse recycled it, a value such as
  // 12345 could show up here.
  EXPECT_EQ(kIRZeroValue.uSInt32, before->GetValue().uSInt32);
}

}  // namespace
