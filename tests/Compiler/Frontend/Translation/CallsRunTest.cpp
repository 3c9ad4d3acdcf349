// Calls compiled, linked and run: defaults, overload choices and ByRef
// arguments, and a receiver that argument code reassigns.
#include <gtest/gtest.h>

#include "ScriptRun.h"

namespace {

using Reports = std::vector<std::string>;

int sNilTests = 0;
// The host's nil-object entry: these scripts never call on Nil.
extern "C" void CallsRunNilObject() { ++sNilTests; }

TEST(CallsRun, DefaultsOverloadsAndByRefArguments) {
  EXPECT_EQ(ExpectedReports("calls/defaults_overloads_byref"),
            RunReports(ScriptFile("calls/defaults_overloads_byref")));
}

// The call runs on the object the variable held when the call began, kept
// alive while an argument replaces it.
TEST(CallsRun, AReceiverReplacedByAnArgumentIsTheOneCalled) {
  EXPECT_EQ(ExpectedReports("calls/replaced_receiver"),
            RunReports(ScriptFile("calls/replaced_receiver"),
                       {{"RuntimeNilObject", (void*)&CallsRunNilObject}}));
  EXPECT_EQ(0, sNilTests);
}

}  // namespace
