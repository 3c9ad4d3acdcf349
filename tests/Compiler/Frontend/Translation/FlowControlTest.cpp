// Conditionals, loops and jumps through the compile road: the TAC shape of
// every statement form, the errors they report, the yield at the end of
// every loop body and before every backward GoTo, and what a GoTo releases
// or refuses.
#include <gtest/gtest.h>

#include <string>

#include "OperandFixture.h"
#include "TranslationHarness.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

void Unrestricted(Compiler& c) { c.mRestrictedMode = false; }

// The statements as the body of a Sub with parameters n, k (Integer) and
// s (String) to work on.
std::string InSub(char const* body) {
  return std::string("Sub S(n As Integer, k As Integer, s As String)\n") + body + "End Sub\n";
}

struct Shape {
  char const* body;
  char const* pattern;
};

void ExpectShapes(Shape const* begin, Shape const* end, bool restricted = true) {
  for (Shape const* c = begin; c != end; ++c) {
    Translation t = Translate(InSub(c->body), restricted ? nullptr : Unrestricted);
    EXPECT_EQ(Errors(t), "") << c->body;
    EXPECT_EQ(MatchTac(Function(t, "S%"), c->pattern), "") << c->body;
  }
}

TEST(FlowControlShapes, Conditionals) {
  Shape const cases[] = {
      // Without ElseIf or Else the false branch goes straight to the exit.
      {"If n = 1 Then\n  k = 2\nEnd If\n", "EQ | IfEQI(Boolean_False) | Store(Int32_2) | Label"},
      {"If n = 1 Then\n  k = 2\nElseIf n = 3 Then\n  k = 4\nElse\n  k = 5\nEnd If\n",
       "EQ | IfEQI | Store(Int32_2) | Jump | Label | EQ(Int32_3) | IfEQI | Store(Int32_4) | Jump "
       "| Label | Store(Int32_5) | Label"},
      // The one-line form has the block form's shape.
      {"If n = 1 Then k = 2 Else k = 3\n",
       "EQ | IfEQI | Store(Int32_2) | Jump | Label | Store(Int32_3) | Label"},
      // A bare End closes the block.
      {"If n = 1 Then\n  k = 2\nEnd\n", "EQ | IfEQI | Store(Int32_2) | Label"},
      // Clauses are tried in order; each body leaves for the exit.
      {"Select Case n\nCase 1\n  k = 1\nCase 2\n  k = 2\nCase Else\n  k = 3\nEnd Select\n",
       "EQ(Int32_1) | IfEQI | Store(Int32_1) | Jump | Label | EQ(Int32_2) | IfEQI | Store(Int32_2) "
       "| Jump | Label | Store(Int32_3) | Jump | Label"},
      // (s >= 1 And s <= 5) Or s = 9.
      {"Select Case n\nCase 1 To 5, 9\n  k = 1\nEnd Select\n",
       "LE(Int32_1,) IfEQI LE(Int32_5_->) IfNEI EQ(Int32_9) IfEQI | Store(Int32_1) | Jump | Label | Label"},
      // A variable is read by every test; an expression is evaluated once.
      {"Select Case n\nCase 1\nCase 2\nEnd Select\n", "Intrinsic(Int32_122) !Store EQ !Store EQ"},
      {"Select Case n + 1\nCase 1\nCase 2\nEnd Select\n", "Add !Add EQ !Add EQ"},
      {"Select Case n\nCase Is > 2\nEnd\n", "LT(Int32_2,) | IfEQI | Jump | Label | Label"},
  };
  ExpectShapes(std::begin(cases), std::end(cases));
}

