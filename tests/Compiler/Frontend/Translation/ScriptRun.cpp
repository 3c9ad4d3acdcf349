/*
 * Compiles a test script, links it against a table of C functions and runs it in this process, so
 * that tests can compare what the script reported. RunReports leads through RunScript, which
 * compiles, to LinkAndRun, which builds the table, links and runs. The script's calls come back
 * into the reporter functions, which append to one list shared by the whole process, while the
 * start-up and exit entries store object counts beside it. Both results must be read before the
 * next run changes them, and only RunReports clears the list by itself.
 */
#include "ScriptRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/RuntimeInt64Foundation.h"
#include "Common/ObjectModel/RuntimeDelegateFoundation.h"
#include "Common/RuntimeArrayFoundation.h"
#include "Common/RuntimeColorFoundation.h"
#include "Common/RuntimeMathFoundation.h"
#include "Common/RuntimeStringFoundation.h"
#include "Compiler/BackEnds/Minilinker/minilinker.h"

namespace {

// Grows over all runs of one program. LinkAndRun and RunScript do not clear it, so a test that
// calls them directly needs ClearReports first.
std::vector<std::string> sReports;

// Both counts are overwritten at each run's start and exit, so after several runs they describe
// the last one only.
int32_t sObjectsAtInit = 0;
int32_t sObjectsAtExit = 0;

extern "C" void ScriptRunNothing() {}
extern "C" void ScriptRunInit() {
  // The run's class list is freed at its end, so the classes are made in it.
  RuntimeClass* (*const setters[])(RuntimeClass*) = {SetNilObjectExceptionClass,
                                                     SetIllegalCastExceptionClass,
                                                     SetOutOfBoundsExceptionClass};
  for (auto set : setters) {
    RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    cls->instanceSize = 24;
    set(cls);
  }
  // Counted last, after the classes above are set up, so that objects already alive at this point
  // are not charged to the script.
  sObjectsAtInit = CountAllocatedObjects();
}
extern "C" int32_t ScriptRunExit() {
  sObjectsAtExit = CountAllocatedObjects();
  return 0;
}
extern "C" void ScriptRunInteger(int32_t v) { sReports.push_back(std::to_string(v)); }
extern "C" void ScriptRunInt64(int64_t v) { sReports.push_back(std::to_string(v)); }
extern "C" void ScriptRunReal(double v) {
  char text[40];
  // Seventeen significant digits tell any two different doubles apart, at the price of texts such
  // as 0.10000000000000001 for 0.1. The longest such text has 24 characters, well within the
  // buffer.
  std::snprintf(text, sizeof text, "%.17g", v);
  sReports.push_back(text);
}
// The text is copied, so the report outlives the script's string. A null string and an empty one
// give the same report.
extern "C" void ScriptRunText(stringStorage* s) {
  sReports.push_back(s ? std::string(stringStorage::CString(s)) : "");
}
// Only the low byte counts as the Boolean: 0x101 reports True and 0x100 reports False.
extern "C" void ScriptRunTruth(int32_t v) { sReports.push_back((v & 0xFF) ? "True" : "False"); }

class Correspondent : public QxScriptCorrespondent {};

// Takes the link name from the function's own name, so the two cannot drift apart. Rows whose link
// name differs from the C function are written out in full.
#define QX_ENTRY(name) {#name, (void*)&name}
// The casts to void* drop the signatures, so the C++ compiler cannot notice when a function's
// parameters differ from what generated code passes.
RunEntry const kStandardEntries[] = {
    {"RuntimeInit", (void*)&ScriptRunInit},
    {"RuntimeExit", (void*)&ScriptRunExit},
    {"RuntimeCheckStack", (void*)&ScriptRunNothing},
    {"ZORVYieldToQX", (void*)&ScriptRunNothing},
    {"RuntimeNilObject", (void*)&RaiseNilObjectException},
    QX_ENTRY(RuntimePow),
    QX_ENTRY(RuntimeMulSInt64),
    QX_ENTRY(RuntimeMulUInt64),
    QX_ENTRY(RuntimeDivSInt64),
    QX_ENTRY(RuntimeDivUInt64),
    QX_ENTRY(RuntimeModSInt64),
    QX_ENTRY(RuntimeModUInt64),
    QX_ENTRY(RuntimeShiftLeftInt64),
    QX_ENTRY(RuntimeShiftRightInt64),
    QX_ENTRY(RuntimeMulCurrency),
    QX_ENTRY(RuntimeDivCurrency),
    QX_ENTRY(RuntimeCvtSInt32ToReal64),
    QX_ENTRY(RuntimeCvtSInt32ToCurrency),
    QX_ENTRY(RuntimeCvtUInt32ToReal64),
    QX_ENTRY(RuntimeCvtUInt32ToCurrency),
    QX_ENTRY(RuntimeCvtSInt64ToReal64),
    QX_ENTRY(RuntimeCvtSInt64ToCurrency),
    QX_ENTRY(RuntimeCvtUInt64ToReal64),
    QX_ENTRY(RuntimeCvtUInt64ToCurrency),
    QX_ENTRY(RuntimeCvtReal32ToSInt32),
    QX_ENTRY(RuntimeCvtReal32ToUInt32),
    QX_ENTRY(RuntimeCvtReal32ToSInt64),
    QX_ENTRY(RuntimeCvtReal32ToUInt64),
    QX_ENTRY(RuntimeCvtReal32ToCurrency),
    QX_ENTRY(RuntimeCvtReal64ToSInt32),
    QX_ENTRY(RuntimeCvtReal64ToUInt32),
    QX_ENTRY(RuntimeCvtReal64ToSInt64),
    QX_ENTRY(RuntimeCvtReal64ToUInt64),
    QX_ENTRY(RuntimeCvtReal64ToCurrency),
    QX_ENTRY(RuntimeCvtCurrencyToSInt32),
    QX_ENTRY(RuntimeCvtCurrencyToUInt32),
    QX_ENTRY(RuntimeCvtCurrencyToSInt64),
    QX_ENTRY(RuntimeCvtCurrencyToUInt64),
    QX_ENTRY(RuntimeCvtCurrencyToReal64),
    QX_ENTRY(RuntimeAddString),
    QX_ENTRY(RuntimeNewObject),
    QX_ENTRY(RuntimeNewClass),
    QX_ENTRY(RuntimeRegisterClass),
    QX_ENTRY(RuntimeNewVtable),
    QX_ENTRY(RuntimeObjectIsa),
    QX_ENTRY(RuntimeCheckCast),
    QX_ENTRY(RuntimeLookupInterfaceVtable),
    QX_ENTRY(RuntimeRaiseFunctionNotFoundException),
    QX_ENTRY(RaiseOutOfBoundsException),
    QX_ENTRY(RuntimeRaiseException),
    QX_ENTRY(RuntimeReraiseException),
    QX_ENTRY(RuntimeLockString),
    QX_ENTRY(RuntimeUnlockString),
    QX_ENTRY(RuntimeLockUnlockStrings),
    QX_ENTRY(RuntimeLockObject),
    QX_ENTRY(RuntimeUnlockObject),
    QX_ENTRY(RuntimeLockUnlockObjects),
    QX_ENTRY(CreateArray),
    QX_ENTRY(RuntimeCreateArrayCastWrapper),
    QX_ENTRY(RuntimeCreateStructureArray),
    QX_ENTRY(RuntimeGetStructureContents),
    QX_ENTRY(RuntimeSetStructureString),
    QX_ENTRY(readColorHue),
    QX_ENTRY(readColorSaturation),
    QX_ENTRY(readColorValue),
    QX_ENTRY(readColorCyan),
    QX_ENTRY(readColorMagenta),
    QX_ENTRY(readColorYellow),
    QX_ENTRY(RuntimeCreateDelegate),
    QX_ENTRY(RuntimeDelegateIsA),
    QX_ENTRY(RuntimeCheckDelegateCast),
    QX_ENTRY(RuntimeCompareDelegates),
};
#undef QX_ENTRY

}  // namespace

