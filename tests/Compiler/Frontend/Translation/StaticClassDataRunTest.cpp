// Programs compiled with static class data, linked and run: the class and
// interface records are the program's own static data, registered at
// start-up rather than built; the scripts print what they print with records
// built at run time, run after run from one link, and the run's end leaves
// the registered records alone (freeing one would be a bad free).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "ScriptRun.h"

namespace {

using Reports = std::vector<std::string>;

int sRecordsBuilt = 0;
int sRecordsRegistered = 0;

extern "C" RuntimeClass* CountingNewClass(RuntimeClass* base, int32_t m, int32_t i, int32_t e,
                                          int32_t s, int32_t p) {
  ++sRecordsBuilt;
  return RuntimeNewClass(base, m, i, e, s, p);
}

extern "C" void CountingRegisterClass(RuntimeClass* record) {
  ++sRecordsRegistered;
  RuntimeRegisterClass(record);
}

std::vector<RunEntry> const kCounters = {{"RuntimeNewClass", (void*)&CountingNewClass},
                                         {"RuntimeRegisterClass", (void*)&CountingRegisterClass}};

// A script of tests/scripts/ and the classes and interfaces it declares.
struct Case {
  char const* name;
  int records;
};

// Fields with start values, constructors, a parent's methods, an override
// calling Super, a property with accessors, shared data, casts and IsA up
// the chain, records' names, a class inside a module.
Case const kClasses = {"classes/objects", 5};

// One interface served by unrelated classes, by a base class for its
// subclass (which overrides one method), by a method inherited from a parent
// that knows nothing of the interface; a second interface on one class, one
// without methods, and one listed twice (one table serves both entries).
Case const kInterfaces = {"classes/interface_tables", 7};

// Handlers of a parent's events, found through the static event table.
Case const kEvents = {"classes/parent_events", 2};

// Destructors through the record, leaf to root, then the finalisers that
// release the String and object fields.
Case const kLifetime = {"classes/destructor_chain", 2};

void StaticClassData(Compiler& c) { c.mStaticClassData = true; }

TEST(StaticClassDataRun, ProgramsRunFromStaticRecordsRunAfterRun) {
  for (Case const& c : {kClasses, kInterfaces, kEvents, kLifetime}) {
    SCOPED_TRACE(c.name);
    std::string const script = ScriptFile(c.name);
    Reports const reports = ExpectedReports(c.name);
    // The same script with records built at run time.
    sRecordsBuilt = sRecordsRegistered = 0;
    EXPECT_EQ(reports, RunReports(script, kCounters));
    EXPECT_EQ(0, sRecordsRegistered);
    EXPECT_EQ(0, ObjectsLeftByLastRun());

    sRecordsBuilt = sRecordsRegistered = 0;
    Reports twice = reports;
    twice.insert(twice.end(), reports.begin(), reports.end());
    EXPECT_EQ(twice, RunReports(script, kCounters, StaticClassData, 2));
    EXPECT_EQ(0, sRecordsBuilt);
    EXPECT_EQ(2 * c.records, sRecordsRegistered);
    EXPECT_EQ(0, ObjectsLeftByLastRun());
    EXPECT_EQ(0, CountRuntimeVtables());
  }
}

}  // namespace
