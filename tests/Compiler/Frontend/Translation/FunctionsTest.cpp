// Method bodies, parameters and signature checks through the compile road:
// the TAC shape of a method and the options that change it (and the ones a
// restricted compile keeps), Return, the checks of parameter lists and
// return types, the main body's frame and catch-all, link names under
// restricted mode, the stack-step bound, and a compile leaving nothing behind.
#include <gtest/gtest.h>

#include "TranslationHarness.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace {

void Unrestricted(Compiler& c) { c.mRestrictedMode = false; }

TEST(FunctionShapes, PrologBodyAndEpilog) {
  // The finalisation always runs under the default handler:
  // Store 0 -> ex; HandleException ex; releases; IfEQI ex, 0; re-raise; Label.
  ExpectTacRows({
      // Instance method: parameters last first, self last; self locked first.
      {"Class C\n  Sub M(s As String, n As Integer)\n  End Sub\nEnd Class\n", "C.M%",
       "Enter(\"C.M%%o<C>si4\") | GetParam(Int32) | GetParam(String) | GetParam(C_) | Lock(C_) "
       "| Lock(String) | Intrinsic(Int32_122) | Baseref(Int32_24) | Label | Store(Int32_0) "
       "| HandleException !GetParam IfEQI | PutParam | Intrinsic(Int32_108) Label | Leave(-,)",
       true},
      // Shared, module and top-level methods have no self and no Baseref.
      {"Class C\n  Shared Sub T(n As Integer)\n  End Sub\nEnd Class\n", "C.T%",
       "Enter | GetParam(Int32) | Intrinsic(Int32_122) !Baseref Leave", true},
      {"Module M\n  Sub S()\n  End Sub\nEnd Module\n", "M.S",
       "Enter(\"M.S\") | Intrinsic(Int32_122) | Label !Baseref Leave", true},
      {"Sub S()\nEnd Sub\n", "S", "Enter(\"S\") !GetParam !Baseref Leave", true},
      // A structure result arrives as the address of the caller's storage: no Zero.
      {"Module M\n  Structure P\n    x As Integer\n  End Structure\n"
       "  Function F(a As Integer) As P\n  End Function\nEnd Module\n",
       "M.F%", "Enter | GetParam(Int32) | GetParam(M.P) | Intrinsic(Int32_122) !Zero(M.P) Leave(M.P)", true},
      // A Function that never runs Return returns the zero of its type.
      {"Function F() As Integer\nEnd Function\n", "F%",
       "Enter | Zero(Int32) | Intrinsic(Int32_122) | Label Leave(Int32)", true},
      // Locals are zeroed at entry and released at the end; "Return" is not.
      {"Function F() As String\n  Dim k As String\nEnd Function\n", "F%",
       "Enter | Zero(String_t) | Zero(String_t) | Intrinsic(Int32_122) HandleException | Store(String) "
       "| Zero | Unlock(String) | IfEQI Leave(String)",
       true},
      // ByRef values are references, never locked; a ParamArray is an array.
      {"Sub S(ByRef r As String, ParamArray v As Integer)\nEnd Sub\n", "*S%",
       "Enter | GetParam(Int32()) | GetParam !Lock(String) Lock(Int32()) !Lock Intrinsic(Int32_122)", true},
      {"Sub S(ParamArray v() As Integer)\nEnd Sub\n", "*S%", "Enter | GetParam(Int32()_t)", true},
      // Return: the value stored into "Return", then a jump to the exit label.
      {"Function F(x As Integer) As Integer\n  Return x\nEnd Function\n", "F%",
       "Intrinsic(Int32_122) | Store(Int32) | Jump Label | Store(Int32_0) | HandleException", true},
      // From nested loops straight to the exit label (2: the method's).
      {"Sub S()\n  While True\n    Do\n      Return\n    Loop\n  Wend\nEnd Sub\n", "S",
       "Enter | Intrinsic(Int32_122) Jump(->_Int32_2) Label(Int32_2) | Store(Int32_0) | HandleException",
       true},
      {"Sub S()\n  Try\n    Return\n  Catch\n  End Try\nEnd Sub\n", "S",
       "BeginTry | Jump HandleException EndTry | Label HandleException Leave", true},
      // Return in top-level code ends the program: to the exit before its catch-all.
      {"Return\n", "% main",
       "Call(\"%_initialize\") | Jump(Int32_1) | Label(Int32_1) | Store(Int32_0) | HandleException",
       true},
  });
}

