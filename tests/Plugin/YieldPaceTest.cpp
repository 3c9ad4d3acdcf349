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
#include <vector>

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
// Processor times the script marks, to measure one stretch of its run.
std::vector<uint64_t> sMarks;
void HostMark() { sMarks.push_back(ThreadNanoseconds()); }

struct Paced {
  int yields = 0;
  uint64_t elapsedMs = 0;
  uint64_t cpuMs = 0;  // the thread's processor time: a lower bound that load does not stretch
  uint64_t longestGapNs = 0;  // processor time between two yields (or the run's ends)
};

Paced RunPaced(char const* source, bool improvements = true) {
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  SetEngineCodeImprovements(improvements);
  RecordingEngine engine;
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostMillis), false, "Function Millis() As Integer");
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostPause), false, "Sub Pause(ms As Integer)");
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostMark), false, "Sub Mark()");
  sMarks.clear();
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
  uint64_t cpuStart = ThreadNanoseconds();
  engine.Run();
  paced.elapsedMs = (MonotonicNanoseconds() - sStart) / 1000000;
  paced.cpuMs = (ThreadNanoseconds() - cpuStart) / 1000000;
  paced.longestGapNs = std::max(paced.longestGapNs, ThreadNanoseconds() - last);
  paced.yields = engine.yields;
  EXPECT_TRUE(engine.runtimeErrors.empty());
  SetEngineCodeImprovements(true);
  SetResolver(nullptr);
  return paced;
}

// The run of three with the shortest longest gap. A loaded virtual machine
// can take the processor away for milliseconds that the thread's clock
// still counts; a pacer that does not yield shows in every run.
Paced RunPacedBestOfThree(char const* source, bool improvements) {
  Paced best = RunPaced(source, improvements);
  for (int attempt = 1; attempt < 3 && best.longestGapNs > 5000000u; ++attempt) {
    Paced again = RunPaced(source, improvements);
    if (again.longestGapNs < best.longestGapNs) best = again;
  }
  return best;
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
  Paced p = RunPacedBestOfThree(kFastLoop, GetParam());
  EXPECT_GE(p.elapsedMs, 40u);
  EXPECT_LE(uint64_t(p.yields), p.elapsedMs + 1) << "at most once per millisecond";
  EXPECT_GE(uint64_t(p.yields), p.cpuMs / 5);
  EXPECT_LE(p.longestGapNs, 5000000u);
}

TEST_P(YieldPace, SlowPassesYieldAfterEachPass) {
  Paced p = RunPaced("Dim i As Integer\nFor i = 1 To 10\n  Pause(2)\nNext\n", GetParam());
  EXPECT_GE(p.yields, 10);
}

// Fast passes set a large count; the slow passes after them (a large
// shuffle and sort each, no call, no inner loop of the script) still yield
// after each pass, not after that count of them.
TEST_P(YieldPace, PassesThatTurnSlowYieldAfterEachSlowPass) {
  Paced p = RunPaced(
      "Dim a(49999) As Double\n"
      "Dim i As Integer\n"
      "For i = 0 To 49999\n"
      "  a(i) = (i * 7919) Mod 50021\n"
      "Next\n"
      "Mark()\n"
      "Dim k As Integer\n"
      "For k = 1 To 8\n"
      "  a.Shuffle\n"
      "  a.Sort\n"
      "Next\n"
      "Mark()\n",
      GetParam());
  ASSERT_EQ(sMarks.size(), 2u);
  uint64_t slowLoop = sMarks[1] - sMarks[0];
  // Eight passes: a yield after each leaves gaps of about an eighth.
  EXPECT_LE(p.longestGapNs, slowLoop / 3) << "slow loop " << slowLoop / 1000 << " us";
}

TEST_P(YieldPace, RecursionWithoutLoopsYieldsToo) {
  Paced p = RunPacedBestOfThree(
      "Function F(n As Integer) As Integer\n"
      "  If n < 2 Then\n"
      "    Return n\n"
      "  End If\n"
      "  Return F(n - 1) + F(n - 2)\n"
      "End Function\n"
      "Dim r As Integer = F(27)\n",
      GetParam());
  SCOPED_TRACE(testing::Message() << p.yields << " yields, " << p.cpuMs << " ms processor time, " << p.elapsedMs
                                  << " ms in all");
  EXPECT_GE(p.yields, 1);
  EXPECT_GE(uint64_t(p.yields), p.cpuMs / 5);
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
