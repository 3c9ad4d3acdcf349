// Folds against run time: each case computes one operation twice in a
// compiled, linked and run script, once on variables (generated code and the
// runtime's entries) and once on the same constants (folded by the
// compiler), and both values must agree. The folds kept on purpose although
// run time differs are pinned in FoldingTest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/RuntimeStringFoundation.h"

namespace {

std::vector<std::string> sReports;

extern "C" void ReportInteger(int64_t v) { sReports.push_back(std::to_string(v)); }
extern "C" void ReportReal(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  sReports.push_back(text);
}
extern "C" void ReportText(stringStorage* s) {
  sReports.push_back(s ? std::string(reinterpret_cast<char*>(s->buffer) + 1, s->length) : "");
}
// The record of the declared (not compiled) exception class, made in each run.
RuntimeClass* sExceptionClass = nullptr;
extern "C" RuntimeClass* ExceptionRecord() {
  if (!sExceptionClass) {
    sExceptionClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    sExceptionClass->instanceSize = 24;
  }
  return sExceptionClass;
}
extern "C" void ReportTruth(int32_t v) { sReports.push_back((v & 0xFF) ? "True" : "False"); }

// Methods of the declarations, not compiled: the test supplies them by link name.
char const kProbe[] =
    "Module Probe\n"
    "  Sub OutInt(v As Int64)\n  End Sub\n"
    "  Sub OutReal(v As Double)\n  End Sub\n"
    "  Sub OutTruth(v As Boolean)\n  End Sub\n"
    "  Sub OutText(v As String)\n  End Sub\n"
    "End Module\n";

// What the script reported, in order; empty when it did not compile or link.
std::vector<std::string> RunReports(std::string const& script) {
  sReports.clear();
  sExceptionClass = nullptr;
  bool ran = RunScript(script,
                       {{"Probe.OutInt%%i8", (void*)&ReportInteger},
                        {"Probe.OutReal%%f8", (void*)&ReportReal},
                        {"Probe.OutTruth%%b", (void*)&ReportTruth},
                        {"Probe.OutText%%s", (void*)&ReportText},
                        {"RuntimeException.__Lookup%x%", (void*)&ExceptionRecord}},
                       std::string(kRuntimeClasses) + kProbe);
  return ran ? sReports : std::vector<std::string>();
}

TEST(OperatorRun, FoldsAgreeWithRunTime) {
  struct Case {
    char const* typeA;
    char const* a;
    char const* op;
    char const* typeB;
    char const* b;
    char const* report;  // the Probe method
    char const* value;
  } const cases[] = {
      {"Integer", "2147483647", "+", "Integer", "1", "OutInt", "-2147483648"},
      {"Integer", "65536", "*", "Integer", "65536", "OutInt", "0"},
      {"Integer", "-7", "\\", "Integer", "2", "OutInt", "-3"},
      {"Integer", "-7", "Mod", "Integer", "2", "OutInt", "-1"},
      {"Integer", "7", "/", "Integer", "2", "OutReal", "3.5"},
      {"Integer", "2", "^", "Integer", "10", "OutReal", "1024"},
      {"Integer", "-3", "<", "Integer", "2", "OutTruth", "True"},
      // Each variable has its literal's type: hexadecimal literals are UInt32.
      {"UInt32", "&hFFFFFFFF", "+", "UInt32", "&h1", "OutInt", "0"},
      {"UInt32", "&hFFFFFFFF", ">", "UInt32", "&h1", "OutTruth", "True"},
      // An UInt32 beside an Int32 meets it as an Int32.
      {"UInt32", "&hFFFFFFFF", ">", "Integer", "1", "OutTruth", "False"},
      {"UInt32", "&hFFFFFFFF", "=", "Integer", "-1", "OutTruth", "True"},
      {"UInt32", "&hFFFFFFFF", "<", "Integer", "0", "OutTruth", "True"},
      {"UInt32", "&hFFFFFFFF", "/", "Integer", "2", "OutReal", "2147483647.5"},
      // Beside a 64-bit integer it is widened as an unsigned number.
      {"UInt32", "&hFFFFFFFF", "-", "Int64", "4294967296", "OutInt", "-1"},
      {"UInt32", "&hFFFFFFFF", "*", "Integer", "2", "OutInt", "-2"},
      {"Int16", "-5", "+", "Integer", "1", "OutInt", "-4"},
      {"Int64", "9223372036854775807", "+", "Int64", "1", "OutInt", "-9223372036854775808"},
      {"Int64", "-9000000000", "\\", "Int64", "7", "OutInt", "-1285714285"},
      {"Int64", "-9000000000", "Mod", "Int64", "7", "OutInt", "-5"},
      {"Double", "7.9", "\\", "Double", "2.2", "OutInt", "3"},
      {"Double", "7.5", "Mod", "Integer", "2", "OutInt", "1"},
      {"Double", "1.5", "*", "Integer", "3", "OutReal", "4.5"},
      {"Boolean", "True", "<>", "Boolean", "False", "OutTruth", "True"},
  };
  for (Case const& c : cases) {
    std::string expression = std::string(c.a) + " " + c.op + " " + c.b;
    std::string script = std::string("Dim lhs As ") + c.typeA + " = " + c.a + "\nDim rhs As " +
                         c.typeB + " = " + c.b + "\nProbe." + c.report + "(lhs " + c.op + " rhs)\nProbe." +
                         c.report + "(" + expression + ")\n";
    std::vector<std::string> reports = RunReports(script);
    EXPECT_EQ((std::vector<std::string>{c.value, c.value}), reports) << script;
  }
}

// The one kept difference that run time can show: a constant \ by zero
// folds to 2147483647, the generated division gives 0. A constant Mod by
// zero is not folded, so both give the dividend.
TEST(OperatorRun, DivisionByZero) {
  EXPECT_EQ((std::vector<std::string>{"0", "2147483647", "7", "7"}),
            RunReports("Dim lhs As Integer = 7\nDim rhs As Integer = 0\nProbe.OutInt(lhs \\ rhs)\n"
                       "Probe.OutInt(7 \\ 0)\nProbe.OutInt(lhs Mod rhs)\nProbe.OutInt(7 Mod 0)\n"));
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
      "Probe.OutText(t)\n"
      "Probe.OutText(s + s + t)\n"
      "t = t\n"
      "Probe.OutText(t)\n";
  EXPECT_EQ((std::vector<std::string>{"abcdab", "xxabcdab", "abcdab"}), RunReports(script));
}

// A destructor that raises while a store or a scope's end releases the last
// reference: the store overwrote the variable before the release, so after
// the raise it no longer names the dead object (which the method's end would
// release again), and the program goes on past both raises.
TEST(OperatorRun, ARaisingReleaseFindsTheVariableAlreadyOverwritten) {
  std::string const script =
      "Class Bomb\n"
      "  Sub Destructor()\n"
      "    Probe.OutText(\"destructor\")\n"
      "    Raise New RuntimeException\n"
      "  End Sub\n"
      "End Class\n"
      "Sub Store()\n"
      "  Dim b As Bomb = New Bomb\n"
      "  Try\n"
      "    b = Nil\n"
      "  Catch e As RuntimeException\n"
      "    Probe.OutText(\"store\")\n"
      "  End Try\n"
      "  If b Is Nil Then Probe.OutText(\"cleared\")\n"
      "End Sub\n"
      "Sub Leave()\n"
      "  Dim b As Bomb = New Bomb\n"
      "End Sub\n"
      "Store()\n"
      "Try\n"
      "  Leave()\n"
      "Catch e As RuntimeException\n"
      "  Probe.OutText(\"scope end\")\n"
      "End Try\n"
      "Probe.OutText(\"after\")\n";
  EXPECT_EQ((std::vector<std::string>{"destructor", "store", "cleared", "destructor", "scope end",
                                      "after"}),
            RunReports(script));
}

}  // namespace