TEST(FunctionShapes, OptionsInForceAtTheMethodsEnd) {
  ExpectTacRows({
      {"Sub S(s As String)\n  Dim k As Integer\n#pragma LockRefCountedParameters False\nEnd Sub\n", "S%",
       "Enter | GetParam(String) !Lock Intrinsic(Int32_122) Label !Unlock(String) IfEQI", false},
      {"Sub S(s As String)\n#pragma StackOverflowChecking False\nEnd Sub\n", "S%",
       "Enter | GetParam | Lock(String) | Label", false},
      // The next method starts again from the options before the last one.
      {"Sub S(s As String)\n#pragma StackOverflowChecking False\nEnd Sub\nSub T()\nEnd Sub\n", "T",
       "Enter | Intrinsic(Int32_122)", false},
      {"Sub S()\n#pragma disableAutoWaitCursor\nEnd Sub\n", "S",
       "Enter | Intrinsic(Int32_122) | Intrinsic(Int32_123) | Label | Store | HandleException "
       "| Intrinsic(Int32_124) | IfEQI",
       true},
      {"Sub S()\n#pragma X86CallingConvention StdCall\nEnd Sub\n", "S",
       "Label(Int32_3) | Pragma(Int32_0,_Int32_1) | Leave", false},
      {"Sub S()\n#pragma Debug True\nEnd Sub\n", "S",
       "Label | Intrinsic(Int32_120) | Store(Int32_0) | HandleException", true},
  });
}

TEST(FunctionShapes, RestrictedCompilesKeepTheSafetyOptions) {
  // Whatever the spelling, a restricted compile keeps the stack check, the
  // parameter locks and the C calling convention.
  char const* const pragmas[] = {
      "#pragma StackOverflowChecking False",  "#pragma StackOverflowChecking",
      "#pragma LockRefCountedParameters False", "#pragma LockRefCountedParameters",
      "#pragma X86CallingConvention StdCall",
  };
  for (char const* pragma : pragmas) {
    for (bool topLevel : {false, true}) {
      std::string script = topLevel ? std::string(pragma) + "\nSub S(s As String)\nEnd Sub\n"
                                    : "Sub S(s As String)\n" + std::string(pragma) + "\nEnd Sub\n";
      Translation t = Translate(script);
      EXPECT_EQ(Errors(t), "") << script;
      EXPECT_EQ(MatchTac(Function(t, "S%"),
                         "Enter | GetParam | Lock(String) | Intrinsic(Int32_122) Label HandleException "
                         "Unlock(String) IfEQI !Pragma Leave"),
                "")
          << script;
    }
  }
  // #pragma Reset brings back the options saved at the method's start.
  Translation reset = Translate("#pragma StackOverflowChecking False\nSub S()\n"
                                "#pragma StackOverflowChecking\n#pragma Reset\nEnd Sub\n",
                                Unrestricted);
  EXPECT_EQ(MatchTac(Function(reset, "S"), "Enter !Intrinsic(Int32_122) Label"), "");
}

