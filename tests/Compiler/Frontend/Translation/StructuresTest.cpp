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

// The string-field entries the standard run does not link.
Reports RunStructures(std::string const& script) {
  return RunReports(script, {{"RuntimeGetStructureString", (void*)&RuntimeGetStructureString},
                             {"RuntimeSetStructureWString", (void*)&RuntimeSetStructureWString}});
}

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
      // S only holds the cycle of A and B: S's line is not part of it.
      {"Module M\n  Structure S\n    a As A\n    n As Integer\n  End Structure\n"
       "  Structure A\n    b(1) As B\n  End Structure\n"
       "  Structure B\n    x As Integer\n    a As A\n  End Structure\nEnd Module\n",
       "7:118 11:118"},
  });
}

// Every line of a long cycle, and only those, through a chain that enters it.
TEST(StructureDeclarations, ALongCycleIsReportedOnEachOfItsLines) {
  std::string text = "Module M\n";
  std::string expected;
  int const length = 300;
  for (int i = 0; i < length; ++i) {
    int held = i == 0 ? length - 1 : i - 1;
    text += "  Structure C" + std::to_string(i) + "\n    x As C" + std::to_string(held) + "\n  End Structure\n";
    expected += (expected.empty() ? "" : " ") + std::to_string(3 + 3 * i) + ":118";
  }
  text += "  Structure Outside\n    c As C7\n  End Structure\nEnd Module\n";
  ExpectErrorRows({{text, expected}});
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

TEST(StructureDeclarations, ArrayFieldLinesReportTheirErrors) {
  ExpectErrorRows({
      {Declared("    items(3) As Object\n"), "3:111"},
      {Declared("    items(3) As String\n"), "3:110"},
      {Declared("    items(3) As WString\n"), "3:111"},
      {Declared("    items(&h80000000) As Integer\n"), "3:30"},
      {Declared("    items(3) As Ptr\n"), "3:133"},
      {Declared("    items(3) As CString * 8\n"), "3:133"},
      {Declared("    names(9) As String * 16\n    flags(0) As Boolean\n"), ""},
  });
}

// Hexadecimal sizes and bounds are unsigned and taken by value; a structure
// of 2 GiB or more has sizes and offsets no Int32 can carry.
TEST(StructureDeclarations, SizesAreTakenByValueAndBounded) {
  ExpectErrorRows({
      {Declared("    name As String * &h10\n    items(&h3) As Int16\n"), ""},
      {Declared("    w As WString * &hFFFFFFF0\n"), "2:137"},
      {Declared("    items(300000000) As Double\n"), "2:137"},
      {Declared("    items(200000000) As Double\n"), ""},
  });
}

// Pushed word by word, a structure this large would move the stack past
// every guard; by reference it travels as an address.
TEST(StructureDeclarations, LargeStructuresNeverTravelByValue) {
  std::string big = "Module M\n  Structure Big\n    pad(8192) As Integer\n  End Structure\n"
                    "  Structure Fits\n    pad(8191) As Integer\n  End Structure\n";
  ExpectErrorRows({
      {big + "  Sub Take(b As Big)\n  End Sub\nEnd Module\n", "8:137"},
      {big + "  Function Give() As Big\n  End Function\nEnd Module\n", "8:137"},
      {big + "  Delegate Sub D(n As Integer, b As Big)\nEnd Module\n", "8:137"},
      {big + "End Module\nClass C\n  Sub Take(n As Integer, b As M.Big)\n  End Sub\nEnd Class\n", "10:137"},
      {big + "  Interface I\n    Sub Take(b As Big)\n    Function Give() As Big\n  End Interface\nEnd Module\n",
       "9:137 10:137"},
      {big + "End Module\nClass C\n  Event Changed(n As Integer, b As M.Big)\n  Event Asked() As M.Big\n"
             "End Class\n",
       "10:137 11:137"},
      {big + "  Sub Take(ByRef b As Big)\n  End Sub\n  Sub Near(f As Fits)\n  End Sub\n"
             "  Delegate Sub D(ByRef b As Big)\n  Interface I\n    Sub Take(ByRef b As Big)\n"
             "    Sub Near(f As Fits)\n  End Interface\nEnd Module\n"
             "Class C\n  Event Changed(ByRef b As M.Big)\nEnd Class\n",
       ""},
  });
}

TEST(StructureDeclarations, RestrictedRefusalReachesFieldsTheParseSkips) {
  ExpectErrorRows({
      {"Const kOff = False\n#if kOff\n" + Declared("    p As Ptr\n") + "#endif\n", "5:133"},
      {"#if False\n" + Declared("    p As Ptr\n") + "#endif\n", ""},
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

TEST(StructureMembers, FieldAccessErrors) {
  std::string s = Declared("    vals(3) As Integer\n    name As String * 4\n    c As CString * 4\n") +
                  "Dim v As M.S\n";
  ExpectErrorRows({
      {s + "Dim n As Integer = v.vals\n", "9:7"},
      {s + "Dim n As Integer = v.vals(1, 2)\n", "9:6"},
      {s + "v.vals = 3\n", "9:7"},
      {s + "v.vals(1)\n", "9:15"},
      {s + "Dim t As String = v.name(1)\n", "9:6 9:2"},
      {s + "v.c(2) = \"x\"\n", "9:6"},
      {s + "v.name\n", "9:15"},
      {s + "v.vals(\"one\") = 1\n", "9:2"},
      {s + "Dim n As Integer = M.S.Size(1)\nM.S.Size = 2\n", "9:6 9:2 10:115"},
  });
}

TEST(StructuresRun, FieldsNestedStructuresAndSize) {
  EXPECT_EQ(ExpectedReports("structures/fields_nested_and_size"),
            RunStructures(ScriptFile("structures/fields_nested_and_size")));
}

// The assigned value's calls run before the element's address is taken, so
// a Redim among them never leaves the store aiming into a freed buffer.
TEST(StructuresRun, AValueThatMovesTheArrayIsComputedFirst) {
  EXPECT_EQ(ExpectedReports("structures/value_moving_the_array"),
            RunStructures(ScriptFile("structures/value_moving_the_array")));
}

// The same for string and array fields: a call in the value or the index
// that moves the array runs before the element's address is taken.
TEST(StructuresRun, ValuesAndIndexesThatMoveTheArrayAreComputedFirst) {
  EXPECT_EQ(ExpectedReports("structures/values_and_indexes_moving_the_array"),
            RunStructures(ScriptFile("structures/values_and_indexes_moving_the_array")));
}

TEST(StructuresRun, StringFieldsKeepTheirTextInsideTheField) {
  EXPECT_EQ(ExpectedReports("structures/string_fields"),
            RunStructures(ScriptFile("structures/string_fields")));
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
