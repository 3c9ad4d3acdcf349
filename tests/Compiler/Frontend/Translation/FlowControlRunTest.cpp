// Compiled loops, conditionals, jumps and exception handlers linked and run.
// Each method entry passes the stack check, so counting checks counts the
// calls of Tick; chosen checks raise an exception, and the yields and the
// exception objects still alive are counted too.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ScriptRun.h"
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"

namespace {

int sChecks = 0;
std::set<int> sRaiseAt;  // the checks that raise
int sYields = 0;
int sUnhandled = 0;

extern "C" void FlowCheckStack() {
  if (sRaiseAt.count(++sChecks)) RaiseNilObjectException();
}
extern "C" void FlowYield() { ++sYields; }
void CountUnhandled(RuntimeObject*) { ++sUnhandled; }

struct Outcome {
  int ticks;  // checks after the one of Main
  int yields;
  int unhandled;
  int leaked;  // objects made in the run and still alive at its end
};

// Boom raises when its check is one of raiseAt; Main is the first check.
std::string const kPrelude = "Sub Tick()\nEnd Sub\nSub Boom()\nEnd Sub\n";

Outcome RunMain(std::string const& methods, std::set<int> const& raiseAt) {
  RuntimeExceptionFunction previous = SetUnhandledExceptionHook(CountUnhandled);
  sChecks = sYields = sUnhandled = 0;
  sRaiseAt = raiseAt;
  // Every method entry runs its check, also one that calls nothing.
  auto everyEntryChecks = [](Compiler& c) { c.mIA32Options.mStackCheckWaits = 0; };
  bool ran = RunScript(kPrelude + methods + "Main()\n",
                       {{"RuntimeCheckStack", (void*)&FlowCheckStack}, {"ZORVYieldToQX", (void*)&FlowYield}},
                       kRuntimeClasses, everyEntryChecks);
  SetUnhandledExceptionHook(previous);
  if (!ran) return {-1, -1, -1, -1};
  return {sChecks - 1, sYields, sUnhandled, ObjectsLeftByLastRun()};
}

std::string MainWith(char const* body) {
  return std::string("Sub Main()\n  Dim i As Integer\n  Dim j As Integer\n  Dim n As Integer\n"
                     "  Dim k As Integer\n") +
         body + "End Sub\n";
}

struct LoopCase {
  char const* body;
  int ticks;
  int yields;
};

TEST(FlowControlRun, LoopsConditionalsAndJumps) {
  LoopCase const cases[] = {
      {"For i = 1 To 3\n  Tick()\nNext\n", 3, 3},
      {"For i = 3 To 1\n  Tick()\nNext\n", 0, 0},
      {"For i = 3 DownTo 1\n  Tick()\nNext\n", 3, 3},
      {"For i = 3 DownTo 1 Step 2\n  Tick()\nNext\n", 2, 2},
      {"For i = 3 DownTo 1 Step -1\n  Tick()\nNext\n", 0, 0},
      {"k = -1\nFor i = 3 To 1 Step k\n  Tick()\nNext\n", 3, 3},
      {"k = 2\nFor i = 1 To 5 Step k\n  Tick()\n  k = -5\nNext\n", 1, 1},
      // The limit is read again before every pass.
      {"n = 3\nFor i = 1 To n\n  Tick()\n  n = n - 1\nNext\n", 2, 2},
      {"For i = 1 To 3\n  For j = 1 To 3\n    Tick()\n    Exit For i\n  Next\nNext\n", 1, 0},
      {"For i = 1 To 3\n  If i = 2 Then Continue For\n  Tick()\nNext\n", 2, 3},
      {"While n < 3\n  n = n + 1\n  Tick()\nWend\n", 3, 3},
      {"While n < 4\n  n = n + 1\n  If n = 2 Then Continue While\n  Tick()\nWend\n", 3, 4},
      {"Do Until n = 3\n  n = n + 1\n  Tick()\nLoop\n", 3, 3},
      {"Do\n  Tick()\nLoop Until True\n", 1, 1},
      {"Do Until n = 0\n  Tick()\nLoop Until True\n", 0, 0},
      {"Do\n  n = n + 1\n  If n = 4 Then Exit Do\n  Tick()\nLoop\n", 3, 3},
      {"Do\n  n = n + 1\n  If n < 3 Then Continue Do\n  Tick()\nLoop Until n = 3\n", 1, 3},
      {"For i = 1 To 3\n  Tick()\n  If i = 2 Then Exit Sub\nNext\nTick()\n", 2, 1},
      {"n = 2\nIf n = 1 Then\n  Tick()\nElseIf n = 2 Then\n  Tick()\n  Tick()\nElse\n  Tick()\nEnd If\n", 2, 0},
      {"n = 7\nIf n = 1 Then\n  Tick()\nElseIf n = 2 Then\n  Tick()\nElse\n  Tick()\n  Tick()\nEnd If\n", 2, 0},
      {"n = 2\nIf n = 1 Then Tick() Else Tick()\n", 1, 0},
      // Only the first clause whose test holds runs.
      {"n = 5\nSelect Case n\nCase 1 To 5\n  Tick()\nCase 5\n  Tick()\n  Tick()\nEnd Select\n", 1, 0},
      {"n = 9\nSelect Case n\nCase 1 To 5, 7\n  Tick()\nCase Is > 8\n  Tick()\n  Tick()\nEnd Select\n", 2, 0},
      {"n = 6\nSelect Case n\nCase 1 To 5, 7\n  Tick()\nCase Else\n  Tick()\n  Tick()\nEnd Select\n", 2, 0},
      // A body that changes the select variable does not run a later clause.
      {"n = 1\nSelect Case n\nCase 1\n  n = 2\nCase 2\n  Tick()\nEnd Select\n", 0, 0},
      // GoTo back loops and yields on every jump back; GoTo forward skips.
      {"again:\n  n = n + 1\n  Tick()\n  If n < 3 Then GoTo again\n", 3, 2},
      {"GoTo done\n  Tick()\ndone:\n  Tick()\n", 1, 0},
      {"For i = 1 To 3\n  If i = 2 Then GoTo past\n  Tick()\nNext\npast:\nTick()\n", 2, 1},
  };
  for (LoopCase const& c : cases) {
    Outcome run = RunMain(MainWith(c.body), {});
    EXPECT_EQ(run.ticks, c.ticks) << c.body;
    EXPECT_EQ(run.yields, c.yields) << c.body;
    EXPECT_EQ(run.unhandled, 0) << c.body;
  }
}

// Main with a body run on three passes, by a For loop or by a GoTo back.
std::string ForPasses(char const* body) {
  return std::string("Sub Main()\n  Dim i As Integer\n  For i = 1 To 3\n") + body + "  Next\nEnd Sub\n";
}
std::string GoToPasses(char const* body) {
  return std::string("Sub Main()\n  Dim i As Integer\nagain:\n  i = i + 1\n") + body +
         "  If i < 3 Then GoTo again\nEnd Sub\n";
}

struct HandlerCase {
  std::string methods;
  std::set<int> raiseAt;  // Main's check is 1
  int ticks;
  int unhandled;
};

TEST(FlowControlRun, HandlersCatchPassOnAndReleaseWhatTheyCaught) {
  HandlerCase const cases[] = {
      // Boom (check 2) raises: the Catch runs, then the Finally.
      {"Sub Main()\n  Try\n    Boom()\n    Tick()\n  Catch\n    Tick()\n  Finally\n    Tick()\n  End Try\nEnd Sub\n",
       {2}, 3, 0},
      {"Sub Main()\n  Try\n    Boom()\n    Tick()\n  Catch\n    Tick()\n  Finally\n    Tick()\n  End Try\nEnd Sub\n",
       {}, 3, 0},
      // Return leaves the Try by a plain jump: the Finally does not run.
      {"Sub Main()\n  Try\n    Tick()\n    Return\n  Finally\n    Tick()\n  End Try\nEnd Sub\n", {}, 1, 0},
      // An exception raised in a Catch body reaches the next clause of the same Try.
      {"Sub Main()\n  Try\n    Boom()\n  Catch\n    Boom()\n  Catch\n    Tick()\n  End Try\n  Tick()\nEnd Sub\n",
       {2, 3}, 4, 0},
      // Through a Finally of the callee to the caller's Catch; the rest of
      // the callee does not run.
      {"Sub Inner()\n  Try\n    Boom()\n  Finally\n    Tick()\n  End Try\n  Tick()\nEnd Sub\n"
       "Sub Main()\n  Try\n    Inner()\n  Catch\n    Tick()\n  End Try\nEnd Sub\n",
       {3}, 4, 0},
      // Nobody catches: one report, and nothing after the raise runs.
      {"Sub Main()\n  Try\n    Boom()\n  Finally\n    Tick()\n  End Try\n  Tick()\nEnd Sub\n", {2}, 2, 1},
      // Every pass raises and is caught; each exception is released.
      {ForPasses("    Try\n      Boom()\n    Catch\n    Finally\n      Tick()\n    End Try\n"),
       {2, 4, 6}, 6, 0},
      // A caught exception is released at the clause's end, or, when a jump
      // left the clause, later.
      {ForPasses("    Try\n      Boom()\n    Catch e\n      Tick()\n    End Try\n"),
       {2, 4, 6}, 6, 0},
      {ForPasses("    Try\n      Boom()\n    Catch e\n      Continue For\n    End Try\n"),
       {2, 3, 4}, 3, 0},
      {GoToPasses("  Try\n    Boom()\n  Catch e\n  End Try\n"),
       {2, 3, 4}, 3, 0},
      // An exception raised in the clause's body skips its end: the next
      // pass's Try releases what the clause still holds.
      {"Sub Main()\n  Dim i As Integer\nagain:\n  i = i + 1\n  Try\n    Boom()\n  Catch e\n    Boom()\n  End Try\n"
       "Exception\n  If i < 3 Then GoTo again\nEnd Sub\n",
       {2, 3, 4, 5, 6, 7}, 6, 0},
      // Passes that leave through the Finally's re-raise to an outer handler
      // of the same method, and a GoTo loop back over the Try.
      {ForPasses("    Try\n      Try\n        Boom()\n      Finally\n        Tick()\n      End Try\n"
                 "    Catch\n    End Try\n"),
       {2, 4, 6}, 6, 0},
      {GoToPasses("  Try\n    Try\n      Boom()\n    Finally\n    End Try\n  Catch\n  End Try\n"),
       {2, 3, 4}, 3, 0},
  };
  for (HandlerCase const& c : cases) {
    Outcome run = RunMain(c.methods, c.raiseAt);
    EXPECT_EQ(run.ticks, c.ticks) << c.methods;
    EXPECT_EQ(run.unhandled, c.unhandled) << c.methods;
    EXPECT_EQ(run.leaked, 0) << c.methods;
  }
}

}  // namespace
