// Operators, conversions and stores through the compile road: scripts whose
// main body shows the folded constants, the short-circuit shape, the store
// and release order, compound #if conditions, and the errors by number.
#include <gtest/gtest.h>

#include "TranslationHarness.h"

namespace {

TEST(OperatorScripts, MainBodyShapes) {
  struct Shape {
    char const* script;
    char const* pattern;  // matched against the main body
  } const cases[] = {
      // Folded: no arithmetic line is left, the constant is stored.
      {"Dim x As Integer = 1 + 2 * 3\n", "!Add !Mul Store(Int32_7)"},
      {"Dim x As Integer = 7 \\ 0\n", "Store(Int32_2147483647)"},
      {"Dim s As String = \"ab\" + \"cd\"\n", "!Intrinsic(Int32_38) Store(\"abcd\")"},
      {"Dim b As Boolean = \"abc\" = \"ABC\"\n", "!Intrinsic(Int32_37) Store(Boolean_True)"},
      {"Dim d As Double = 2 ^ 10\n", "!Pow Store(Double_1024.0)"},
      // At run time, in the common type.
      {"Dim a As Int8\nDim x As Integer = a + 1\n", "Cvt(Int8) | Add(Int32_1) | Store"},
      {"Dim a As Double\nDim b As Double\nDim x As Integer = a \\ b\n", "Cvt | Cvt | Div(Int32) | Store"},
      {"Dim a As Integer\nDim b As Integer\nDim x As Boolean = a > b\n", "LT | Store(Boolean)"},
      {"Dim s As String\nDim t As String\nDim x As Boolean = s < t\n",
       "PutParam | PutParam | Intrinsic(Int32_37) | LT(Int32_0) | Store(Boolean)"},
      // And evaluates its right operand only when the left one is True.
      {"Dim a As Boolean\nDim b As Boolean\nDim x As Boolean = a And b\n",
       "IfEQI(False) | IfEQI(False) | Store(True) | Jump | Label | Store(False) | Label | Store"},
      // The new value is locked and stored before the old one is released.
      {"Dim s As String = \"a\"\ns = \"b\"\n",
       "Lock(\"b\") | Store(String) | Store(\"b\") | Unlock(String)"},
      // Releases at the end: the variable cleared before the Unlock.
      {"Dim s As String\n", "Call(finalize) Store(String) | Zero(String) | Unlock(String)"},
  };
  std::vector<TacRow> rows;
  for (Shape const& c : cases) rows.push_back({c.script, "% main", c.pattern});
  ExpectTacRows(rows);
}

TEST(OperatorScripts, CompoundConditionalCompilation) {
  struct Case {
    char const* condition;
    bool taken;
  } const cases[] = {
      {"TargetX86 And Not TargetPPC", true},
      {"TargetX86 And TargetPPC", false},
      {"TargetPPC Or (TargetLinux Xor TargetMacOS)", true},
      {"Not (TargetX86 = TargetLittleEndian)", false},
      {"TargetX86 <> TargetBigEndian", true},
      {"1 + 1 = 2", true},
      {"\"a\" > \"B\"", false},
  };
  std::vector<TacRow> rows;
  for (Case const& c : cases)
    rows.push_back({std::string("#if ") + c.condition +
                        "\nDim taken As Integer = 11\n#else\nDim skipped As Integer = 22\n#endif\n",
                    "% main",
                    c.taken ? "Store(Int32_11) !Store(Int32_22)" : "!Store(Int32_11) Store(Int32_22)"});
  ExpectTacRows(rows);
}

TEST(OperatorScripts, ErrorNumbers) {
  ExpectErrorRows(
      {
          // The failed operation keeps its type, so the store reports it too.
          {"Dim x As Integer = \"a\" - \"b\"\n", "1:12 1:2[Int32|String]"},
          {"Dim x As Boolean = True < False\n", "1:12"},
          {"Dim x As Integer = True + 1\n", "1:2[Boolean|Int32] 1:2[Int32|Unknown Type]"},
          {"Dim x As String = Nil\n", "1:2[String|Nil]"},
          {"Dim x As Boolean = -True\n", "1:12"},
          // A CString borrows the string's body: refused in restricted mode.
          {"Dim s As String\nDim c As CString = s\n", "2:133"},
      },
      true);
}

}  // namespace