TEST(FlowControlShapes, CountingLoops) {
  Shape const cases[] = {
      // The limit is tested after the top label, the counter stepped before the jump back.
      {"For i As Integer = 1 To 3\n  k = i\nNext\n",
       "Store(Int32_1,) | Label | LT(Int32_3,) | IfNEI | Store | Label | Intrinsic(Int32_119) "
       "| Add(Int32_1_->) | Store | Jump | Label"},
      // DownTo negates the step, written or not: a negative step tests the other side.
      {"For i As Integer = 3 DownTo 1\nNext\n", "Label | LT(Int32_1_->) | IfNEI Add(Int32_-1_->)"},
      {"For i As Integer = 3 DownTo 1 Step 2\nNext\n", "Label | LT(Int32_1_->) | IfNEI Add(Int32_-2_->)"},
      {"For i As Integer = 3 DownTo 1 Step -1\nNext\n", "Label | LT(Int32_1,) | IfNEI Add(Int32_1_->)"},
      {"For i As Integer = 3 To 1 Step -1\nNext i\n", "Label | LT(Int32_1_->) | IfNEI Add(Int32_-1_->)"},
      {"For i As Double = 3 To 1 Step -0.5\nNext\n", "Label | LT(Double_1.0_->) | IfNEI"},
      // A step that is not constant picks the direction on every pass.
      {"For i As Integer = 1 To 10 Step k\nNext\n",
       "Label | LT(Int32_0_->) | IfNEI | LT(Int32_10,) | IfEQI | Jump | Label | LT(Int32_10_->) "
       "| IfNEI | Label | Label | Intrinsic(Int32_119) | Add | Store | Jump | Label"},
      {"For i As Integer = 10 DownTo 1 Step k\nNext\n", "Label | Neg | LT(Int32_0_->)"},
      // The limit is evaluated on every pass.
      {"For i As Integer = 1 To n + 1\nNext\n", "Label | Add(Int32_1_->) | LT"},
      // With Debug the hook comes before the loop and before its step.
      {"#pragma Debug True\nFor i As Integer = 1 To 3\nNext\n",
       "Intrinsic(Int32_120) | Store(Int32_1,) Intrinsic(Int32_119) | Intrinsic(Int32_120) | Add"},
      // A counter declared before the loop.
      {"Dim i As Integer\nFor i = 1 To 3\nNext\n", "Store(Int32_1,) | Label | LT(Int32_3,)"},
  };
  ExpectShapes(std::begin(cases), std::end(cases));
}

TEST(FlowControlShapes, ConditionLoops) {
  Shape const cases[] = {
      {"While n < 3\n  n = n + 1\nWend\n",
       "Label | LT(Int32_3_->) | IfEQI Add | Store | Label | Intrinsic(Int32_119) | Jump | Label"},
      // Until at the top leaves before a pass, at the bottom goes back after one.
      {"Do Until n = 0\n  n = n - 1\nLoop Until n = 7\n",
       "Label | EQ(Int32_0) | IfNEI Sub | Store | Label | Intrinsic(Int32_119) | EQ(Int32_7) "
       "| IfEQI | Label"},
      {"Do\n  n = n - 1\nLoop\n", "Label Sub | Store | Label | Intrinsic(Int32_119) | Jump | Label"},
  };
  ExpectShapes(std::begin(cases), std::end(cases));
}

TEST(FlowControlShapes, ExitContinueAndGoTo) {
  Shape const cases[] = {
      // Exit and Continue are plain jumps; Exit Sub reaches the method's finalisation.
      {"While n < 3\n  Continue While\n  Exit While\nWend\n", "IfEQI | Jump | Jump | Label | Intrinsic(Int32_119)"},
      {"Exit Sub\n", "Intrinsic(Int32_122) | Jump | Label | Store(Int32_0) | HandleException"},
      // A jump back yields first, as a loop's end does; a jump forward does not.
      {"again:\n  n = n + 1\n  GoTo again\n", "Label Add Store | Intrinsic(Int32_119) | Jump"},
      {"GoTo done\n  n = 1\ndone:\n", "Noop | Jump | Store(Int32_1) | Label"},
      // A jump out of a block releases what the block holds, back or forward.
      {"again:\nIf n = 1 Then\n  Dim t As String\n  t = s\n  GoTo again\nEnd If\n",
       "IfEQI Lock(String) Unlock(String) | Store(String) | Zero(String) | Unlock(String) "
       "| Intrinsic(Int32_119) | Jump"},
      {"If n = 1 Then\n  Dim t As String\n  t = s\n  GoTo done\nEnd If\ndone:\n",
       "Noop | Store(String) | Zero(String) | Unlock(String) | Jump"},
      // Within one block nothing is released.
      {"Dim t As String\nagain:\nt = s\nGoTo again\n", "Label Unlock(String) | Intrinsic(Int32_119) | Jump"},
      // A counted block variable is released and cleared at the block's entry:
      // a pass that left by a jump left its value behind.
      {"While n < 3\n  Dim t As String\n  t = s\n  Continue While\nWend\n",
       "IfEQI | Store(String) | Zero(String) | Unlock(String) | Lock"},
  };
  ExpectShapes(std::begin(cases), std::end(cases));
}