TEST(FunctionErrors, ReturnAndDuplicateLinkNames) {
  ExpectErrorRows({
      {"Sub S()\n  Return 5\nEnd Sub\n", "2:34"},
      {"Function F() As Integer\n  Return\nEnd Function\n", "2:73"},
      {"Return 5\n", "1:34"},
      {"Return\n", ""},
      {"Sub f(a As Integer)\nEnd Sub\nSub f(b As Integer)\nEnd Sub\n", "1:93 3:93"},
      {"Sub f(a As Integer)\nEnd Sub\nSub f(b As String)\nEnd Sub\n", ""},
      // Each header reports every other method of its link name.
      {"Sub f()\nEnd Sub\nSub f()\nEnd Sub\nSub f()\nEnd Sub\n", "1:93 1:93 3:93 3:93 5:93 5:93"},
      {"Class C\n  Sub f(a As Integer)\n  End Sub\n  Sub f(b As Integer)\n  End Sub\nEnd Class\n",
       "2:93 4:93"},
      // An override and an event of the name are no repeats.
      {"Class P\n  Sub f(a As Integer)\n  End Sub\nEnd Class\nClass C\n  Inherits P\n"
       "  Sub f(b As Integer)\n  End Sub\nEnd Class\n", ""},
      {"Class C\n  Event f(a As Integer)\n  Sub f(b As Integer)\n  End Sub\nEnd Class\n", ""},
  });
}

TEST(FunctionErrors, OrderOfAssignsExtendsAndParamArray) {
  ExpectErrorRows({
      {"Sub f(a As Integer, Extends b As Integer)\nEnd Sub\n", "1:80"},
      {"Class C\n  Sub f(Extends b As Integer)\n  End Sub\nEnd Class\n", "2:80"},  // self is first
      {"Sub f(Extends b As Integer, c As Integer)\nEnd Sub\n", ""},
      {"Sub f(Assigns a As Integer, b As Integer)\nEnd Sub\n", "1:81"},
      {"Sub f(Assigns a As Integer, ParamArray b As Integer)\nEnd Sub\n", "1:81"},
      {"Sub f(ParamArray a As Integer, b As Integer)\nEnd Sub\n", "1:82"},
      {"Sub f(Assigns a As Integer, Assigns b As Integer)\nEnd Sub\n", "1:83"},
      {"Sub f(ParamArray a As Integer, ParamArray b As Integer)\nEnd Sub\n", "1:84"},
      {"Sub f(ParamArray a As Integer, Assigns b As Integer)\nEnd Sub\n", ""},
  });
}

TEST(FunctionErrors, ParameterModifiersAndDefaults) {
  ExpectErrorRows({
      {"Sub f(ByRef ByVal x As Integer)\nEnd Sub\n", "1:74[ByRef|ByVal]"},
      {"Sub f(ByRef ParamArray x As Integer)\nEnd Sub\n", "1:74[ByRef|ParamArray]"},
      {"Sub f(ByRef Assigns x As Integer)\nEnd Sub\n", "1:74[ByRef|Assigns]"},
      // The order check of the prolog still sees both words.
      {"Sub f(Assigns ParamArray x As Integer)\nEnd Sub\n", "1:74[Assigns|ParamArray] 1:81"},
      {"Sub f(Extends Assigns x As Integer)\nEnd Sub\n", "1:74[Assigns|Extends]"},
      {"Sub f(ParamArray Extends x As Integer)\nEnd Sub\n", "1:74[Extends|ParamArray]"},
      {"Sub f(Optional Optional x As Integer)\nEnd Sub\n", "1:75[Optional]"},
      {"Sub f(ByRef x As Integer = 5)\nEnd Sub\n", "1:76"},
      {"Sub f(ByRef Optional x As Integer)\nEnd Sub\n", "1:76"},
      {"Sub f(ParamArray x As Integer = 5)\nEnd Sub\n", "1:77"},
      {"Sub f(Assigns x As Integer = 5)\nEnd Sub\n", "1:78"},
      {"Sub f(Extends x As Integer = 5)\nEnd Sub\n", "1:79"},
      {"Sub f(x As Integer = \"a\")\nEnd Sub\n", "1:10"},
      {"Sub f(x As Integer = 5, Optional s As String = \"a\")\nEnd Sub\n", ""},
      {"Sub f(ParamArray x(,) As Integer)\nEnd Sub\n", "1:85"},
  }, true);
}

