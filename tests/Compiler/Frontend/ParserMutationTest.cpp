// Broken scripts: every token and line of a small corpus deleted, doubled or
// swapped with its neighbour. No parse may reach an assertion, and every
// parse must leave the scopes, blocks and pragma stack where they started.
#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "support/AssertCapture.h"
#include "support/ScriptMutation.h"
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"

namespace {

// One script per array entry; the commas separate them, since adjacent literals join into one
// text. Each script is mutated alone, so no edit mixes lines of two scripts.
char const* const kCorpus[] = {
    "Sub S(a As Integer, ByRef b() As String)\n"
    "  Dim x As Integer = a + 1\n"
    "  For i = 1 To 10 Step 2\n"
    "    If x > i Then\n"
    "      x = x - 1\n"
    "    ElseIf x = i Then\n"
    "      Exit For\n"
    "    Else\n"
    "      Continue\n"
    "    End If\n"
    "  Next i\n"
    "End Sub\n",
    "Function F(x As Integer) As Integer\n"
    "  Select Case x\n"
    "  Case 1 To 3, 5\n"
    "    Return 1\n"
    "  Case Is > 9\n"
    "    Return 2\n"
    "  Case Else\n"
    "    Return 0\n"
    "  End Select\n"
    "End Function\n",
    "Class C\n"
    "  Inherits B\n"
    "  Implements I\n"
    "  Shared Dim count As Integer = 0\n"
    "  Private Property P As Integer\n"
    "    Get\n"
    "      Return 1\n"
    "    End Get\n"
    "  End Property\n"
    "  Event Changed(v As Integer)\n"
    "  Public Sub M()\n"
    "    RaiseEvent Changed(1)\n"
    "  End Sub\n"
    "End Class\n",
    "Interface I\n"
    "  Inherits J\n"
    "  Sub M(x As Integer)\n"
    "  Function N() As String\n"
    "End Interface\n",
    "Module M\n"
    "  Structure S\n"
    "    a(4) As Integer\n"
    "    b As String * 20\n"
    "  End Structure\n"
    "  Enum E As Integer\n"
    "    A = 1\n"
    "    B\n"
    "  End Enum\n"
    "  Public Delegate Sub D(x As Integer)\n"
    "  Declare Function G Lib \"lib\" (x As Integer) As Integer\n"
    "  Module N\n"
    "  End Module\n"
    "End Module\n",
    "Sub T()\n"
    "  Try\n"
    "    Raise New RuntimeException\n"
    "  Catch e As RuntimeException\n"
    "    x = e\n"
    "  Catch\n"
    "  Finally\n"
    "    y = 1\n"
    "  End Try\n"
    "  While a\n"
    "    Do Until b\n"
    "      Redim arr(3)\n"
    "    Loop\n"
    "  Wend\n"
    "  For Each v As Integer In arr\n"
    "    Call o.m(v)\n"
    "  Next\n"
    "done:\n"
    "  GoTo done\n"
    "End Sub\n",
    "#pragma BackgroundTasks False\n"
    "#if TargetX86 Then\n"
    "Dim a() As Integer, b As New Foo(1)\n"
    "#else\n"
    "Static s As String = \"x\"\n"
    "#endif\n"
    "Const K = -5\n"
    "r = Array(1, 2) + Class Of o.p\n"
    "If a Then Exit Else Return\n",
};

// Overrides nothing, so the parser runs with a delegate attached that has only the base class
// behaviour.
class MutationDelegate : public CompilerDelegate {};

TEST(ParserMutation, BrokenScriptsNeverAssertAndStayBalanced) {
  std::vector<std::string> mutants;
  for (char const* script : kCorpus) {
    // Both calls append to the same list: first the edits of single pieces, then those of whole
    // lines.
    AddPartEdits(ScriptPieces(script), &mutants);
    AddPartEdits(ScriptLines(script), &mutants);
  }
  // Keeps the test from passing on an empty or tiny list if the mutation helpers produce too
  // little.
  ASSERT_GT(mutants.size(), 1000u);
  MutationDelegate delegate;
  unsigned long failed = 0;
  // Gives up after about five failures, to keep the log readable. The count is tested between
  // mutants only, so both delegate runs of a mutant are always finished.
  for (size_t i = 0; i < mutants.size() && failed < 5; ++i) {
    for (int withDelegate = 0; withDelegate < 2; ++withDelegate) {
      standin::Reset();
      // Created before InitLexer so that this context's literal pool is the current one when the
      // lexer starts. Nothing in the loop body returns early, so the delete below is reached on
      // every run.
      SrcContext* context = new SrcContext();
      context->mDelegate = withDelegate ? &delegate : nullptr;
      std::string text = mutants[i] + "\n";
      InitLexer(text.c_str());
      // Stays -1 when an assertion throws out of yyparse, which itself returns 0, 1 or 2.
      int result = -1;
      try {
        // Lives only inside the try block, so the capture has ended by the time the handler
        // reports the failure.
        AssertCapture capture;
        result = yyparse();
      } catch (AssertionFired const& fired) {
        ADD_FAILURE() << fired.what() << "\n" << text;
        ++failed;
      }
      // A parse cut off by an assertion leaves its scopes and blocks open, so the balance is
      // judged only for parses that returned.
      if (result >= 0) {
        EXPECT_TRUE(result == 0 || result == 1 || result == 2) << text;
        bool balanced = context->mSymbols == context->mLocalTables->GetGlobalTable() &&
                        context->blocks.Count() == 0 && context->mOptionStack.size() == 0;
        if (!balanced) ++failed;
        EXPECT_TRUE(balanced) << text;
      }
      delete context;
    }
  }
  standin::Reset();
}

}  // namespace
