// Look-ups and calls written as scripts, through the compile road: the error
// each misuse of a name reports, and the TAC of a few whole calls.
#include <gtest/gtest.h>

#include "TranslationHarness.h"

namespace {

TEST(LookupScripts, EachMisuseOfANameReportsItsError) {
  ExpectErrorRows({
      {"Dim x As Integer\nx = 5\nx = x + 1\n", ""},
      // A top-level loop's own counter is no module property.
      {"Dim t As Integer\nFor i As Integer = 1 To 3\n  t = t + i\nNext\n", ""},
      {"Const k = 3\nk = 2\n", "2:70"},
      {"Const k = 3\nk\n", "2:15"},
      {"Const k = 3\nDim y As Integer\ny = k(1)\n", "3:6"},
      {"Dim y As Integer\ny(2) = 1\n", "2:16"},
      {"Dim y As Integer\nCall y\n", "2:15"},
      {"Call Integer\nInteger\n", "1:89 2:31"},
      {"Foo\nCall Foo\n", "1:11 2:89"},
      // Nothing named Foo: once at Foo, once over Foo.Bar.
      {"Dim u As Integer\nu = Foo.Bar\n", "2:11 2:11"},
      {"Module M\n  Private Sub P()\n  End Sub\n  Sub Q()\n  End Sub\nEnd Module\n"
       "M.P\nM.Q\nM\nM(1)\n",
       "7:54 9:31 10:6"},
      {"Sub S(a As Integer, Optional b As Integer = 5)\nEnd Sub\n"
       "S 1\nS(1, 2)\nS\nS 1, 2, 3\n",
       "5:7 6:6"},
      {"Sub G(ByRef v As Integer)\nEnd Sub\nDim u As Integer\nDim d As Double\n"
       "G(u)\nG(3)\nG(d)\n",
       "6:21 7:9"},
      {"Function F(x As Integer) As Integer\n  Return x\nEnd Function\n"
       "Function F(x As Double) As Integer\n  Return 2\nEnd Function\n"
       "Dim r As Integer\nr = F(1)\nF(2)\nCall F(3)\n",
       "9:31"},
      {"Function F(x As Double) As Integer\nEnd Function\n"
       "Function F(x As Single) As Integer\nEnd Function\n"
       "Dim r As Integer\nr = F(1)\n",
       "6:24"},
      {"Sub S()\nEnd Sub\nDim r As Integer\nr = S()\n", "4:67"},
      // An ancestor's library declaration reached through its class name
      // keeps its own dispatch (refused in restricted mode), never a direct call.
      {"Class P\n  Soft Declare Function puts Lib \"libc\" (s As CString) As Integer\n"
       "End Class\nClass Q\n  Inherits P\n  Sub M()\n    Call P.puts(\"x\")\n  End Sub\n"
       "End Class\n",
       "2:132"},
  });
}

TEST(LookupScripts, OverloadsAndDefaultsPassTheChosenPairs) {
  Translation t = Translate(
      "Function F(x As Integer) As Integer\n  Return x\nEnd Function\n"
      "Function F(x As Double) As Integer\n  Return 2\nEnd Function\n"
      "Sub S(a As Integer, Optional b As Integer = 5)\nEnd Sub\n"
      "Dim r As Integer\nr = F(1)\nr = F(1.5)\nS 7\n");
  EXPECT_EQ(Errors(t), "");
  EXPECT_EQ(
      MatchTac(Function(t, "% main"),
               "PutParam(Int32_1) | Call(\"F%i4%i4\") PutParam(Double_1.5) | Call(\"F%i4%f8\") "
               "PutParam(Int32_7) | PutParam(Int32_5) | Call(\"S%%i4i4\")"),
      "");
}

// The generator takes every line the calls emit: defaults, overloads, ByRef
// addresses of variables, of a loop counter and of a ByRef parameter.
TEST(LookupScripts, CallsCompileToMachineCode) {
  EXPECT_TRUE(
      Compiles("Sub S(a As Integer, Optional b As Integer = 5)\nEnd Sub\n"
               "Function F(x As Integer) As String\n  Return \"a\"\nEnd Function\n"
               "Function F(x As Double) As String\n  Return \"b\"\nEnd Function\n"
               "Sub G(ByRef v As Integer)\n  v = v + 1\nEnd Sub\n"
               "Sub H(ByRef v As Integer)\n  G(v)\nEnd Sub\n"
               "Dim t As String\nDim n As Integer\nS 1\nS(n, 2)\nt = F(1) + F(2.5)\nG(n)\nH(n)\n"
               "For i As Integer = 1 To 3\n  G(i)\nNext\n"));
}

// An object in a variable is held, tested for nil and then called through its
// method table; Parent.Method in a subclass calls the parent's code on self.
TEST(LookupScripts, ObjectCallsAndAncestorCalls) {
  std::string const classes =
      "Class A\n  Dim count As Integer\n  Sub Work(n As Integer)\n    count = count + n\n"
      "  End Sub\nEnd Class\n"
      "Class B\n  Inherits A\n  Sub Work(n As Integer)\n    A.Work(n * 2)\n  End Sub\nEnd Class\n"
      "Dim o As A\no.Work(3)\n";
  ExpectTacRows({
      {classes, "% main",
       "Lock(A_g) IfNEI(A_g) Intrinsic(Int32_104) Label PutParam(A_g) | PutParam(Int32_3) "
       "| CallVirtual(Int32_0)"},
      {classes, "B.Work", "Mul PutParam(B_t) | PutParam(Int32_t) | Call(\"A.Work) !CallVirtual"},
  });
  EXPECT_EQ(Errors(Translate(classes)), "");
}

TEST(LookupScripts, MethodsOfTheClassAreCalledOnSelf) {
  Translation t = Translate(
      "Class C\n  Dim count As Integer\n  Sub Bump(n As Integer)\n    count = count + n\n  End "
      "Sub\n"
      "  Function Twice() As Integer\n    Bump(2)\n    Return count * 2\n  End Function\nEnd "
      "Class\n");
  EXPECT_EQ(Errors(t), "");
  EXPECT_EQ(MatchTac(Function(t, "C.Twice"),
                     "GetParam(C_t) Baseref PutParam(C_t) | PutParam(Int32_2) "
                     "| CallVirtual Mul(Int32_field+0)"),
            "");
}

}  // namespace
