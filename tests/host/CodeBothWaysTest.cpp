// Every script of the corpus compiled and run twice through the host's
// script object, once with the code generator's improvements on and once
// with them off: both runs must print the same, report the same compile and
// run-time errors and end the same way. The corpus: the tests' and the
// examples' .qxs scripts and the script snippets of the tests' sources (as
// the fuzzers' seeds are made). Each run is a forked child, since a script
// may loop forever (it is let go past a budget of processor time, seen at the
// host's yields) or a fault may end the process; how the child ends is part
// of what is compared. The corpus is split into shards that run apart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Compiler/compiler.h"
#include "Plugin/QXScript.h"
#include "host/HostObjects.h"
#include "host/HostResolver.h"
#include "host/HostStrings.h"
#include "host/PluginSession.h"
#include "host/RunnerContext.h"
#include "host/qxrun/ScriptContext.h"
#include "host/StaticEngineRuntime.h"
#include "support/ForkedRun.h"
#include "support/ReadFile.h"
#include "TestContext.h"

// A script may ask for more memory than there is; the engine must see the
// failure, as an optimised host's allocator would report it.
extern "C" char const* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

constexpr int kShards = 8;
constexpr uint64_t kRunBudgetNs = 2000000000;
constexpr unsigned kWallSeconds = 60;
constexpr size_t kLongestTranscript = 1 << 20;

namespace fs = std::filesystem;

std::vector<std::string> Corpus() {
  std::vector<std::string> scripts;
  for (char const* dir : {QX_SOURCE_DIR "/tests", QX_SOURCE_DIR "/examples", QX_SNIPPET_DIR}) {
    if (!fs::is_directory(dir)) continue;
    for (auto const& entry : fs::recursive_directory_iterator(dir)) {
      std::string path = entry.path().string();
      bool script = entry.path().extension() == ".qxs" || std::string(dir) == QX_SNIPPET_DIR;
      if (entry.is_regular_file() && script) scripts.push_back(path);
    }
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

void StartHost() {
  static bool started = false;
  if (started) return;
  started = true;
  BindStaticEngineRuntime();
  ZORVPluginMain(&HostResolve);
}

uint64_t sRunStart = 0;

// The child's processor time: a loaded machine slows a run down but does not
// make it use more of it, so a budget of it stays fair.
uint64_t ChildNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}
int sFd = -1;

void Emit(std::string const& text) {
  if (sFd >= 0 && write(sFd, text.data(), text.size()) < 0) _exit(5);
}

size_t sWritten = 0;

// Every line of a run's transcript; a script that prints without end is
// cut short, the same way both times.
void Line(std::string const& text) {
  sWritten += text.size() + 1;
  if (sWritten < kLongestTranscript) Emit(text + "\n");
}

void Report(std::string const& text) { Line("report " + text); }

void CheckRunTime() {
  if (ChildNanoseconds() - sRunStart <= kRunBudgetNs) return;
  Emit("runaway\n");
  _exit(0);
}

// In the child: the script's compile and run, written to fd as it happens.
[[noreturn]] void RunChild(std::string const& source, std::string const& name, bool improved, int fd) {
  signal(SIGALRM, SIG_DFL);
  alarm(kWallSeconds);
  sFd = fd;
  SetEngineCodeImprovements(improved);
  ScriptEvents events;
  events.print = [](std::string const& text) { Line("print " + text); };
  int prompts = 0;
  events.input = [&prompts](std::string const& prompt, std::string* answer) {
    Line("input " + prompt);
    if (++prompts > 3) return false;
    *answer = "42";
    return true;
  };
  events.compileError = [](unsigned line, int number, std::string const& text) {
    Line("compile error " + std::to_string(number) + " at " + std::to_string(line) + ": " + text);
  };
  events.runtimeError = [](unsigned line, std::string const& exceptionClass, std::string const& raised) {
    Line("runtime error " + exceptionClass + " (" + raised + ") at " + std::to_string(line));
  };
  ScriptSession session(events);
  SetTestReportSink(&Report);
  HostObject* context = NewScriptContext(name, {"one", "two"});
  std::string why;
  bool accepted = session.SetSource(source, &why) && session.SetContext(context, &why);
  HostUnlockObject(context);
  if (!accepted) Line("refused " + why);
  HostSetYieldHook(&CheckRunTime);
  sRunStart = ChildNanoseconds();
  int state = session.Run();
  HostSetYieldHook(nullptr);
  Line("state " + std::to_string(state));
  _exit(0);
}

// What one way of compiling gives: the child's transcript and its end.
std::string Outcome(std::string const& source, std::string const& name, bool improved) {
  std::string transcript, end;
  if (!ForkedRun([&](int fd) { RunChild(source, name, improved, fd); }, &transcript, &end)) return "no pipe";
  transcript += end + "\n";
  // A runaway run is cut wherever its budget ended; only that it ran away counts.
  if (transcript.find("runaway\n") != std::string::npos) return "runaway\n";
  return transcript;
}

class CodeBothWays : public ::testing::TestWithParam<int> {};

TEST_P(CodeBothWays, ImprovedAndPlainCodeBehaveAlike) {
  StartHost();
  std::vector<std::string> corpus = Corpus();
  ASSERT_GT(corpus.size(), 100u) << "the corpus is missing";
  int compared = 0;
  for (size_t i = size_t(GetParam()); i < corpus.size(); i += kShards) {
    std::string source = ReadFile(corpus[i]);
    std::string name = fs::path(corpus[i]).filename().string();
    std::string improved = Outcome(source, name, true);
    std::string plain = Outcome(source, name, false);
    EXPECT_EQ(improved, plain) << corpus[i];
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, CodeBothWays, ::testing::Range(0, kShards));

}  // namespace
