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
  EXPECT_EQ(ExpectedReports("arrays/elements_and_redim"),
            RunArrays(ScriptFile("arrays/elements_and_redim")));
}

TEST(ArraysRun, ElementsOfEveryWidthAndArraysPassedByReference) {
  EXPECT_EQ(ExpectedReports("arrays/element_widths"),
            RunArrays(ScriptFile("arrays/element_widths")));
}

TEST(ArraysRun, ArrayMethods) {
  EXPECT_EQ(ExpectedReports("arrays/methods"),
            RunArrays(ScriptFile("arrays/methods")));
}

TEST(ArraysRun, ForEachVisitsWhatTheArrayHoldsWhileItRuns) {
  EXPECT_EQ(ExpectedReports("arrays/for_each"),
            RunArrays(ScriptFile("arrays/for_each")));
}

TEST(ArraysRun, BadIndexesAndNilArraysRaiseCatchableExceptions) {
  EXPECT_EQ(ExpectedReports("arrays/bad_indexes"),
            RunArrays(ScriptFile("arrays/bad_indexes")));
  EXPECT_EQ(sNilTests, 4);
}

TEST(ArraysRun, AnOperationKeepsItsArrayWhenTheStatementClearsTheVariable) {
  EXPECT_EQ(ExpectedReports("arrays/kept_while_cleared"),
            RunArrays(ScriptFile("arrays/kept_while_cleared")));
}

TEST(ArraysRun, ColorMembersAndEnumValues) {
  EXPECT_EQ(ExpectedReports("arrays/colors_and_enums"),
            RunArrays(ScriptFile("arrays/colors_and_enums")));
}

}  // namespace
