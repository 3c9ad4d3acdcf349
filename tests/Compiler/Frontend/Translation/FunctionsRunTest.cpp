// Methods compiled, linked and run: parameters arrive in their places,
// results come back through "Return" (zero when none is set), and
// reference-counted parameters and locals are balanced at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"

namespace {

TEST(FunctionsRun, ParametersResultsAndLocals) {
  struct Case {
    char const* script;
    std::vector<std::string> reports;
  } const cases[] = {
      {"Sub Show(a As Integer, b As Integer, c As Integer)\n  Report(a)\n  Report(b)\n  Report(c)\nEnd Sub\n"
       "Show(1, 2, 3)\n",
       {"1", "2", "3"}},
      {"Sub Mixed(a As Integer, x As Double, b As Int64, s As String, c As Integer)\n"
       "  Report(a)\n  ReportReal(x)\n  ReportInt64(b)\n  ReportText(s)\n  Report(c)\nEnd Sub\n"
       "Mixed(7, 2.5, 40, \"text\", -1)\n",
       {"7", "2.5", "40", "text", "-1"}},
      {"Function Twice(x As Integer) As Integer\n  Return x * 2\nEnd Function\nReport(Twice(21))\n", {"42"}},
      // "Return" starts at zero; a Return without reaching the end skips the rest.
      {"Function Zero() As Integer\nEnd Function\nReport(Zero())\n", {"0"}},
      {"Function Early(x As Integer) As Integer\n  If x > 0 Then\n    Return 1\n  End If\n  Report(99)\n"
       "  Return 2\nEnd Function\nReport(Early(5))\nReport(Early(-5))\n",
       {"1", "99", "2"}},
      {"Function Join(a As String, b As String) As String\n  Dim c As String = a + b\n  Return c\n"
       "End Function\nReportText(Join(\"ab\", \"cd\"))\nReportText(Join(\"\", \"x\"))\n",
       {"abcd", "x"}},
      {"Sub Bump(ByRef n As Integer)\n  n = n + 1\nEnd Sub\nDim k As Integer = 4\nBump(k)\nBump(k)\nReport(k)\n",
       {"6"}},
      // Return in top-level code ends the program.
      {"Report(1)\nReturn\nReport(2)\n", {"1"}},
  };
  for (auto const& c : cases) EXPECT_EQ(RunReports(c.script), c.reports) << c.script;
}

}  // namespace
