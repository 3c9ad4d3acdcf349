// Raising without script frames (every exception unhandled): monitor and
// hook order, the runtime's exception classes, the function-not-found
// message, the refused settings, the frame crawler and the error report.
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/ObjectModel/ObjectModelFixture.h"
#include "support/AssertCapture.h"

using namespace object_model_test;

namespace {

// Raises exceptions with the script stack bound at 0, so that no handler is searched for and each
// raise ends in the unhandled-exception hook. The callbacks write their names to gEvents, which
// shows the order of monitor and hook, while UnhandledLog shows which classes arrived. The
// remaining tests need no fixture: they check the nesting of stack bounds, walk a frame chain
// built in an array and compare the text of the error report.
std::vector<std::string> gEvents;
void MonitorEvent(RuntimeObject*) { gEvents.push_back("monitor"); }
// Takes the place of the base fixture's hook, so it must pass the exception on to RecordUnhandled;
// otherwise UnhandledLog would stay empty.
void HookEvent(RuntimeObject* exc) {
  gEvents.push_back("hook");
  RecordUnhandled(exc);
}

class RaiseTest : public ObjectModelTest {
 protected:
  // The hook is replaced after the base has saved the earlier one, so the base teardown still
  // restores the right hook.
  void SetUp() override {
    ObjectModelTest::SetUp();
    gEvents.clear();
    SetUnhandledExceptionHook(HookEvent);
    mSavedTop = SetScriptStackTop(0);
  }
  void TearDown() override {
    SetScriptStackTop(mSavedTop);
    ObjectModelTest::TearDown();
  }
  uintptr_t mSavedTop = 0;
};

TEST_F(RaiseTest, RaiseCallsMonitorThenHookAndReraiseOnlyTheHook) {
  SetExceptionMonitor(MonitorEvent);
  RuntimeClass* cls = MakeClass(nullptr, 0);
  RuntimeObject* exc = RuntimeNewObject(cls);
  // Raising or re-raising nil does nothing: neither monitor nor hook is called.
  RuntimeRaiseException(nullptr);
  RuntimeReraiseException(nullptr);
  EXPECT_TRUE(gEvents.empty());
  RuntimeRaiseException(exc);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"monitor", "hook"}));
  // A re-raise skips the monitor, so only one more "hook" is added to the two events already
  // there.
  RuntimeReraiseException(exc);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"monitor", "hook", "hook"}));
  EXPECT_EQ(exc->refCount, 1) << "an unhandled raise takes no reference";
  RuntimeUnlockObject(exc);
}

TEST_F(RaiseTest, RuntimeExceptionClassesAreRaisedAndFreed) {
  // Each call makes an instance of the class set by the fixture and, since no handler takes it,
  // frees it again before returning.
  RaiseNilObjectException();
  RaiseIllegalCastException();
  RaiseOutOfBoundsException();
  EXPECT_EQ(UnhandledClasses(), (std::vector<RuntimeClass*>{&NilObjectClass(), &IllegalCastClass(),
                                                            &OutOfBoundsClass()}));
  EXPECT_EQ(GetNilObjectExceptionClass(), &NilObjectClass());
  // The fixture checks that none of the three outlived its raise.
}

TEST_F(RaiseTest, FunctionNotFoundCarriesItsMessage) {
  stringStorage* fn = string("CountWidgets").ExtractStringStorage();
  stringStorage* lib = string("libwidgets.so").ExtractStringStorage();
  RuntimeRaiseFunctionNotFoundException(fn, lib);
  ASSERT_EQ(UnhandledLog().size(), 1u);
  EXPECT_EQ(UnhandledLog()[0].cls, &FunctionNotFoundClass());
  EXPECT_EQ(UnhandledLog()[0].message, "Could not load CountWidgets from libwidgets.so");

  // Too small to carry the word: raised without writing past the instance.
  RuntimeClass small{};
  // The message word lies at offset 28 and takes bytes 28 to 31, so an instance needs 32 bytes to
  // hold it. With 28 the word would start right at the end.
  small.instanceSize = 28;
  SetFunctionNotFoundClass(&small);
  RuntimeRaiseFunctionNotFoundException(fn, lib);
  ASSERT_EQ(UnhandledLog().size(), 2u);
  EXPECT_EQ(UnhandledLog()[1].cls, &small);

  // No class: the nil-object exception instead, the message dropped.
  SetFunctionNotFoundClass(nullptr);
  RuntimeRaiseFunctionNotFoundException(fn, lib);
  ASSERT_EQ(UnhandledLog().size(), 3u);
  EXPECT_EQ(UnhandledLog()[2].cls, &NilObjectClass());
  // Three raises later the caller's reference is the only one left, so none of them kept the name.
  EXPECT_EQ(fn->refCount, 1u);
  stringStorage::RemoveReference(fn);
  stringStorage::RemoveReference(lib);
}

