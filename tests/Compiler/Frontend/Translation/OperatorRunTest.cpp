// Folds against run time: each case computes one operation twice in a
// compiled, linked and run script, once on variables (generated code and the
// runtime's entries) and once on the same constants (folded by the
// compiler), and both values must agree. The folds kept on purpose although
// run time differs are pinned in FoldingTest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"

namespace {

// The record of the declared (not compiled) exception class, made in each run.
RuntimeClass* sExceptionClass = nullptr;
extern "C" RuntimeClass* ExceptionRecord() {
  if (!sExceptionClass) {
    sExceptionClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    sExceptionClass->instanceSize = 24;
  }
  return sExceptionClass;
}

std::vector<std::string> Reports(std::string const& script) {
  sExceptionClass = nullptr;
  return RunReports(script, {{"RuntimeException.__Lookup%x%", (void*)&ExceptionRecord}});
}

TEST(OperatorRun, FoldsAgreeWithRunTime) {
  struct Case {
    char const* typeA;
    char const* a;
    char const* op;
    char const* typeB;
    char const* b;
    char const* report;  // the reporting method
    char const* value;
  } const cases[] = {
      {"Integer", "2147483647", "+", "Integer", "1", "ReportInt64", "-2147483648"},
      {"Integer", "65536", "*", "Integer", "65536", "ReportInt64", "0"},
      {"Integer", "-7", "\\", "Integer", "2", "ReportInt64", "-3"},
      {"Integer", "-7", "Mod", "Integer", "2", "ReportInt64", "-1"},
      {"Integer", "7", "/", "Integer", "2", "ReportReal", "3.5"},
      {"Integer", "2", "^", "Integer", "10", "ReportReal", "1024"},
      {"Integer", "-3", "<", "Integer", "2", "ReportTruth", "True"},
      // Each variable has its literal's type: hexadecimal literals are UInt32.
      {"UInt32", "&hFFFFFFFF", "+", "UInt32", "&h1", "ReportInt64", "0"},
      {"UInt32", "&hFFFFFFFF", ">", "UInt32", "&h1", "ReportTruth", "True"},
      // An UInt32 beside an Int32 meets it as an Int32.
      {"UInt32", "&hFFFFFFFF", ">", "Integer", "1", "ReportTruth", "False"},
      {"UInt32", "&hFFFFFFFF", "=", "Integer", "-1", "ReportTruth", "True"},
      {"UInt32", "&hFFFFFFFF", "<", "Integer", "0", "ReportTruth", "True"},
      {"UInt32", "&hFFFFFFFF", "/", "Integer", "2", "ReportReal", "2147483647.5"},
      // Beside a 64-bit integer it is widened as an unsigned number.
      {"UInt32", "&hFFFFFFFF", "-", "Int64", "4294967296", "ReportInt64", "-1"},
      {"UInt32", "&hFFFFFFFF", "*", "Integer", "2", "ReportInt64", "-2"},
      {"Int16", "-5", "+", "Integer", "1", "ReportInt64", "-4"},
      {"Int64", "9223372036854775807", "+", "Int64", "1", "ReportInt64", "-9223372036854775808"},
      {"Int64", "-9000000000", "\\", "Int64", "7", "ReportInt64", "-1285714285"},
      {"Int64", "-9000000000", "Mod", "Int64", "7", "ReportInt64", "-5"},
      {"Double", "7.9", "\\", "Double", "2.2", "ReportInt64", "3"},
      {"Double", "7.5", "Mod", "Integer", "2", "ReportInt64", "1"},
      {"Double", "1.5", "*", "Integer", "3", "ReportReal", "4.5"},
      {"Boolean", "True", "<>", "Boolean", "False", "ReportTruth", "True"},
  };
  for (Case const& c : cases) {
    std::string expression = std::string(c.a) + " " + c.op + " " + c.b;
    std::string script = std::string("Dim lhs As ") + c.typeA + " = " + c.a + "\nDim rhs As " +
                         c.typeB + " = " + c.b + "\n" + c.report + "(lhs " + c.op + " rhs)\n" +
                         c.report + "(" + expression + ")\n";
    std::vector<std::string> reports = Reports(script);
    EXPECT_EQ((std::vector<std::string>{c.value, c.value}), reports) << script;
  }
}

// The one kept difference that run time can show: a constant \ by zero
// folds to 2147483647, the generated division gives 0. A constant Mod by
// zero is not folded, so both give the dividend.
TEST(OperatorRun, DivisionByZero) {
  EXPECT_EQ((std::vector<std::string>{"0", "2147483647", "7", "7"}),
            Reports("Dim lhs As Integer = 7\nDim rhs As Integer = 0\nReportInt64(lhs \\ rhs)\n"
                       "ReportInt64(7 \\ 0)\nReportInt64(lhs Mod rhs)\nReportInt64(7 Mod 0)\n"));
}

// Stores and releases of strings at run time: each store locks the new
// value before the old one goes, so values shared between variables survive
// (the sanitizer build reports a double release or a leak).
TEST(OperatorRun, StringsSurviveTheirStoresAndReleases) {
  std::string const script =
      "Dim s As String = \"ab\"\n"
      "Dim t As String = s + \"cd\"\n"
      "s = t + s\n"
      "t = s\n"
      "s = \"x\"\n"
      "ReportText(t)\n"
      "ReportText(s + s + t)\n"
      "t = t\n"
      "ReportText(t)\n";
  EXPECT_EQ((std::vector<std::string>{"abcdab", "xxabcdab", "abcdab"}), Reports(script));
}

// A destructor that raises while a store or a scope's end releases the last
// reference: the store overwrote the variable before the release, so after
// the raise it no longer names the dead object (which the method's end would
// release again), and the program goes on past both raises.
TEST(OperatorRun, ARaisingReleaseFindsTheVariableAlreadyOverwritten) {
  std::string const script =
      "Class Bomb\n"
      "  Sub Destructor()\n"
      "    ReportText(\"destructor\")\n"
      "    Raise New RuntimeException\n"
      "  End Sub\n"
      "End Class\n"
      "Sub Store()\n"
      "  Dim b As Bomb = New Bomb\n"
      "  Try\n"
      "    b = Nil\n"
      "  Catch e As RuntimeException\n"
      "    ReportText(\"store\")\n"
      "  End Try\n"
      "  If b Is Nil Then ReportText(\"cleared\")\n"
      "End Sub\n"
      "Sub Leave()\n"
      "  Dim b As Bomb = New Bomb\n"
      "End Sub\n"
      "Store()\n"
      "Try\n"
      "  Leave()\n"
      "Catch e As RuntimeException\n"
      "  ReportText(\"scope end\")\n"
      "End Try\n"
      "ReportText(\"after\")\n";
  EXPECT_EQ((std::vector<std::string>{"destructor", "store", "cleared", "destructor", "scope end",
                                      "after"}),
            Reports(script));
}

}  // namespace
