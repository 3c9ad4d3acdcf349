// The pre-pass's conditional compilation at the top level, against a scripted
// foresight: which branches it records, which it skips as the parse will
// (the lexer's skipping, a whole method ending a skip), what it asks, and a
// block whose conditions the foresight cannot tell read whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Compiler/Miner/DirectiveForesight.h"
#include "DeclarationParserTestSupport.h"

namespace {

// Answers by condition text (blanks at either end dropped); "#elseif " in
// front of a key answers only for #elseif lines. Anything else is unknown.
class ScriptedForesight : public DirectiveForesight {
 public:
  explicit ScriptedForesight(std::map<std::string, Outcome> answers) : mAnswers(std::move(answers)) {}
  Outcome Foresee(bool elseIf, string const& condition) override {
    std::string text = condition.CString();
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    std::string key = (elseIf ? "#elseif " : "") + text;
    asked.push_back(key);
    auto it = mAnswers.find(key);
    return it == mAnswers.end() ? kUnknown : it->second;
  }
  std::vector<std::string> asked;

 private:
  std::map<std::string, Outcome> mAnswers;
};

struct DirectiveCase {
  char const* name;
  char const* source;
  std::map<std::string, DirectiveForesight::Outcome> answers;
  char const* recorded;  // the unit's declaration text
  std::vector<std::string> asked;
};

std::ostream& operator<<(std::ostream& out, DirectiveCase const& c) { return out << c.name; }

constexpr auto T = DirectiveForesight::kTrue;
constexpr auto F = DirectiveForesight::kFalse;

class PrePassDirectives : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(PrePassDirectives, RecordTheBranchesTheParseCompiles) {
  DirectiveCase const& c = GetParam();
  ScriptedForesight foresight(c.answers);
  AssertCapture capture;
  std::unique_ptr<UnitSymbolTable> unit(
      ParseDeclarations(string(""), string(c.source), nullptr, &foresight));
  ASSERT_TRUE(unit);
  EXPECT_EQ(std::string(unit->MakePrototype().CString()), c.recorded);
  EXPECT_EQ(foresight.asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrePassDirectives,
    ::testing::Values(
        DirectiveCase{"TakenThenElse",
                      "#if A\nConst k = \"a\"\n#else\nConst k = \"b\"\n#endif\nConst z = 1\n",
                      {{"A", T}},
                      "Const k = \"a\"\nConst z = 1\n",
                      {"A"}},
        DirectiveCase{"NotTakenThenElse",
                      "#if A Then\nConst k = \"a\"\n#else\nConst k = \"b\"\n#endif\n",
                      {{"A", F}},
                      "Const k = \"b\"\n",
                      {"A"}},
        // The first #elseif whose condition holds; the later ones are not asked.
        DirectiveCase{"ElseIfChain",
                      "#if A\nSub F1()\nEnd Sub\n#elseif B\nSub F2()\nEnd Sub\n#elseif C Then\n"
                      "Sub F3()\nEnd Sub\n#else\nSub F4()\nEnd Sub\n#endif\n",
                      {{"A", F}, {"#elseif B", F}, {"#elseif C", T}},
                      "Sub F3()\nEnd Sub\n",
                      {"A", "#elseif B", "#elseif C"}},
        DirectiveCase{"NestedInSkippedAndTaken",
                      "#if A\n#if B\nDim x As Integer\n#else\nDim y As Integer\n#endif\n#else\n"
                      "#if C\nDim z As Integer\n#endif\n#endif\n",
                      {{"A", T}, {"B", F}},
                      "Dim y As Int32\n",
                      {"A", "B"}},
        // The lexer's skip ends after a whole method: what follows is read.
        DirectiveCase{"SkipEndsAfterAWholeMethod",
                      "#if A\nSub Skipped()\nEnd Sub\nSub Read()\nEnd Sub\n#endif\n",
                      {{"A", F}},
                      "Sub Read()\nEnd Sub\n",
                      {"A"}},
        DirectiveCase{"UnknownReadsEveryBranch",
                      "#if K\nConst k = 1\n#elseif A\nConst k = 2\n#else\nConst k = 3\n#endif\n",
                      {{"#elseif A", T}},
                      "Const k = 1\nConst k = 2\nConst k = 3\n",
                      {"K"}},
        // Inside a block read whole nothing is asked.
        DirectiveCase{"NestedInUnknown",
                      "#if K\n#if A\nConst a = 1\n#else\nConst b = 2\n#endif\n#endif\n",
                      {{"A", T}},
                      "Const a = 1\nConst b = 2\n",
                      {"K"}},
        DirectiveCase{"UnknownElseIfReadsTheRest",
                      "#if A\nConst a = 1\n#elseif K\nConst b = 2\n#else\nConst c = 3\n#endif\n",
                      {{"A", F}},
                      "Const b = 2\nConst c = 3\n",
                      {"A", "#elseif K"}},
        // The one-line form opens no block: the #else after it belongs to the next one.
        DirectiveCase{"OneLineFormOpensNoBlock",
                      "#if A Then x = 1\n#if B\nConst b = 1\n#else\nConst c = 2\n#endif\n",
                      {{"A", T}, {"B", F}},
                      "Const c = 2\n",
                      {"B"}},
        // Stray directives change nothing; an unclosed block ends with the text.
        DirectiveCase{"StrayAndUnclosed",
                      "#endif\n#else\n#elseif A\nConst a = 1\n#if B\nConst b = 2\n",
                      {{"B", F}},
                      "Const a = 1\n",
                      {"B"}},
        DirectiveCase{"ContinuedConditionAndComment",
                      "#if A _\n  And B ' why\nConst a = 1\n#endif\n",
                      {{"A _\n  And B", F}},
                      "",
                      {"A _\n  And B"}}),
    [](::testing::TestParamInfo<DirectiveCase> const& info) { return std::string(info.param.name); });

// Without foresight every branch is recorded, as before any was asked for.
TEST(PrePassDirectives, WithoutForesightEveryBranchIsRecorded) {
  EXPECT_EQ(UnitText("#if False\nConst k = 1\n#else\nConst k = 2\n#endif\n"),
            "Const k = 1\nConst k = 2\n");
}

}  // namespace
