// Arrays, array methods, For Each, Color members and enum values compiled,
// linked against the runtime's array and color entries and run: what the
// scripts report, that bad indexes and nil arrays raise catchable
// exceptions, that an operation keeps its array alive when the statement
// clears the variable it came from, and that nothing the run made is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"

namespace {

using Reports = std::vector<std::string>;

int sNilTests = 0;  // nil arrays met by the generated checks

extern "C" void ArraysNilObject() {
  ++sNilTests;
  RaiseNilObjectException();
}

Reports RunArrays(std::string const& script) {
  sNilTests = 0;
  Reports reports = RunReports(script, {{"RuntimeNilObject", (void*)&ArraysNilObject}});
  EXPECT_EQ(ObjectsLeftByLastRun(), 0) << "objects left at the end of\n" << script;
  return reports;
}

TEST(ArraysRun, ElementsRedimUBoundAndTheArrayLiteral) {
  EXPECT_EQ((Reports{"11", "2", "1", "4", "0", "5", "xy", "2", "-1", "6", "2.5"}),
            RunArrays("Dim a(2) As Integer\n"
                "a(0) = 5\na(1) = 6\na(2) = a(0) + a(1)\n"
                "Report(a(2))\nReport(UBound(a))\n"
                "Dim m(1, 3) As Integer\nm(1, 3) = 4\nReport(UBound(m))\nReport(m(1, 3))\n"
                "Redim a(4)\nReport(a(4))\nReport(a(0))\n"
                "Dim s(1) As String\ns(0) = \"x\"\ns(1) = s(0) + \"y\"\nReportText(s(1))\n"
                "Dim e() As Integer\nReport(UBound(Array(4, 5, 6)))\nReport(UBound(e))\n"
                "Dim d() As Double = Array(1.5, 2.5)\nReport(UBound(d) + 5)\nReportReal(d(1))\n"));
}

TEST(ArraysRun, ElementsOfEveryWidthAndArraysPassedByReference) {
  EXPECT_EQ((Reports{"5000000001", "-2.25", "True", "200", "0.5", "3", "0", "1", "7", "9", "17"}),
            RunArrays("Class T\n  Dim v As Integer\nEnd Class\n"
                      "Sub Fill(ByRef b() As Integer)\n  b(0) = 7\n  Redim b(1)\n  b(1) = 9\n"
                      "  For Each x As Integer In b\n    Report(x)\n  Next\nEnd Sub\n"
                      "Dim w(1) As Int64\nw(1) = 5000000001\nReportInt64(w(1))\n"
                      "Dim d(1) As Double\nd(0) = -2.25\nReportReal(d(0))\n"
                      "Dim f(1) As Boolean\nf(1) = True\nReportTruth(f(1))\n"
                      "Dim u(1) As UInt8\nu(0) = 200\nReport(u(0))\n"
                      "Dim g(1) As Single\ng(1) = 0.5\nReportReal(g(1))\n"
                      "Dim o(1) As T\no(0) = New T\no(0).v = 3\nReport(o(0).v)\n"
                      "Report(o.IndexOf(o(0)))\nReport(o.IndexOf(Nil))\n"
                      "Dim a(0) As Integer\nFill(a)\nReport(a(0) + a(1) + 1)\n"));
}

TEST(ArraysRun, ArrayMethods) {
  EXPECT_EQ((Reports{"3", "1", "7", "9", "2", "0", "1", "2", "3", "a", "b", "c", "0", "-1", "4", "3"}),
            RunArrays("Dim a() As Integer\n"
                "a.Append(7)\na.Append(9)\na.Insert(0, 1)\nReport(UBound(a) + 1)\n"
                "Report(a(0))\nReport(a(1))\nReport(a.Pop)\nReport(a.UBound + 1)\n"
                "a.Remove(0)\nReport(a.UBound)\n"
                "Dim k() As Integer = Array(3, 1, 2)\nDim v() As String = Array(\"c\", \"a\", \"b\")\n"
                "k.SortWith(v)\nReport(k(0))\nReport(k(1))\nReport(k(2))\n"
                "ReportText(v(0))\nReportText(v(1))\nReportText(v(2))\n"
                "Report(k.IndexOf(1))\nReport(k.IndexOf(5))\n"
                "Dim g(1, 1) As Integer\ng.Shuffle\nk.Sort\nReport(UBound(k) + 2)\nReport(k(2))\n"));
}

TEST(ArraysRun, ForEachVisitsWhatTheArrayHoldsWhileItRuns) {
  EXPECT_EQ((Reports{"6", "0", "6", "2", "pq"}),
            RunArrays("Dim a() As Integer = Array(1, 2, 3)\nDim t As Integer\n"
                "For Each x As Integer In a\n  t = t + x\nNext\nReport(t)\n"
                // An empty array and a nil one run no pass.
                "Dim e() As Integer\nDim z() As Integer = Nil\nt = 0\n"
                "For Each x As Integer In e\n  t = t + 1\nNext\nFor Each y As Integer In z\n  t = t + 1\nNext\n"
                "Report(t)\n"
                // Clearing the variable does not end the loop; appending lengthens it.
                "For Each x As Integer In a\n  a = Nil\n  t = t + x\nNext\nReport(t)\n"
                "Dim b() As Integer = Array(1, 2)\n"
                "For Each x As Integer In b\n  If x < 3 Then b.Append(x + 2)\n  t = t - 1\nNext\nReport(t)\n"
                "Dim s() As String = Array(\"p\", \"q\")\nDim w As String\n"
                "For Each x As String In s\n  w = w + x\nNext\nReportText(w)\n"));
}

TEST(ArraysRun, BadIndexesAndNilArraysRaiseCatchableExceptions) {
  EXPECT_EQ((Reports{"-1", "-2", "0", "-3", "-4", "-5", "-6", "-7", "8"}),
            RunArrays("Dim a(2) As Integer\nDim n As Integer = 8\n"
                "Try\n  n = a(3)\n  Report(1)\nCatch\n  Report(-1)\nEnd Try\n"
                "Try\n  a(-1) = 4\nCatch\n  Report(-2)\nEnd Try\n"
                "Dim e() As Integer\nReport(e.IndexOf(1) + 1)\n"
                "Try\n  n = e.Pop\nCatch\n  Report(-3)\nEnd Try\n"
                "Dim z() As Integer = Nil\n"
                "Try\n  n = z(0)\nCatch\n  Report(-4)\nEnd Try\n"
                "Try\n  z(0) = 1\nCatch\n  Report(-5)\nEnd Try\n"
                "Try\n  Redim z(3)\nCatch\n  Report(-6)\nEnd Try\n"
                "Try\n  z.Append(UBound(z))\nCatch\n  Report(-7)\nEnd Try\n"
                "Report(n)\n"));
  EXPECT_EQ(sNilTests, 4);
}

TEST(ArraysRun, AnOperationKeepsItsArrayWhenTheStatementClearsTheVariable) {
  EXPECT_EQ((Reports{"20", "3", "1"}),
            RunArrays("Function Clear() As Integer\n  a = Nil\n  Return 1\nEnd Function\n"
                "Function ClearB() As Integer\n  b = Nil\n  Return 3\nEnd Function\n"
                "Dim a() As Integer = Array(10, 20, 30)\n"
                "Report(a(Clear()))\n"
                "a = Array(1, 2)\na.Append(Clear() + 2)\n"
                "Dim b() As Integer = Array(1, 2)\n"
                "b(0) = ClearB()\nReport(ClearB())\n"
                "a = Array(5)\nReport(UBound(a) + 1)\n"));
}

TEST(ArraysRun, ColorMembersAndEnumValues) {
  EXPECT_EQ((Reports{"18", "52", "86", "0", "1", "0", "1", "5"}),
            RunArrays("Module M\n  Enum E\n    A\n    B = 5\n    C\n  End Enum\n"
                "  Sub Go()\n    Dim v As E = E.C\n    If v = E.C Then Report(5)\n  End Sub\nEnd Module\n"
                "Dim c As Color = &c123456\nReport(c.Red)\nReport(c.green)\nReport(c.BLUE)\n"
                "Dim r As Color = &cFF0000\nDim k As Color = &c000000\n"
                "ReportReal(r.Cyan)\nReportReal(k.Cyan)\nReportReal(r.Hue)\nReportReal(r.Saturation)\n"
                "M.Go()\n"));
}

}  // namespace
