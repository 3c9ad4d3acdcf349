// Scripts compiled and run by the engine object against a recording engine:
// what they print, what they ask, the compile errors with their lines and
// numbers, run-time errors, yields and host methods called. The checking
// stays here, so a miscompiled script cannot report its own success. Rows
// whose translation is not built yet are skipped with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "EngineTestSupport.h"
#include "host/HostResolver.h"
#include "host/StaticEngineRuntime.h"
#include "Universal/StringBodyCache.h"

namespace {

struct ScriptCase {
  char const* name;
  char const* source;
  std::vector<std::string> answers;  // to Input, in order
  std::vector<std::string> printed;
  std::vector<RecordingEngine::Report> compileErrors;  // number, line from 0
  std::vector<RecordingEngine::Report> runtimeErrors;  // number, line from 1
  int runs = 1;              // the same program run this many times
  int minimumYields = 0;     // over all runs
  char const* skipReason = nullptr;
};

std::ostream& operator<<(std::ostream& out, ScriptCase const& c) { return out << c.name; }

// A host function in the shape of the built-in Str.
stringStorage* HostStr(double value) { return ultoa(long(value)).ExtractStringStorage(); }

// A host function that fails with a script exception.
void HostFail() { RaiseOutOfBoundsException(); }

void HostPause(int32_t ms) { usleep(useconds_t(ms) * 1000); }

int sHostCalls = 0;
void HostBeep(void const* context, int32_t times) {
  if (context == reinterpret_cast<void const*>(0xC0DE)) sHostCalls += times;
}

class ScriptRun : public ::testing::TestWithParam<ScriptCase> {};

}  // namespace

TEST_P(ScriptRun, PrintsAsksAndReportsAsExpected) {
  ScriptCase const& c = GetParam();
  if (c.skipReason && !std::getenv("QX_RUN_WAITING_SCRIPTS")) GTEST_SKIP() << c.skipReason;
  // The substitute host's runtime entries, bound to the runtime linked here.
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  RecordingEngine engine;
  engine.SetContext(reinterpret_cast<void const*>(0xC0DE));
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostBeep), true,
                            "Sub Beep(self As Object, times As Integer)");
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostStr), false, "Function Str(val As Double) As String");
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostFail), false, "Sub Fail()");
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostPause), false, "Sub Pause(ms As Integer)");
  engine.SetSource(c.source, std::strlen(c.source));
  engine.answers = c.answers;
  sHostCalls = 0;
  std::vector<std::string> printed;
  for (int run = 0; run < c.runs; ++run) {
    engine.Run();
    printed.insert(printed.end(), engine.printed.begin(), engine.printed.end());
    engine.printed.clear();
  }
  std::vector<std::string> expected;
  for (int run = 0; run < c.runs; ++run) expected.insert(expected.end(), c.printed.begin(), c.printed.end());
  EXPECT_EQ(printed, expected);
  std::vector<RecordingEngine::Report> errors;
  for (int run = 0; run < c.runs; ++run)
    errors.insert(errors.end(), c.compileErrors.begin(), c.compileErrors.end());
  EXPECT_EQ(engine.compileErrors, errors);
  EXPECT_EQ(engine.runtimeErrors, c.runtimeErrors);
  EXPECT_TRUE(engine.linkFailures.empty()) << (engine.linkFailures.empty() ? "" : engine.linkFailures[0]);
  EXPECT_GE(engine.yields, c.minimumYields);
  if (std::string(c.name) == "host_method") {
    EXPECT_EQ(sHostCalls, 3);
  }
  SetResolver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRun,
    ::testing::Values(
        ScriptCase{"declaration_syntax_error", "Class\nEnd Class\n", {}, {}, {{1, 0}}, {}, 2},
        ScriptCase{"error_on_a_later_line", "Dim a As Integer\n\nClass\nEnd Class\n", {}, {}, {{1, 2}}, {}},
        ScriptCase{"print", "Print(\"Hello\")\n", {}, {"Hello"}, {}, {}, 1, 0, nullptr},
        ScriptCase{"input", "Dim s As String = Input(\"Name?\")\nPrint(\"Hi \" + s)\n",
                   {"Ada"}, {"Hi Ada"}, {}, {}, 1, 0, nullptr},
        ScriptCase{"type_mismatch_line", "Dim i As Integer\n\ni = \"text\"\n", {}, {}, {{2, 2}}, {},
                   1, 0, nullptr},
        // Reported once, and the run ends: nothing after the failing call runs.
        ScriptCase{"unhandled_exception_once", "Fail\nPrint(\"on\")\n", {}, {}, {}, {{9, 1}}, 1, 0,
                   nullptr},
        ScriptCase{"raised_and_unhandled", "Print(\"one\")\nRaise New RuntimeException\nPrint(\"on\")\n", {},
                   {"one"}, {}, {{2, 2}}, 1, 0, nullptr},
        ScriptCase{"stack_overflow_caught",
                   "Sub Deep()\nDeep()\nEnd Sub\nSub Guarded()\nTry\nDeep()\nCatch\nPrint(\"caught\")\n"
                   "End Try\nEnd Sub\nGuarded\nPrint(\"after\")\n",
                   {}, {"caught", "after"}, {}, {}, 1, 0, nullptr},
        ScriptCase{"stack_overflow_caught_by_class",
                   "Sub Deep()\nDeep()\nEnd Sub\nSub Guarded()\nTry\nDeep()\n"
                   "Catch e As StackOverflowException\nPrint(\"caught\")\nEnd Try\nEnd Sub\nGuarded\n",
                   {}, {"caught"}, {}, {}, 1, 0, nullptr},
        ScriptCase{"host_method", "Beep(3)\n", {}, {}, {}, {}, 1, 0, nullptr},
        ScriptCase{"same_globals_every_run",
                   "Dim n As Integer\nn = n + 1\nPrint(Str(n))\n", {}, {"1"}, {}, {}, 3, 0,
                   nullptr},
        // Each pass takes longer than the millisecond between two yields.
        ScriptCase{"yield_at_loop_ends",
                   "Dim i As Integer\nFor i = 1 To 3\nPause(2)\nNext\nPrint(\"done\")\n", {},
                   {"done"}, {}, {}, 1, 3, nullptr}),
    [](::testing::TestParamInfo<ScriptCase> const& info) { return std::string(info.param.name); });

