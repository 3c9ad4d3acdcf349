// Compiled scripts linked and run, for tests: the whole compile road, a link
// against the runtime's own entries that generated code reaches by intrinsic
// and against the test's entries, then one run of "% main". Here the start-up
// entry makes the nil-object, illegal-cast and out-of-bounds exception
// classes and counts the live objects, the exit entry counts them again,
// the nil-object entry raises, and the stack check and the yield do nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TranslationHarness.h"

struct RunEntry {
  char const* name;  // a link name (intrinsic or script method), case ignored
  void* address;
};

// Changes the compiler's settings before a compile (the static-class-data
// mode, say); null leaves the engine's own.
using CompileSettings = std::function<void(Compiler&)>;

// Compiles script, with declarations declared first and not compiled (a
// script method declared there is an entry the test supplies), links it with
// the standard entries and then extra (a row of extra replaces a standard
// row of its name), and runs the linked program `runs` times. False, with a
// test failure saying why, when it does not compile or link.
bool RunScript(std::string const& script, std::vector<RunEntry> const& extra = {},
               std::string const& declarations = kRuntimeClasses,
               CompileSettings const& settings = nullptr, int runs = 1);

// The host entries a reporting run offers, declared after kRuntimeClasses:
// Report(n As Integer), ReportInt64(n As Int64), ReportReal(x As Double),
// ReportText(s As String), ReportTruth(b As Boolean). Each call adds one
// text to the run's reports (integers in decimal, reals as "%.17g", truth
// as True or False).
extern char const* const kReporters;

// Links a compiled module with the standard entries and then extra, and runs
// it `runs` times; false, with the link's message in failure, when the link
// fails. Adds no test failure of its own.
bool LinkAndRun(Ref<CodeModule> module, std::vector<RunEntry> const& extra, std::string* failure,
                int runs = 1);

// The rows of the kReporters entries, and the reports made since the last clear.
std::vector<RunEntry> ReporterEntries();
std::vector<std::string> const& LastReports();
void ClearReports();

// Objects the last run left alive: those at its exit less those at its start.
int32_t ObjectsLeftByLastRun();

// A script of tests/scripts/ by its name there without ".qxs"
// ("classes/shared_properties"), and the reports its run makes: the lines
// of the .out beside it, which the golden runner compares the engine's
// output with too (the tests' context prints each report as a line). A
// missing file fails the test.
std::string ScriptFile(std::string const& name);
std::vector<std::string> ExpectedReports(std::string const& name);

// Runs script (RunScript, with kReporters declared) and returns its reports
// in order, those of every run one after another, or {"did not run"}.
std::vector<std::string> RunReports(std::string const& script, std::vector<RunEntry> const& extra = {},
                                    CompileSettings const& settings = nullptr, int runs = 1);
