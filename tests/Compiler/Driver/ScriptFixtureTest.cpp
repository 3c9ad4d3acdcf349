// Every tests/scripts/frontend/<case>.qxs through the compile road; its qxc
// output (with the TAC when the first line is "' tac") and exit status must
// match <case>.expected, which ends with "exit: N".
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CompileRoad.h"
#include "support/ReadFile.h"

namespace {

std::vector<std::string> Cases() {
  std::vector<std::string> cases;
  if (DIR* dir = opendir(QX_SCRIPT_DIR)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qxs") == 0)
        cases.push_back(name.substr(0, name.size() - 4));
    }
    closedir(dir);
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

class ScriptFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptFixtureTest, OutputMatches) {
  std::string base = std::string(QX_SCRIPT_DIR) + "/" + GetParam();
  std::string text = ReadFile(base + ".qxs");
  bool tac = text.compare(0, 5, "' tac") == 0;
  RoadResult result = RunRoad(text);
  std::string actual = QxcOutput(result, tac) + "exit: " + std::to_string(QxcStatus(result)) + "\n";
  EXPECT_EQ(actual, ReadFile(base + ".expected")) << base;
}

INSTANTIATE_TEST_SUITE_P(Frontend, ScriptFixtureTest, ::testing::ValuesIn(Cases()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