// Long texts freed while a script runs are kept for reuse, and the run's end
// gives them back; the texts built from reused bodies are whole.
TEST(ScriptRunStrings, LongTextsFreedInARunAreKeptUntilItEnds) {
  bool wasCaching = SetStringBodyCaching(true);
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  RecordingEngine engine;
  char const* source =
      "Dim s As String\nDim i As Integer\n"
      "For i = 1 To 2000\n  s = s + \"0123456789\"\n  If i = 1500 Then Print(\"probe\")\nNext\n"
      "Print(s)\n";
  engine.SetSource(source, std::strlen(source));
  size_t keptDuringRun = 0;
  engine.onPrint = [&] { keptDuringRun = CachedStringBodyBytes(); };
  for (int run = 0; run < 2; ++run) {
    engine.printed.clear();
    engine.Run();
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "0123456789";
    ASSERT_EQ(engine.printed.size(), 2u);
    EXPECT_EQ(engine.printed[1], expected);
    EXPECT_GT(keptDuringRun, 0u);
    EXPECT_EQ(CachedStringBodyBytes(), 0u) << "after run " << run;
  }
  EXPECT_TRUE(engine.runtimeErrors.empty());
  SetResolver(nullptr);
  SetStringBodyCaching(wasCaching);
}

// The engine's source is the first length bytes up to a zero byte, with a
// line end of its own; each run compiles the same text again.
TEST(ScriptRunSource, TheTextEndsAtItsLengthOrItsFirstZeroByte) {
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  struct Case {
    std::string text;
    unsigned long length;
    std::vector<std::string> printed;
  } const cases[] = {
      {std::string("Print(\"a\")\n\0Print(\"b\")\n", 23), 23, {"a"}},
      {"Print(\"c\")", 10, {"c"}},
      {"Print(\"d\")\nPrint(\"e\")\n", 11, {"d"}},
      {"", 0, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text.substr(0, c.length));
    RecordingEngine engine;
    engine.SetSource(c.text.data(), c.length);
    for (int run = 0; run < 2; ++run) {
      engine.printed.clear();
      engine.Run();
      EXPECT_EQ(engine.printed, c.printed) << "run " << run;
    }
    EXPECT_TRUE(engine.compileErrors.empty());
    EXPECT_TRUE(engine.runtimeErrors.empty());
  }
  SetResolver(nullptr);
}