// The yield at the end of every loop body and before every backward GoTo
// follows the BackgroundTasks option, which restricted compiles keep on.
TEST(FlowControlShapes, YieldFollowsBackgroundTasksUnlessRestricted) {
  char const* const bodies[] = {
      "For i As Integer = 1 To 3\nNext\n",
      "While n < 3\nWend\n",
      "Do\nLoop Until n = 1\n",
      "Do\nLoop\n",
      "again:\nGoTo again\n",
  };
  for (char const* body : bodies) {
    for (char const* off : {"#pragma BackgroundTasks False\n", "#pragma backgroundtasks false\n"}) {
      std::string script = InSub((std::string(off) + body).c_str());
      Translation restricted = Translate(script);
      Translation unrestricted = Translate(script, Unrestricted);
      EXPECT_EQ(Errors(restricted), "") << body;
      EXPECT_EQ(Errors(unrestricted), "") << body;
      EXPECT_EQ(MatchTac(Function(restricted, "S%"), "Intrinsic(Int32_122) Intrinsic(Int32_119)"), "") << body;
      EXPECT_EQ(MatchTac(Function(unrestricted, "S%"), "Intrinsic(Int32_122) !Intrinsic(Int32_119)"), "") << body;
    }
  }
  Translation on = Translate(InSub("While n < 3\nWend\n"), Unrestricted);
  EXPECT_EQ(MatchTac(Function(on, "S%"), "IfEQI Label | Intrinsic(Int32_119) | Jump"), "");
}

struct ErrorCase {
  char const* script;
  char const* errors;
};

TEST(FlowControlErrors, ReportedAtTheirPlaces) {
  ErrorCase const cases[] = {
      {"Sub S(n As Integer)\n  If n = 1\n  End If\nEnd Sub\n", "2:86"},
      {"Sub S(n As Integer)\n  If n = 1 Then\n  End Select\nEnd Sub\n", "2:95"},
      {"Sub S(n As Integer)\n  Select Case n\n  End If\nEnd Sub\n", "2:96"},
      {"Sub S(n As Integer)\n  Select Case n\n  Case Else\n  Case 3\n  End Select\nEnd Sub\n", "4:90 4:2"},
      {"Sub S(n As Integer)\n  Select Case n\n  Case Else\n  Else\n  End Select\nEnd Sub\n", "4:90"},
      {"Sub S()\n  For i As Integer = 1 To 3\n  End\nEnd Sub\n", "2:97"},
      {"Sub S(n As Integer)\n  While n < 1\n  End If\nEnd Sub\n", "2:98"},
      {"Sub S()\n  Do\n  End Sub\nEnd Sub\n", "2:100"},
      {"Sub S()\n  For i As Integer = 1 To 3\n  Next j\nEnd Sub\n", "3:47[j|i]"},
      {"Sub S()\n  For i = 1 To 3\n  Next\nEnd Sub\n", "2:11 2:11 2:11 2:11"},
      {"Sub S()\n  Exit For\n  Continue\n  Exit Do\nEnd Sub\n", "2:104[For|exit] 3:104[loop|continue] 4:104[Do|exit]"},
      {"Sub S()\n  For i As Integer = 1 To 3\n    Exit For j\n  Next\nEnd Sub\n", "3:104[For j|exit]"},
      // A GoTo may not enter a block: it would skip the block's zeroing.
      {"Sub S(n As Integer)\n  GoTo inside\n  If n = 1 Then\ninside:\n  End If\nEnd Sub\n", "2:104[inside|goto]"},
      {"Sub S(n As Integer)\n  While n = 1\ninside:\n  Wend\n  GoTo inside\nEnd Sub\n", "5:104[inside|goto]"},
      {"Sub S(n As Integer)\n  If n = 1 Then\nthen1:\n  Else\n    GoTo then1\n  End If\nEnd Sub\n", "5:104[then1|goto]"},
      {"Sub S()\n  Try\n  Catch e As String\n  End Try\nEnd Sub\n", "3:35"},
      {"Sub S()\n  Try\n  End Select\nEnd Sub\n", "2:99"},
      // One label per name in a method; another method may use the name again.
      {"Sub S()\nhere:\nhere:\nEnd Sub\nSub T()\nhere:\n  GoTo here\nEnd Sub\n", "3:22[here]"},
  };
  for (ErrorCase const& c : cases) {
    Translation t = Translate(c.script);
    std::string const errors = std::string(c.errors).find('[') == std::string::npos ? Errors(t) : ErrorsWithTexts(t);
    EXPECT_EQ(errors, c.errors) << c.script;
  }
}

