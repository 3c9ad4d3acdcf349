// Calls compiled, linked and run: defaults, overload choices and ByRef
// arguments observed through a host entry the script calls.
#include <gtest/gtest.h>

#include <vector>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Compiler/BackEnds/Minilinker/minilinker.h"
#include "TranslationHarness.h"

namespace {

std::vector<int32_t> sReports;

extern "C" void CallsRunInit() {}
extern "C" int32_t CallsRunExit() { return 0; }
extern "C" void CallsRunCheckStack() {}
extern "C" void CallsRunReport(int32_t value) { sReports.push_back(value); }

class Correspondent : public QxScriptCorrespondent {};

// Runs script with the host entry Report(n As Integer); the values it got.
std::vector<int32_t> Reports(std::string const& script) {
  RoadResult road = RunRoad(script, nullptr, "Sub Report(n As Integer)\nEnd Sub\n");
  EXPECT_TRUE(road.compiled) << QxcOutput(road, false);
  if (!road.compiled) return {};
  QxScriptFunctionTable table;
  table.AddEntry(string("RuntimeInit"), (void*)&CallsRunInit);
  table.AddEntry(string("RuntimeExit"), (void*)&CallsRunExit);
  table.AddEntry(string("RuntimeCheckStack"), (void*)&CallsRunCheckStack);
  table.AddEntry(string("RuntimeReraiseException"), (void*)&RuntimeReraiseException);
  table.AddEntry(string("RuntimeLockObject"), (void*)&RuntimeLockObject);
  table.AddEntry(string("RuntimeUnlockObject"), (void*)&RuntimeUnlockObject);
  table.AddEntry(string("Report%%i4"), (void*)&CallsRunReport);
  string failure;
  RunReadyCode* program = MiniLink(road.module, &table, &failure);
  EXPECT_TRUE(program) << failure.CString();
  if (!program) return {};
  sReports.clear();
  Correspondent correspondent;
  program->Run(&correspondent);
  delete program;
  return sReports;
}

TEST(CallsRun, DefaultsOverloadsAndByRefArguments) {
  std::vector<int32_t> reports = Reports(
      "Sub S(a As Integer, Optional b As Integer = 5)\n  Report(a + b)\nEnd Sub\n"
      "Function F(x As Integer) As Integer\n  Return 10\nEnd Function\n"
      "Function F(x As Double) As Integer\n  Return 20\nEnd Function\n"
      "Sub G(ByRef v As Integer)\n  v = v + 1\nEnd Sub\n"
      "Sub H(ByRef v As Integer)\n  G(v)\n  G(v)\nEnd Sub\n"
      "Dim n As Integer\n"
      "S 1\nS(1, 2)\nReport(F(1))\nReport(F(1.5))\n"
      "G(n)\nH(n)\nReport(n)\n");
  EXPECT_EQ(std::vector<int32_t>({6, 3, 10, 20, 3}), reports);
}

}  // namespace
