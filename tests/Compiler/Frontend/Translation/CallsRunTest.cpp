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
  EXPECT_EQ((Reports{"6", "3", "10", "20", "3"}),
            RunReports("Sub S(a As Integer, Optional b As Integer = 5)\n  Report(a + b)\nEnd Sub\n"
                       "Function F(x As Integer) As Integer\n  Return 10\nEnd Function\n"
                       "Function F(x As Double) As Integer\n  Return 20\nEnd Function\n"
                       "Sub G(ByRef v As Integer)\n  v = v + 1\nEnd Sub\n"
                       "Sub H(ByRef v As Integer)\n  G(v)\n  G(v)\nEnd Sub\n"
                       "Dim n As Integer\n"
                       "S 1\nS(1, 2)\nReport(F(1))\nReport(F(1.5))\n"
                       "G(n)\nH(n)\nReport(n)\n"));
}

// The call runs on the object the variable held when the call began, kept
// alive while an argument replaces it.
TEST(CallsRun, AReceiverReplacedByAnArgumentIsTheOneCalled) {
  EXPECT_EQ((Reports{"2", "1"}),
            RunReports("Class A\n  Sub Take(n As Integer)\n    Report(Who())\n  End Sub\n"
                       "  Function Who() As Integer\n    Return 1\n  End Function\nEnd Class\n"
                       "Class B\n  Inherits A\n  Function Who() As Integer\n    Return 2\n"
                       "  End Function\nEnd Class\n"
                       "Dim o As A\n"
                       "Function Swap() As Integer\n  o = New A\n  Return 0\nEnd Function\n"
                       "o = New B\no.Take(Swap())\no.Take(0)\n",
                       {{"RuntimeNilObject", (void*)&CallsRunNilObject}}));
  EXPECT_EQ(0, sNilTests);
}

}  // namespace
