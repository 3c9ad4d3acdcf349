// Compiled scripts linked and run: an exception that no script handler takes
// ends the program after one report, through the main body's catch-all; the
// methods' default handlers pass it on through their callers.
#include <gtest/gtest.h>

#include "TranslationHarness.h"
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Compiler/BackEnds/Minilinker/minilinker.h"

namespace {

int sChecks = 0;     // stack checks so far: one per method entered
int sRaiseAt = 0;    // the check that raises, 0 none
int sUnhandled = 0;  // reports of an unhandled exception

extern "C" void TestRuntimeInit() {
  // The class list is emptied at the end of each run, so the class is made in it.
  RuntimeClass* nilObject = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  nilObject->instanceSize = 24;
  SetNilObjectExceptionClass(nilObject);
}
extern "C" int32_t TestRuntimeExit() { return 0; }
extern "C" void TestCheckStack() {
  if (++sChecks == sRaiseAt) RaiseNilObjectException();
}
void CountUnhandled(RuntimeObject*) { ++sUnhandled; }

class Correspondent : public QxScriptCorrespondent {};

struct Outcome {
  int checks;
  int unhandled;
};

Outcome RunScript(std::string const& script, int raiseAt) {
  RoadResult road = RunRoad(script, nullptr, kRuntimeClasses);
  EXPECT_TRUE(road.compiled) << QxcOutput(road, false);
  if (!road.compiled) return {-1, -1};
  QxScriptFunctionTable table;
  table.AddEntry(string("RuntimeInit"), (void*)&TestRuntimeInit);
  table.AddEntry(string("RuntimeExit"), (void*)&TestRuntimeExit);
  table.AddEntry(string("RuntimeCheckStack"), (void*)&TestCheckStack);
  table.AddEntry(string("RuntimeReraiseException"), (void*)&RuntimeReraiseException);
  table.AddEntry(string("RuntimeLockObject"), (void*)&RuntimeLockObject);
  table.AddEntry(string("RuntimeUnlockObject"), (void*)&RuntimeUnlockObject);
  string failure;
  RunReadyCode* program = MiniLink(road.module, &table, &failure);
  EXPECT_TRUE(program) << failure.CString();
  if (!program) return {-1, -1};
  RuntimeExceptionFunction previous = SetUnhandledExceptionHook(CountUnhandled);
  sChecks = 0;
  sUnhandled = 0;
  sRaiseAt = raiseAt;
  Correspondent correspondent;
  program->Run(&correspondent);
  SetUnhandledExceptionHook(previous);
  delete program;
  return {sChecks, sUnhandled};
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
    Outcome run = RunScript(script, c.raiseAt);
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
    Outcome run = RunScript(c.script, c.raiseAt);
    EXPECT_EQ(run.checks, c.checks) << c.script << "raise at " << c.raiseAt;
    EXPECT_EQ(run.unhandled, c.unhandled) << c.script << "raise at " << c.raiseAt;
  }
}

}  // namespace
