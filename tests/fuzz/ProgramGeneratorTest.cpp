// The program generator over its fixed family of inputs (the fuzzer's
// seeds): most programs compile, every one that compiles runs to its end or
// its budget without a fault, and every differential check in them agrees.
// And the folding table: every operator over every pair of kinds and edge
// values, folded and computed alike. Each script compiles and runs in a
// forked child, since a fault may end the process. With QX_GENERATOR_DUMP
// set to a directory, each generated program and what became of it is
// written there; with QX_GENERATOR_REPLAY set to a script's path, that
// script is compiled and run with the generated programs' context, and its
// errors and mismatches said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FoldReporters.h"
#include "FoldingChecks.h"
#include "FuzzHost.h"
#include "ProgramGenerator.h"
#include "support/ForkedRun.h"

namespace {

// The sanitizer build, some ten times slower, keeps to the fuzzer's seed
// programs (tools/fuzz.sh writes the first 64).
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kPrograms = 64;
#else
constexpr unsigned kPrograms = 160;
#endif
constexpr uint64_t kRunBudgetNs = 500000000;
constexpr unsigned kWallSeconds = 30;

int sReportFd = -1;

void Emit(std::string const& line) {
  std::string text = line + "\n";
  if (write(sReportFd, text.data(), text.size()) < 0) _exit(5);
}

void EmitChecks() {
  Emit("seen " + std::to_string(FoldChecksSeen()));
  for (std::string const& m : FoldMismatches()) Emit("mismatch " + m);
}

struct Outcome {
  std::vector<std::string> errors, mismatches;
  size_t seen = 0;
  bool ran = false;
  std::string end;  // how the child ended: "exit N" or "signal N"
  bool Clean() const { return end == "exit 0" || end == "signal 14"; }
};

Outcome CompileAndRun(std::string const& source) {
  static bool started = false;
  if (!started) {
    FuzzStartHost();
    started = true;
  }
  Outcome outcome;
  std::string text;
  bool forked = ForkedRun(
      [&](int fd) {
        sReportFd = fd;
        FuzzScript script(source, NewFoldContext("generated.qxs"));
        for (std::string const& e : script.Errors()) Emit("error " + e);
        if (script.Compiled()) {
          Emit("ran");
          ClearFoldChecks();
          if (!FuzzRunInChild(script, kRunBudgetNs, kWallSeconds, &EmitChecks)) Emit("objects left");
          EmitChecks();
        }
        _exit(0);
      },
      &text, &outcome.end);
  if (!forked) {
    outcome.end = "no pipe";
    return outcome;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind("error ", 0) == 0) outcome.errors.push_back(line.substr(6));
    else if (line.rfind("mismatch ", 0) == 0) outcome.mismatches.push_back(line.substr(9));
    else if (line.rfind("seen ", 0) == 0) outcome.seen = std::stoul(line.substr(5));
    else if (line == "ran") outcome.ran = true;
    else if (line == "objects left") outcome.end += ", objects left";
  }
  return outcome;
}

void Dump(std::string const& name, std::string const& source, Outcome const& outcome) {
  char const* dir = std::getenv("QX_GENERATOR_DUMP");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/" + name + ".qxs") << source;
  std::ofstream out(std::string(dir) + "/" + name + ".txt");
  for (std::string const& e : outcome.errors) out << e << "\n";
  for (std::string const& m : outcome.mismatches) out << m << "\n";
  out << "seen " << outcome.seen << "\n" << outcome.end << "\n";
}

TEST(GeneratedPrograms, MostCompileAndEveryOneRunsCleanly) {
  unsigned compiled = 0;
  size_t checks = 0;
  for (unsigned i = 0; i < kPrograms; ++i) {
    std::vector<uint8_t> bytes = GeneratorSeed(i);
    GeneratedProgram program = GenerateProgram(bytes.data(), bytes.size());
    Outcome outcome = CompileAndRun(program.source);
    Dump("program-" + std::to_string(i), program.source, outcome);
    EXPECT_TRUE(outcome.Clean()) << "program " << i << " ended: " << outcome.end;
    for (std::string const& m : outcome.mismatches) {
      int tag = std::atoi(m.c_str() + 6);
      ADD_FAILURE() << "program " << i << ": " << m << "\n  " << program.checks.at(size_t(tag));
    }
    if (outcome.ran) ++compiled;
    checks += outcome.seen;
  }
  // A generator whose programs fail to compile finds nothing.
  EXPECT_GE(compiled * 10, kPrograms * 7) << compiled << " of " << kPrograms << " programs compiled";
  EXPECT_GT(checks, size_t(kPrograms)) << "differential checks made";
}

TEST(GeneratedPrograms, Replay) {
  char const* path = std::getenv("QX_GENERATOR_REPLAY");
  if (!path) GTEST_SKIP() << "QX_GENERATOR_REPLAY names no script";
  std::ifstream in(path);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Outcome outcome = CompileAndRun(source);
  for (std::string const& e : outcome.errors) std::printf("%s\n", e.c_str());
  for (std::string const& m : outcome.mismatches) std::printf("%s\n", m.c_str());
  std::printf("%zu checks seen, %s\n", outcome.seen, outcome.end.c_str());
}

// The table, one script per left operand's kind.
TEST(FoldingTable, FoldedAndComputedAgree) {
  std::map<int, FoldScript> scripts;
  size_t excluded = 0, refused = 0;
  for (FoldCase const& c : EveryFoldCase()) {
    FoldScript& script = scripts.emplace(int(c.left.kind), FoldScript()).first->second;
    if (LanguageDefinedDifference(c)) ++excluded;
    else if (!script.Add(c)) ++refused;
  }
  size_t checked = 0;
  for (auto const& [kind, script] : scripts) {
    if (script.Count() == 0) continue;
    std::string source = script.Script("FoldAll") + "FoldAll\n";
    Outcome outcome = CompileAndRun(source);
    Dump("folding-" + std::to_string(kind), source, outcome);
    std::vector<std::string> descriptions = script.Descriptions();
    EXPECT_TRUE(outcome.ran) << "kind " << kind << " did not compile: "
                             << (outcome.errors.empty() ? outcome.end : outcome.errors[0]);
    EXPECT_TRUE(outcome.Clean()) << "kind " << kind << " ended: " << outcome.end;
    EXPECT_EQ(outcome.seen, script.Count()) << "kind " << kind;
    for (std::string const& m : outcome.mismatches) {
      int tag = std::atoi(m.c_str() + 6);
      ADD_FAILURE() << m << "\n  " << descriptions.at(size_t(tag));
    }
    checked += script.Count();
  }
  EXPECT_GT(checked, 5000u);
  EXPECT_GT(excluded, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