TEST_F(RaiseTest, BrokenCallsAreFatal) {
  // Pairs a forbidden call with the source line its assertion must report; the match is exact. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  struct Case {
    void (*call)();
    int line;
  } const cases[] = {
      {[] { SetNilObjectExceptionClass(nullptr); }, 121},
      {[] { SetIllegalCastExceptionClass(nullptr); }, 147},
      {[] { SetOutOfBoundsExceptionClass(nullptr); }, 162},
      {[] { FindHandlerSwitchBlock(nullptr); }, 358},
      {[] { RaiseExceptionClass(nullptr); }, 708},
      {[] {
         // Leaves the hook empty after the row is done; the base teardown puts the saved one back.
         SetUnhandledExceptionHook(nullptr);
         RuntimeUnhandledException(nullptr);
       },
       797},
  };
  for (Case const& c : cases) {
    AssertCapture capture;
    try {
      c.call();
      // Reached only if the call returns, that is, if no assertion was thrown.
      ADD_FAILURE() << "no assertion for line " << c.line;
    } catch (AssertionFired const& fired) {
      EXPECT_EQ(fired.file, "RuntimeExceptionFoundation");
      EXPECT_EQ(fired.line, c.line);
    }
  }
  // The refused setter left the earlier class in place.
  EXPECT_EQ(GetNilObjectExceptionClass(), &NilObjectClass());
}

TEST_F(RaiseTest, TheEnginesOwnThreadQueryHasNoRecord) { EXPECT_EQ(GetCurrentRuntimeThread(), nullptr); }

TEST(ScriptStackTop, ScopesNest) {
  uintptr_t outer = GetScriptStackTop();
  {
    // The addresses are only stored and compared. Leaving a scope brings back the value before it,
    // not 0: 0x1000, 0x2000, 0x1000, then the outer one.
    ScriptStackTopScope a(reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(GetScriptStackTop(), 0x1000u);
    {
      ScriptStackTopScope b(reinterpret_cast<void*>(0x2000));
      EXPECT_EQ(GetScriptStackTop(), 0x2000u);
    }
    EXPECT_EQ(GetScriptStackTop(), 0x1000u);
  }
  EXPECT_EQ(GetScriptStackTop(), outer);
}

// Returning true ends the walk. The limit of 99 frames stops even a chain that loops.
bool Collect(void* frame, void* refcon) {
  auto* seen = static_cast<std::vector<void*>*>(refcon);
  seen->push_back(frame);
  return seen->size() == 99;
}
// Collect runs first, so the second frame is already recorded when the size is tested.
bool StopAtSecond(void* frame, void* refcon) { return Collect(frame, refcon) || static_cast<std::vector<void*>*>(refcon)->size() == 2; }

TEST(CrawlStack, WalksSavedFramePointersWithinRange) {
  // Four frames, the outermost with a saved pointer of 0.
  uintptr_t f[8] = {};
  // An even element plays the saved EBP of a frame and points to the next one out; the odd
  // elements stay 0.
  f[0] = (uintptr_t)&f[2];
  f[2] = (uintptr_t)&f[4];
  f[4] = (uintptr_t)&f[6];
  f[6] = 0;
  std::vector<void*> seen;
  CrawlStack(&f[0], &f[7], Collect, &seen);
  // The frame at f[6] is not reported because its saved pointer is 0. The range is not the reason:
  // in the next walk f[2] is reported although it lies just as close to the end.
  EXPECT_EQ(seen, (std::vector<void*>{&f[0], &f[2], &f[4]}));
  seen.clear();
  CrawlStack(&f[0], &f[3], Collect, &seen);  // f[4] lies past the end
  EXPECT_EQ(seen, (std::vector<void*>{&f[0], &f[2]}));
  seen.clear();
  CrawlStack(&f[0], &f[7], StopAtSecond, &seen);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(RuntimeErrorReport, FormatsFailureModes) {
  struct Case {
    int mode;
    char const* text;
  } const cases[] = {{1, "Plugin TOC Load Failure"}, {4, "Failed Assertion"}, {8, "Unhandled Exception"},
                     {0, ""},
                     {9, ""}};
  // Unknown modes such as 0 and 9 give an empty string, not null, which EXPECT_STREQ would tell
  // apart.
  for (Case const& c : cases) EXPECT_STREQ(FailureMode(c.mode), c.text);
  testing::internal::CaptureStdout();
  // Mode 4 appears both as the number and as its FailureMode text; the file, line, condition and
  // message follow in that order.
  DisplayRuntimeErrorAlert(0, 4, "Widgets.cpp", 12, "n > 0", "bad count");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Runtime Error 4:Failed Assertion\n\nPlease report what caused this error\nalong with the "
            "information below.\n\nWidgets.cpp: 12\nFailure Condition: n > 0\nbad count\n\n");
}

}  // namespace
