// Structural errors of the pre-pass: compile error 1 on the right lines, one
// report each, a null unit, and a delegate and flag that do not outlive the call.
#include "Compiler/Miner/DeclarationParserTestSupport.h"

namespace {

struct ErrorCase {
  char const* name;
  char const* source;
  std::vector<unsigned int> lines;
};

class ErrorLineTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorLineTest, ReportsEachErrorOnceOnItsLine) {
  RecordingDelegate delegate;
  EXPECT_EQ("<null>", UnitText(GetParam().source, &delegate));
  std::vector<unsigned int> lines;
  for (auto const& e : delegate.errors) {
    EXPECT_EQ(1, e.code);
    EXPECT_EQ(e.startLine, e.endLine);
    EXPECT_EQ(-1, e.startColumn);
    EXPECT_TRUE(e.parameters.empty());
    lines.push_back(e.startLine);
  }
  EXPECT_EQ(GetParam().lines, lines);
}

ErrorCase const kErrorCases[] = {
    {"ScopeEndMismatch", "Sub A()\n  x = 1\nEnd Function\nSub B()\nEnd Sub\n", {2}},
    {"NameNotIdentifier", "Sub 5()\nEnd Sub\n\nConst If = 3\n", {0, 3}},
    // The end of the input is reported at the line of what it cut short.
    {"EndOfInputInBody", "Sub A()\n  x = 1\n", {0}},
    {"ClassWithoutEnd", "Class C\n  Sub F()\n  End Sub\n", {0}},
    {"TwoErrorsInOrder", "Class C\nEnd Module\nModule M\nEnd Class\n", {1, 3}},
    {"InterfaceErrors", "Interface I\nEnd Sub\nInterface J\n", {1, 2}},
    {"PropertyBlockEndsAtEndClass",
     "Class C\n  Property P As Integer\n    Get\n    End Get\nEnd Class\n  x As Integer\n"
     "End Class\n",
     {4}},
    {"GlobalSubInClass", "Class C\n  Global Sub F()\n  End Sub\nEnd Class\n", {2}},
    {"ModuleEndOfInput", "Module M\n  Const K = 1\n", {0}},
    {"EnumOfObjects", "Module M\n  Enum E As Object\n    A\n  End Enum\nEnd Module\n", {1}},
    {"TooManyDimensions",
     "Function F() As Integer(,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
     ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
     ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,)\n"
     "End Function\n",
     {0}},
    {"FieldBoundOutOfRange",
     "Module M\n  Structure S\n    a(5000000000) As Integer\n  End Structure\nEnd Module\n", {2}},
};

INSTANTIATE_TEST_SUITE_P(Sources, ErrorLineTest, ::testing::ValuesIn(kErrorCases),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(DeclarationParserErrors, LaterCallsAndHostStringsReachNoDelegate) {
  RecordingDelegate delegate;
  EXPECT_EQ("<null>", UnitText("Class C\n", &delegate));
  ASSERT_EQ(1u, delegate.errors.size());
  // The flag is not left set: a clean text afterwards succeeds.
  EXPECT_EQ("", UnitText("\n"));
  std::unique_ptr<MethodSymbol> m(ExtractMethodDeclaration(string("Sub 5()"), nullptr));
  ASSERT_TRUE(m);
  EXPECT_EQ(string(""), m->Name());
  EXPECT_EQ(1u, delegate.errors.size());
}

TEST(DeclarationParserErrors, ErrorsWithoutDelegateStillFail) {
  EXPECT_EQ("<null>", UnitText("Sub A()\n"));
}

}  // namespace
