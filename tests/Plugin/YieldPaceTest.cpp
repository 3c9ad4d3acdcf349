// How often a running script lets the host run: about once per millisecond
// of the run, whether a loop's pass takes nanoseconds or milliseconds, in
// loops and in recursion without loops, with the generator's improvements
// on and off. The gaps are measured in the thread's processor time, which a
// loaded machine does not stretch.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Compiler/compiler.h"
#include "EngineTestSupport.h"
#include "host/HostResolver.h"
#include "host/StaticEngineRuntime.h"
#include "Universal/YieldPacer.h"

namespace {

uint64_t ThreadNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t sStart = 0;
int32_t HostMillis() { return int32_t((MonotonicNanoseconds() - sStart) / 1000000); }
void HostPause(int32_t ms) { usleep(useconds_t(ms) * 1000); }

struct Paced {
  int yields = 0;
  uint64_t elapsedMs = 0;
  uint64_t longestGapNs = 0;  // processor time between two yields (or the run's ends)
};

Paced RunPaced(char const* source, bool improvements = true) {
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  SetEngineCodeImprovements(improvements);
  RecordingEngine engine;
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostMillis), false, "Function Millis() As Integer");
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostPause), false, "Sub Pause(ms As Integer)");
  engine.SetSource(source, std::strlen(source));
  engine.Precompile();
  EXPECT_TRUE(engine.compileErrors.empty() && engine.linkFailures.empty()) << source;
  // The compile's own yields are not the run's.
  engine.yields = 0;
  Paced paced;
  uint64_t last = ThreadNanoseconds();
  engine.onYield = [&] {
    uint64_t now = ThreadNanoseconds();
    paced.longestGapNs = std::max(paced.longestGapNs, now - last);
    last = now;
  };
  sStart = MonotonicNanoseconds();
  engine.Run();
  paced.elapsedMs = (MonotonicNanoseconds() - sStart) / 1000000;
  paced.longestGapNs = std::max(paced.longestGapNs, ThreadNanoseconds() - last);
  paced.yields = engine.yields;
  EXPECT_TRUE(engine.runtimeErrors.empty());
  SetEngineCodeImprovements(true);
  SetResolver(nullptr);
  return paced;
}

// Passes of a few nanoseconds for 40 ms.
char const* const kFastLoop =
    "Dim n As Integer\n"
    "Do\n"
    "  n = n + 1\n"
    "  If n Mod 4096 = 0 Then\n"
    "    If Millis() >= 40 Then Exit Do\n"
    "  End If\n"
    "Loop\n";

class YieldPace : public ::testing::TestWithParam<bool> {};

TEST_P(YieldPace, FastPassesYieldAboutOncePerMillisecond) {
  Paced p = RunPaced(kFastLoop, GetParam());
  EXPECT_GE(p.elapsedMs, 40u);
  EXPECT_LE(uint64_t(p.yields), p.elapsedMs + 1) << "at most once per millisecond";
  EXPECT_GE(uint64_t(p.yields), p.elapsedMs / 5);
  EXPECT_LE(p.longestGapNs, 5000000u);
}

TEST_P(YieldPace, SlowPassesYieldAfterEachPass) {
  Paced p = RunPaced("Dim i As Integer\nFor i = 1 To 10\n  Pause(2)\nNext\n", GetParam());
  EXPECT_GE(p.yields, 10);
}

TEST_P(YieldPace, RecursionWithoutLoopsYieldsToo) {
  Paced p = RunPaced(
      "Function F(n As Integer) As Integer\n"
      "  If n < 2 Then\n"
      "    Return n\n"
      "  End If\n"
      "  Return F(n - 1) + F(n - 2)\n"
      "End Function\n"
      "Dim r As Integer = F(27)\n",
      GetParam());
  EXPECT_GE(p.yields, 1);
  EXPECT_GE(uint64_t(p.yields), p.elapsedMs / 5);
  EXPECT_LE(uint64_t(p.yields), p.elapsedMs + 1);
  EXPECT_LE(p.longestGapNs, 5000000u);
}

// The engine object itself changed during a compile's yield: the compile
// ends, but what it made belongs to the old source and is dropped; the next
// run compiles the new one.
TEST(CompileYield, ASourceChangedDuringTheCompileDropsWhatItMade) {
  std::string source;
  for (int i = 0; i < 200; ++i)
    source += "Function F" + std::to_string(i) + "(a As Integer) As Integer\n  Return a + " +
              std::to_string(i) + "\nEnd Function\n";
  source += "Print(\"old\")\n";
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  RecordingEngine engine;
  engine.SetSource(source.c_str(), source.size());
  char const* changed = "Print(\"new\")\n";
  engine.onYield = [&] {
    if (engine.yields == 1) engine.SetSource(changed, std::strlen(changed));
  };
  engine.Precompile();
  ASSERT_GE(engine.yields, 1);
  EXPECT_FALSE(engine.HasProgram());
  EXPECT_FALSE(engine.IsRunning());
  engine.onYield = nullptr;
  engine.Run();
  EXPECT_EQ(engine.printed, std::vector<std::string>{"new"});
  EXPECT_TRUE(engine.linkFailures.empty());
  SetResolver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(ImprovementsOnAndOff, YieldPace, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           return std::string(info.param ? "Improved" : "Plain");
                         });

}  // namespace