bool LinkAndRun(Ref<CodeModule> module, std::vector<RunEntry> const& extra, std::string* failure,
                int runs) {
  QxScriptFunctionTable table;
  for (RunEntry const& entry : kStandardEntries) table.AddEntry(string(entry.name), entry.address);
  AddRunWordRows(&table);
  // Added last, so that a test's row wins over a standard one. That is how a test can put a
  // counting wrapper in place of RuntimeNewClass.
  for (RunEntry const& entry : extra) table.AddEntry(string(entry.name), entry.address);
  string message;
  RunReadyCode* program = MiniLink(module, &table, &message);
  if (!program) {
    if (failure) *failure = message.CString();
    return false;
  }
  Correspondent correspondent;
  // Every run uses the same linked program, so anything a first run spoils for the next one shows
  // when runs is 2.
  for (int i = 0; i < runs; ++i) program->Run(&correspondent);
  delete program;
  return true;
}

bool RunScript(std::string const& script, std::vector<RunEntry> const& extra,
               std::string const& declarations, CompileSettings const& settings, int runs) {
  RoadResult road = RunRoad(script, settings, declarations);
  EXPECT_TRUE(road.compiled) << QxcOutput(road, false) << script;
  // EXPECT_TRUE records the failure but does not leave the function, so this return keeps a failed
  // compile from reaching the linker.
  if (!road.compiled) return false;
  std::string failure;
  bool ran = LinkAndRun(road.module, extra, &failure, runs);
  EXPECT_TRUE(ran) << failure << "\n" << script;
  return ran;
}

