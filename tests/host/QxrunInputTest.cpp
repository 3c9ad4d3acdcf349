// qxrun refuses what it cannot take as a script: a missing or unreadable
// file, a directory, a device without end, a file past its size limit. Each
// ends with exit status 3 and one line on standard error, before the
// plug-in is loaded; a script of exactly the limit runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/Spawn.h"

namespace {

constexpr size_t kLargestScriptBytes = 16 * 1024 * 1024;  // qxrun's limit

struct Refusal {
  char const* what;
  std::string path;
  char const* says;
};

// A script of `bytes` bytes for the stand-in plug-in: one print command,
// then one line of spaces.
std::string ScriptOfSize(size_t bytes) {
  std::string path = testing::TempDir() + "qxrun_input_" + std::to_string(bytes) + ".qxs";
  std::string text = "print at the limit\n";
  text.resize(bytes, ' ');
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

int RunQxrun(std::string const& path, std::string* out, std::string* err) {
  return Spawn({QXRUN, "--plugin", FAKE_PLUGIN, path}, "", out, err);
}

TEST(QxrunInput, RefusedWithOneLineAndStatus3) {
  Refusal const cases[] = {
      {"missing file", "no/such/script.qxs", "cannot read no/such/script.qxs: No such file or directory"},
      {"directory", testing::TempDir(), "is a directory"},
      {"device without end", "/dev/zero", "is larger than 16 MiB (16777216 bytes)"},
      {"read error", "/proc/self/mem", "cannot read /proc/self/mem: Input/output error"},
      {"one byte past the limit", ScriptOfSize(kLargestScriptBytes + 1), "is larger than 16 MiB (16777216 bytes)"},
  };
  for (Refusal const& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunQxrun(c.path, &out, &err), 3) << c.what;
    EXPECT_EQ(out, "") << c.what;
    EXPECT_EQ(err.rfind("qxrun: ", 0), 0u) << c.what << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.what << ": " << err;
  }
  std::remove(cases[4].path.c_str());
}

TEST(QxrunInput, AScriptOfExactlyTheLimitRuns) {
  std::string out, err;
  std::string path = ScriptOfSize(kLargestScriptBytes);
  EXPECT_EQ(RunQxrun(path, &out, &err), 0) << err;
  std::remove(path.c_str());
  EXPECT_EQ(out, "at the limit\n");
  EXPECT_EQ(err, "");
}

}  // namespace
