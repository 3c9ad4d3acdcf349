// Structures: declaration errors, the restricted-mode field refusals, and
// scripts with fields, nested structures, Size and StringValue run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"
#include "TranslationHarness.h"
#include "Common/RuntimeStringFoundation.h"

namespace {

using Reports = std::vector<std::string>;

Reports RunStructures(std::string const& script) { return RunReports(script); }

std::string Declared(std::string const& fields) {
  return "Module M\n  Public Structure S\n" + fields + "  End Structure\nEnd Module\n";
}

TEST(StructureDeclarations, FieldLinesReportTheirErrors) {
  ExpectErrorRows({
      {Declared("    size As Integer\n"), "3:22"},
      {Declared("    stringValue As String * 4\n"), "3:22"},
      {Declared("    a As Integer\n    b As Integer\n    a As Double\n"), "3:22"},
      {Declared("    name As String\n"), "3:110"},
      {Declared("    name As String * 0\n"), "3:116"},
      {Declared("    count As Integer * 4\n"), "3:117"},
      {Declared("    v As Variant\n"), "3:111"},
      {Declared("    o As Object\n"), "3:111"},
  });
}

TEST(StructureDeclarations, AStructureHoldingItselfIsReportedOnce) {
  ExpectErrorRows({
      {Declared("    inner As S\n"), "3:118"},
      {Declared("    items(2) As S\n"), "3:118"},
      {"Module M\n  Structure A\n    b As B\n  End Structure\n"
       "  Structure B\n    a As A\n  End Structure\nEnd Module\n",
       "3:118 6:118"},
  });
}

TEST(StructureDeclarations, RestrictedCompilesRefusePointerLikeFields) {
  ExpectErrorRows({
      {Declared("    p As Ptr\n"), "3:133"},
      {Declared("    c As Class\n"), "3:133"},
      {Declared("    w As WindowPtr\n"), "3:133"},
      {Declared("    s As CString\n"), "3:133"},
      {Declared("    s As PString\n"), "3:133"},
      {Declared("    w As WString\n"), "3:111"},
      {Declared("    n As Integer\n    d As Double\n"), ""},
  });
}

TEST(StructureDeclarations, RestrictedRefusalReachesFieldsTheParseSkips) {
  ExpectErrorRows({
      {"#if False\n" + Declared("    p As Ptr\n") + "#endif\n", "4:133"},
  });
}

TEST(StructureMembers, LookupErrors) {
  std::string s = Declared("    x As Integer\n") + "Dim v As M.S\n";
  ExpectErrorRows({
      {s + "v.Size = 4\n", "7:115"},
      {s + "Dim n As Integer = v.Size(1)\n", "7:6"},
      {s + "Dim t As String = v.StringValue\n", "7:7 7:2"},
      {s + "Dim t As String = v.StringValue(True, 2)\n", "7:6 7:2"},
      {s + "v.x\n", "7:15"},
      {s + "Dim n As Integer = v.missing\n", "7:11"},
      {s + "Dim n As Integer = v.x(1)\n", "7:6"},
  });
}

TEST(StructuresRun, FieldsNestedStructuresAndSize) {
  EXPECT_EQ((Reports{"3", "7", "12", "16", "16", "5", "3", "-2"}),
            RunStructures("Module M\n"
                       "  Public Structure P\n    x As Integer\n    y As Integer\n  End Structure\n"
                       "  Public Structure Box\n    a As P\n    b As P\n  End Structure\n"
                       "  Function BoxSize() As Integer\n    Return Box.Size\n  End Function\n"
                       "End Module\n"
                       "Dim s As M.P\ns.x = 3.2\ns.y = 7\nReport(s.x)\nReport(s.y)\n"
                       "Dim b As M.Box\nb.a = s\nb.b.x = 5\nb.a.y = b.a.y + 5\n"
                       "Report(b.a.y)\nReport(b.Size)\nReport(M.BoxSize)\nReport(b.b.x)\n"
                       "Dim c As M.Box = b\nc.a.x = -2\nReport(b.a.x)\nReport(c.a.x)\n"));
}

// The assigned value's calls run before the element's address is taken, so
// a Redim among them never leaves the store aiming into a freed buffer.
TEST(StructuresRun, AValueThatMovesTheArrayIsComputedFirst) {
  EXPECT_EQ((Reports{"7", "1000"}),
            RunStructures("Module M\n"
                          "  Public Structure P\n    x As Integer\n    y As Integer\n  End Structure\n"
                          "End Module\n"
                          "Dim a(1) As M.P\n"
                          "Function Grow() As Integer\n  Redim a(1000)\n  Return 7\nEnd Function\n"
                          "a(0).x = Grow()\nReport(a(0).x)\nReport(UBound(a))\n"));
}

TEST(StructuresRun, StringValueInBothByteOrders) {
  EXPECT_EQ((Reports{"4", std::string("\x04\x03\x02\x01\x09"), std::string("\x01\x02\x03\x04\x09"), "16909060",
                     "16909060", "16961", "16706", "0", "16909060"}),
            RunStructures("Module M\n"
                          "  Public Structure Rec\n    n As Integer\n    b As UInt8\n  End Structure\n"
                          "  Public Structure Half\n    h As Int16\n    pad As Int16\n  End Structure\n"
                          "End Module\n"
                          "Dim s As M.Rec\ns.n = &h01020304\ns.b = 9\n"
                          "Report(s.Size - 1)\n"
                          "ReportText(s.StringValue(True))\nReportText(s.StringValue(False))\n"
                          // Reading in the other order leaves the structure as it was.
                          "Report(s.n)\n"
                          "Dim t As M.Rec\nt.StringValue(False) = s.StringValue(False)\nReport(t.n)\n"
                          // A shorter string fills the rest with zero bytes.
                          "Dim h As M.Half\nh.pad = 5\nh.StringValue(True) = \"AB\"\nReport(h.h)\n"
                          "h.StringValue(False) = \"AB\"\nReport(h.h)\nReport(h.pad)\n"
                          // A longer one is cut at the structure's size.
                          "t.StringValue(True) = s.StringValue(True) + \"xyz\"\nReport(t.n)\n"));
}

}  // namespace