// Negative when the run released more objects than it created.
int32_t ObjectsLeftByLastRun() { return sObjectsAtExit - sObjectsAtInit; }

// The bodies are empty because these are declarations only; calls go to the functions in
// ReporterEntries. The two lists must change together.
char const* const kReporters =
    "Sub Report(n As Integer)\nEnd Sub\n"
    "Sub ReportInt64(n As Int64)\nEnd Sub\n"
    "Sub ReportReal(x As Double)\nEnd Sub\n"
    "Sub ReportText(s As String)\nEnd Sub\n"
    "Sub ReportTruth(b As Boolean)\nEnd Sub\n";

// The part after %% follows the parameter type: i4 for Integer, i8 for Int64, f8 for Double, s for
// String and b for Boolean. A changed parameter in kReporters needs a new suffix here and a C
// function that takes that type.
std::vector<RunEntry> ReporterEntries() {
  return {{"Report%%i4", (void*)&ScriptRunInteger},
          {"ReportInt64%%i8", (void*)&ScriptRunInt64},
          {"ReportReal%%f8", (void*)&ScriptRunReal},
          {"ReportText%%s", (void*)&ScriptRunText},
          {"ReportTruth%%b", (void*)&ScriptRunTruth}};
}

namespace {

std::string ScriptFilePart(std::string const& name, char const* extension) {
  std::string path = std::string(QX_SOURCE_DIR "/tests/scripts/") + name + extension;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return std::string();
  }
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::string ScriptFile(std::string const& name) { return ScriptFilePart(name, ".qxs"); }

std::vector<std::string> ExpectedReports(std::string const& name) {
  std::vector<std::string> reports;
  std::istringstream lines(ScriptFilePart(name, ".out"));
  // A blank line is an empty report, but the newline at the end of the file adds none: "a\n\nb\n"
  // gives "a", "" and "b". A report that itself contains a newline could not match.
  for (std::string line; std::getline(lines, line);) reports.push_back(line);
  return reports;
}

std::vector<std::string> const& LastReports() { return sReports; }
void ClearReports() { sReports.clear(); }

std::vector<std::string> RunReports(std::string const& script, std::vector<RunEntry> const& extra,
                                    CompileSettings const& settings, int runs) {
  std::vector<RunEntry> entries = ReporterEntries();
  // The test's rows follow the reporters, so a test can replace a reporter too.
  entries.insert(entries.end(), extra.begin(), extra.end());
  sReports.clear();
  bool ran = RunScript(script, entries, std::string(kRuntimeClasses) + kReporters, settings, runs);
  return ran ? sReports : std::vector<std::string>{"did not run"};
}