TEST(FunctionErrors, ReturnTypesOfOverridesAndImplementations) {
  char const* const animals = "Class Animal\nEnd Class\nClass Dog\n  Inherits Animal\nEnd Class\n";
  char const* const iface = "Interface I\n  Function F() As I\nEnd Interface\n"
                            "Class Own\n  Implements I\n  Function F() As I\n  End Function\nEnd Class\n";
  std::string const scripts[] = {
      std::string(animals) + "Class A\n  Function f() As Animal\n  End Function\nEnd Class\n"
                             "Class B\n  Inherits A\n  Function f() As Dog\n  End Function\nEnd Class\n",
      std::string(animals) + "Class A\n  Function f() As Dog\n  End Function\nEnd Class\n"
                             "Class B\n  Inherits A\n  Function f() As Animal\n  End Function\nEnd Class\n",
      std::string(iface) + "Class K\n  Implements I\n  Function F() As Own\n  End Function\nEnd Class\n",
      std::string(iface) + "Class Heir\n  Inherits Own\nEnd Class\n"
                           "Class K\n  Implements I\n  Function F() As Heir\n  End Function\nEnd Class\n",
      std::string(iface) + "Class K\n  Implements I\n  Function F() As Object\n  End Function\nEnd Class\n",
  };
  // A class implements the interfaces of its ancestors too, so Heir may stand for I.
  char const* const expected[] = {"", "12:37[Animal|Dog]", "", "", "11:36[Object|I]"};
  for (size_t i = 0; i < std::size(scripts); ++i)
    EXPECT_EQ(ErrorsWithTexts(Translate(scripts[i])), expected[i]) << scripts[i];
}

class RecordingDelegate : public CompilerDelegate {
 public:
  void CompilerError(CompileError error) override { mNumbers.push_back(error.Type()); }
  std::vector<int> mNumbers;
};

TEST(FunctionErrors, MethodWithoutDeclarationIsTranslatedButReported) {
  // Against declarations that lack the method (no pre-pass over this text).
  Compiler compiler;
  ApplyEngineSettings(compiler);
  RecordingDelegate delegate;
  compiler.SetDelegate(&delegate);
  compiler.mTranslateOnly = true;
  GlobalSymbolTable decls;
  compiler.Compile(string("Sub S(a As Integer)\n  Return 1\nEnd Sub\nFunction F() As Integer\nEnd Function\n"),
                   string(), &decls);
  EXPECT_EQ(delegate.mNumbers, (std::vector<int>{11, 34, 11}));
  EXPECT_EQ(gContext, nullptr);
}

TEST(MainBody, OwnFrameAndCatchAllBeforeFinalisation) {
  Translation t = Translate("Dim x As Integer\nx = 1\n");
  EXPECT_EQ(MatchTac(Function(t, "% main"),
                     "Enter(\"%_main\") | Intrinsic(Int32_1) | Call(\"%_initialize\") | Store(Int32_1) "
                     "| Label | Store(Int32_0,_-_->_Object_t) | HandleException(Object_t) | IfEQI "
                     "| PutParam | Intrinsic(Int32_108) Label | Call(\"%_finalize\") Intrinsic(Int32_2) | Stop"),
            "");
}

TEST(MainBody, TopLevelVariablesAreReleasedOnce) {
  Translation t = Translate("Dim s As String\ns = \"a\"\n");
  EXPECT_EQ(MatchTac(Function(t, "% main"),
                     "Call(\"%_finalize\") | Store(String) | Zero(String) | Unlock | Intrinsic(Int32_2) | Stop"),
            "");
}

