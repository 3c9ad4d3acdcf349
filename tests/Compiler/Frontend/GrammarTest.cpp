// The grammar as bison builds it: one shift/reduce conflict where a module
// member begins with Delegate, resolved by shifting, and the state count.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ParserTestSupport.h"

namespace {

std::string ReadFile(char const* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The body of "State n" in the report.
std::string StateText(std::string const& report, int state) {
  std::string head = "\nState " + std::to_string(state) + "\n";
  size_t at = report.find(head);
  if (at == std::string::npos) return std::string();
  size_t end = report.find("\nState ", at + head.size());
  return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(GrammarReport, OneConflictAndTheStateCount) {
  std::string report = ReadFile(QX_GRAMMAR_REPORT);
  ASSERT_FALSE(report.empty());
  std::regex conflictLine(R"(\nState (\d+) conflicts: (.*)\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(report, match, conflictLine));
  EXPECT_EQ(match[2].str(), "1 shift/reduce");
  int conflictState = std::stoi(match[1].str());
  std::string rest = match.suffix().str();
  EXPECT_FALSE(std::regex_search(rest, match, std::regex(R"(\nState \d+ conflicts)")));

  // The conflict: after an access scope in a module, Delegate either starts
  // a delegate declaration or is a property's reserved name; shift wins.
  std::string state = StateText(report, conflictState);
  EXPECT_NE(state.find("module_member: access_scope"), std::string::npos);
  EXPECT_TRUE(std::regex_search(state, std::regex(R"(\n    Delegate +shift, and go to state \d+)")));
  EXPECT_NE(state.find("Delegate  [reduce using rule 150 (opt_shared)]"), std::string::npos);

  // States are numbered from 0; bison folds the accepting step into the
  // state after program $end.
  int states = 0;
  while (report.find("\nState " + std::to_string(states) + "\n\n") != std::string::npos) ++states;
  EXPECT_EQ(states, 784);
  EXPECT_NE(report.find("$accept: program $end \xE2\x80\xA2\n\n    $default  accept"),
            std::string::npos);

  // 450 rules after bison's rule 0.
  EXPECT_NE(report.find("\n  450 endif_directive: HashEndIf EOL\n"), std::string::npos);
  EXPECT_EQ(report.find("\n  451 "), std::string::npos);
}

}  // namespace
