// The tests' script context: the runner's (arguments, script name), what
// the tests check context properties with, a read/write "Counter As
// Integer" kept in the object, and the reporting entries the in-process
// script runs offer (Report, ReportInt64, ReportReal, ReportText,
// ReportTruth), each giving one line in the form those runs record, so
// one script runs both ways with one expected output. Linked into
// qxrun_test in place of qxrun's own context, and into the corpus run.
#include "TestContext.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/HostObjects.h"
#include "host/HostStrings.h"
#include "host/RunnerContext.h"
#include "host/qxrun/ScriptContext.h"

namespace {

constexpr char kTestContextClass[] = "QxTestContext";

int32_t GetCounter(HostObject* self, int32_t) { return *static_cast<int32_t*>(HostObjectData(self)); }
void SetCounter(HostObject* self, int32_t, int32_t value) { *static_cast<int32_t*>(HostObjectData(self)) = value; }

void (*sSink)(std::string const&) = nullptr;

// By default written where the runner writes what Print prints, so the two
// keep their order.
void Line(std::string const& text) {
  if (sSink) {
    sSink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void Report(HostObject*, int32_t n) { Line(std::to_string(n)); }
void ReportInt64(HostObject*, int64_t n) { Line(std::to_string(n)); }
void ReportReal(HostObject*, double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  Line(text);
}
void ReportText(HostObject*, HostString* s) { Line(HostText(s)); }
void ReportTruth(HostObject*, int32_t b) { Line((b & 0xFF) ? "True" : "False"); }

HostPropertyRecord sProperties[] = {
    {0, "Counter", "Integer", 0, reinterpret_cast<void*>(&GetCounter), reinterpret_cast<void*>(&SetCounter), 0, {}},
};
HostMethodRecord sMethods[] = {
    {reinterpret_cast<void*>(&Report), 0, "Sub Report(n As Integer)", 0},
    {reinterpret_cast<void*>(&ReportInt64), 0, "Sub ReportInt64(n As Int64)", 0},
    {reinterpret_cast<void*>(&ReportReal), 0, "Sub ReportReal(x As Double)", 0},
    {reinterpret_cast<void*>(&ReportText), 0, "Sub ReportText(s As String)", 0},
    {reinterpret_cast<void*>(&ReportTruth), 0, "Sub ReportTruth(b As Boolean)", 0},
};
HostClassDefinition sTestContext = {9,       kTestContextClass, kRunnerContextClass, sizeof(int32_t), 0, nullptr,
                                    nullptr, sProperties,       1,                   sMethods,        5, nullptr,
                                    0,       {},                0,                   {}};

}  // namespace

void SetTestReportSink(void (*sink)(std::string const& text)) { sSink = sink; }

HostObject* NewScriptContext(std::string const& scriptName, std::vector<std::string> const& arguments) {
  if (!RegisterRunnerContextClass()) return nullptr;
  if (!HostFindClass(kTestContextClass)) HostRegisterClass(&sTestContext);
  return NewRunnerContext(scriptName, arguments, kTestContextClass);
}
