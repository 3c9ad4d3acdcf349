// Compiled scripts linked and run: an exception that no script handler takes
// ends the program after one report, through the main body's catch-all; the
// methods' default handlers pass it on through their callers.
#include <gtest/gtest.h>

#include "ScriptRun.h"
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"

namespace {

int sChecks = 0;     // stack checks so far: one per method entered
int sRaiseAt = 0;    // the check that raises, 0 none
int sUnhandled = 0;  // reports of an unhandled exception

extern "C" void TestCheckStack() {
  if (++sChecks == sRaiseAt) RaiseNilObjectException();
}
void CountUnhandled(RuntimeObject*) { ++sUnhandled; }

struct Outcome {
  int checks;
  int unhandled;
};

Outcome RunCounting(std::string const& script, int raiseAt) {
  RuntimeExceptionFunction previous = SetUnhandledExceptionHook(CountUnhandled);
  sChecks = 0;
  sUnhandled = 0;
  sRaiseAt = raiseAt;
  bool ran = RunScript(script, {{"RuntimeCheckStack", (void*)&TestCheckStack}});
  SetUnhandledExceptionHook(previous);
  EXPECT_EQ(ObjectsLeftByLastRun(), 0) << script;
  return ran ? Outcome{sChecks, sUnhandled} : Outcome{-1, -1};
}

TEST(MainBodyRun, AnUnhandledExceptionEndsTheProgramAfterOneReport) {
  std::string const script = "Sub A()\nEnd Sub\nSub B()\n  A()\nEnd Sub\nA()\nB()\nA()\n";
  struct Case {
    int raiseAt;
    int checks;  // methods entered before the program ended
    int unhandled;
  };
  Case const cases[] = {
      {0, 4, 0},  // A, B, A inside B, A
      {1, 1, 1},  // raised in the first A: nothing after it runs
      {3, 3, 1},  // raised in the A that B calls: through B's handler, then the end
  };
  for (Case const& c : cases) {
    Outcome run = RunCounting(script, c.raiseAt);
    EXPECT_EQ(run.checks, c.checks) << "raise at " << c.raiseAt;
    EXPECT_EQ(run.unhandled, c.unhandled) << "raise at " << c.raiseAt;
  }
}

TEST(MainBodyRun, TopLevelAndMethodHandlersCatch) {
  struct Case {
    char const* script;
    int raiseAt;
    int checks;
    int unhandled;
  };
  Case const cases[] = {
      // A top-level Catch with a variable lands in the main body's frame.
      {"Sub A()\nEnd Sub\nTry\n  A()\n  A()\nCatch e\nFinally\n  A()\nEnd Try\nA()\n", 1, 3, 0},
      {"Sub A()\nEnd Sub\nTry\n  A()\nCatch e\nFinally\n  A()\nEnd Try\nA()\n", 0, 3, 0},
      // A Finally alone runs and passes the exception on to the end.
      {"Sub A()\nEnd Sub\nTry\n  A()\n  A()\nFinally\n  A()\nEnd Try\nA()\n", 1, 2, 1},
      // A method's own Catch keeps the exception from its caller.
      {"Sub A()\nEnd Sub\nSub B()\n  Try\n    A()\n  Catch\n  End Try\nEnd Sub\nB()\nA()\n", 2, 3, 0},
  };
  for (Case const& c : cases) {
    Outcome run = RunCounting(c.script, c.raiseAt);
    EXPECT_EQ(run.checks, c.checks) << c.script << "raise at " << c.raiseAt;
    EXPECT_EQ(run.unhandled, c.unhandled) << c.script << "raise at " << c.raiseAt;
  }
}

}  // namespace