TEST(FlowControlShapes, HandlersReleaseWhatTheyCaught) {
  Shape const cases[] = {
      // The Try's entry releases what its clauses' variables may still hold;
      // a typed clause passes other exceptions on and never runs its body
      // for them; each clause releases its exception at its end.
      {"Try\n  k = 1\nCatch e As OutOfBoundsException\n  k = 2\nCatch e2\n  k = 3\nEnd Try\n",
       "Intrinsic(Int32_122) | Store(OutOfBoundsException) | Zero | Unlock | Store(RuntimeException) | Zero "
       "| Unlock | BeginTry | Store(Int32_1) | HandleException(OutOfBoundsException) Intrinsic(Int32_108) "
       "| Store(OutOfBoundsException) | Zero | Unlock | Jump | Label | Store(Int32_2) "
       "| Store(OutOfBoundsException) | Zero | Unlock | Label | HandleException(RuntimeException) "
       "| Store(Int32_3) | Store(RuntimeException) | Zero | Unlock | Label | EndTry"},
      // An exception raised in a clause's body reaches the next clause: no
      // region closes between them.
      {"Try\nCatch\n  k = 1\nCatch\n  k = 2\nEnd Try\n",
       "BeginTry | HandleException | Store(Int32_1) !BeginTry !EndTry HandleException | Store(Int32_2) | Label | EndTry"},
      // A Finally releases what an earlier pass left in its variable, not overwrites it.
      {"Try\n  k = 1\nFinally\n  k = 3\nEnd Try\n",
       "BeginTry | Store(Int32_1) | Store(Object) | Zero(Object) | Unlock | HandleException(Object) "
       "| Store(Int32_3) | IfEQI | PutParam | Intrinsic(Int32_108) | Store | Zero | Unlock | Label | EndTry"},
      // Clauses at the end of a method body run once per call.
      {"k = 1\nFinally\n  k = 3\n",
       "Store(Int32_1) | Store(Int32_0,_-_->_Object) | HandleException(Object) | Store(Int32_3) !BeginTry Leave"},
      {"k = 1\nException err\n  k = 2\n",
       "Store(Int32_1) | HandleException(RuntimeException) | Store(Int32_2) | Store(RuntimeException) | Zero "
       "| Unlock | Label"},
      // Return leaves by a plain jump, past the Finally.
      {"Try\n  Return\nFinally\n  k = 3\nEnd Try\n", "BeginTry | Jump HandleException Store(Int32_3) EndTry | Label"},
  };
  ExpectShapes(std::begin(cases), std::end(cases));
}

// A class named RuntimeException in a module does not stand in for the
// runtime's: the untyped Catch variable and Raise's target stay the
// runtime's class, so a runtime exception raises and the caught one passes
// where the runtime's class is expected.
TEST(FlowControlErrors, HandlersUseTheRuntimesExceptionClass) {
  Translation t = Translate(
      "Sub Take(r As RuntimeException)\nEnd Sub\n"
      "Module M\n  Class RuntimeException\n  End Class\n  Sub S(x As OutOfBoundsException)\n    Raise x\n"
      "    Try\n    Catch e\n      Take(e)\n      Raise e\n    End Try\n  End Sub\nEnd Module\n");
  EXPECT_EQ(ErrorsWithTexts(t), "");
  EXPECT_EQ(MatchTac(Function(t, "M.S%"), "PutParam(OutOfBoundsException) | Intrinsic(Int32_107) "
                                          "HandleException(RuntimeException) | PutParam(RuntimeException) "
                                          "| Call(\"Take) | PutParam(RuntimeException) | Intrinsic(Int32_107)"),
            "");
}
// Broken and stray statements are compile errors, never a failed assertion,
// in a method and at top level.
TEST(FlowControlErrors, BrokenStatementsAreReported) {
  char const* const bodies[] = {
      "For i = To 3\nNext\n",      "If Then\nEnd If\n",          "Select Case\nEnd Select\n",
      "While\nWend\n",             "GoTo\n",                      "Next\n",
      "Loop\n",                    "Wend\n",                      "End If\n",
      "Case 1\n",                  "Exit For\n",                  "Continue Do\n",
      "For i = 1 To 3 Step\nNext\n", "Do Until\nLoop\n",          "For Each x In\nNext\n",
      "If q Then\nElseIf\nEnd If\n", "Select Case q\nCase\nEnd Select\n",
      "For i As Integer = 1 To q Step r\nNext\n", "For q = 1 To 3\nNext\n",
      "Select Case Nothing()\nCase 1\nEnd Select\n", "While True\n",
  };
  for (char const* body : bodies) {
    Translation inMethod = Translate(std::string("Sub S()\n") + body + "End Sub\n");
    EXPECT_NE(Errors(inMethod), "") << body;
    Translation topLevel = Translate(body);
    EXPECT_NE(Errors(topLevel), "") << body;
  }
}

// Below the grammar: an If whose condition failed still closes its block,
// so the blocks after it close their own.
class FlowControlTranslators : public OperandFixture {};

TEST_F(FlowControlTranslators, EndIfWithoutConditionLeavesTheBlock) {
  unsigned long const open = context->blocks.Count();
  SemBase* ifCode = CompileIf();
  EXPECT_EQ(context->blocks.Count(), open + 1);
  SemBase* code = CompileEndIf(nullptr, ifCode, nullptr, nullptr, nullptr);
  EXPECT_EQ(code, ifCode);
  EXPECT_EQ(context->blocks.Count(), open);
  EXPECT_EQ(Codes(), std::vector<int>({72}));
}

}  // namespace