TEST(MainBody, TopLevelHandlersUseTheMainFrame) {
  std::string const script = "Dim x As Integer\nTry\n  x = 1\nCatch e\n  x = 2\nFinally\n  x = 3\nEnd Try\n";
  Translation t = Translate(script);
  EXPECT_EQ(Errors(t), "");
  // The exception lands in a frame slot and moves to the (static) variable,
  // which the Try's entry and the clause's end release.
  EXPECT_EQ(MatchTac(Function(t, "% main"),
                     "Call(\"%_initialize\") | Store(RuntimeException_g) | Zero | Unlock | BeginTry "
                     "| Store(Int32_1) | HandleException(RuntimeException_t) | Store(RuntimeException_g) "
                     "| Zero | Unlock | Store(RuntimeException_t) | Zero(RuntimeException_t) | Store(Int32_2) "
                     "| Store(RuntimeException_g) | Zero | Unlock | Label "
                     "| Store(Object_t) | Zero(Object_t) | Unlock | HandleException(Object_t) | Store(Int32_3) "
                     "IfEQI EndTry"),
            "");
  EXPECT_TRUE(Compiles(script));
  EXPECT_TRUE(Compiles("Sub S()\n  Try\n  Catch e\n  Finally\n  End Try\nEnd Sub\n"));
  // Without the runtime's classes the variable's type fails, which is reported.
  RoadResult bare = RunRoad("Try\nCatch e\nEnd Try\n");
  EXPECT_FALSE(bare.compiled);
  EXPECT_FALSE(bare.errors.empty());
}

TEST(LinkNames, RestrictedCompilesIgnoreAliasesOfScriptMethods) {
  std::string const script = "Sub Target(n As Integer)\nEnd Sub\n"
                             "Sub Impostor Alias \"Target%%i4\" (s As String)\nEnd Sub\n";
  Translation restricted = Translate(script);
  EXPECT_EQ(Errors(restricted), "");
  EXPECT_FALSE(Function(restricted, "Impostor%%s").empty());
  EXPECT_EQ(MatchTac(restricted.tac, "Enter(\"Target%%i4\") !Enter(\"Target%%i4\")"), "");
  Translation open = Translate(script, Unrestricted);
  EXPECT_EQ(MatchTac(open.tac, "Enter(\"Target%%i4\") Enter(\"Target%%i4\")"), "");
  // Names of any length are built in full.
  std::string const name(5000, 'n');
  Translation longName = Translate("Sub " + name + "(a As Integer)\nEnd Sub\n");
  EXPECT_EQ(Errors(longName), "");
  EXPECT_FALSE(Function(longName, name + "%%i4").empty());
  EXPECT_TRUE(Compiles("Sub " + name + "(a As Integer)\nEnd Sub\n" + name + "(1)\n"));
}

TEST(StackSteps, LargeFramesAndArgumentListsAreRefused) {
  std::string const big = "Module M\n  Structure Big\n    a(20000) As Double\n  End Structure\n";
  ExpectErrorRows({
      {"Module M\n  Structure Small\n    a(1000) As Double\n  End Structure\n"
       "  Sub S(b As Small)\n    Dim c As Small\n    S(c)\n  End Sub\nEnd Module\n",
       ""},
  });
  // A local of 160 KB, and a parameter of that size passed by value.
  EXPECT_EQ(ErrorsWithTexts(Translate(big + "  Sub S()\n    Dim b As Big\n  End Sub\nEnd Module\n")),
            "5:137[156|64]");
  EXPECT_EQ(ErrorsWithTexts(Translate(big + "  Sub T(b As Big)\n  End Sub\n  Sub S()\n    Static b As Big\n"
                                            "    T(b)\n  End Sub\nEnd Module\n")),
            "5:137[156|32] 5:137[156|64] 9:137[156|64]");
}

TEST(CompileState, NothingOutlivesACompile) {
  char const* const scripts[] = {
      "Sub S(s As String)\n  Return\nEnd Sub\nS(\"a\")\n",
      "Sub S(\n",                       // a syntax error
      "Sub S()\n  Return 5\nEnd Sub\n",  // a translation error
  };
  std::vector<std::string> first;
  for (int round = 0; round < 20; ++round) {
    for (size_t i = 0; i < std::size(scripts); ++i) {
      Translation t = Translate(scripts[i]);
      EXPECT_EQ(gContext, nullptr);
      EXPECT_EQ(SemBase::LiveNodeCount(), 0u);
      std::string listing;
      for (std::string const& line : t.tac) listing += line + "\n";
      if (round == 0) first.push_back(listing + Errors(t));
      else EXPECT_EQ(listing + Errors(t), first[i]) << scripts[i];
    }
  }
}

}  // namespace
