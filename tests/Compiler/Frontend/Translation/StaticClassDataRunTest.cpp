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

struct Case {
  char const* what;
  std::string script;
  Reports reports;  // of one run
  int records;      // classes and interfaces the script declares
};

// Fields with start values, constructors, a parent's methods, an override
// calling Super, a property with accessors, shared data, casts and IsA up
// the chain, records' names, a class inside a module.
Case const kClasses = {
    "classes",
    "Class Animal\n"
    "  Dim legs As Integer = 4\n"
    "  Dim name As String\n"
    "  Shared made As Integer = 40\n"
    "  Sub Constructor(n As String)\n"
    "    name = n\n"
    "    made = made + 1\n"
    "  End Sub\n"
    "  Function Describe() As String\n"
    "    Return name + \" has legs\"\n"
    "  End Function\n"
    "  Function Legs2() As Integer\n"
    "    Return legs * 2\n"
    "  End Function\n"
    "End Class\n"
    "Class Dog\n"
    "  Inherits Animal\n"
    "  Dim tricks As Integer = 3\n"
    "  Function Describe() As String\n"
    "    Return \"Dog: \" + Super.Describe()\n"
    "  End Function\n"
    "  Property Tricks2 As Integer\n"
    "    Get\n"
    "      Return tricks + Legs2()\n"
    "    End Get\n"
    "    Set\n"
    "      tricks = value\n"
    "    End Set\n"
    "  End Property\n"
    "End Class\n"
    "Class Cat\n"
    "  Inherits Animal\n"
    "End Class\n"
    "Module Zoo\n"
    "  Class Keeper\n"
    "    Inherits Cat\n"
    "  End Class\n"
    "End Module\n"
    "Dim a As Animal = New Dog(\"Rex\")\n"
    "ReportText(a.Describe())\n"
    "Dim d As Dog = Dog(a)\n"
    "Report(d.Tricks2)\n"
    "d.Tricks2 = 1\n"
    "Report(d.Tricks2)\n"
    "Dim c As Animal = New Cat(\"Tom\")\n"
    "ReportText(c.Describe())\n"
    "Report(c.Legs2())\n"
    "Report(Animal.made)\n"
    "ReportTruth(d IsA Animal)\n"
    "ReportTruth(c IsA Dog)\n"
    "Try\n"
    "  d = Dog(c)\n"
    "  Report(0)\n"
    "Catch e\n"
    "  Report(-1)\n"
    "End Try\n"
    "Dim r As Class = Class Of c\n"
    "ReportText(r.Name)\n"
    "Dim z As Animal = New Zoo.Keeper(\"Kim\")\n"
    "ReportTruth(z IsA Cat)\n"
    "r = Class Of z\n"
    "ReportText(r.Name)\n",
    {"Dog: Rex has legs", "11", "9", "Tom has legs", "8", "42", "True", "False", "-1", "Cat", "True",
     "Zoo.Keeper"},
    4};

// One interface served by unrelated classes, by a base class for its
// subclass (which overrides one method), by a method inherited from a parent
// that knows nothing of the interface; a second interface on one class, one
// without methods, and one listed twice (one table serves both entries).
Case const kInterfaces = {
    "interfaces",
    "Interface Shape\n"
    "  Function Area() As Integer\n"
    "  Function Name() As String\n"
    "End Interface\n"
    "Interface Growing\n"
    "  Sub Grow(by As Integer)\n"
    "End Interface\n"
    "Interface Marker\n"
    "End Interface\n"
    "Class Named\n"
    "  Function Name() As String\n"
    "    Return \"named\"\n"
    "  End Function\n"
    "End Class\n"
    "Class Square\n"
    "  Inherits Named\n"
    "  Implements Shape\n"
    "  Implements Growing\n"
    "  Dim side As Integer = 3\n"
    "  Function Area() As Integer\n"
    "    Return side * side\n"
    "  End Function\n"
    "  Sub Grow(by As Integer)\n"
    "    side = side + by\n"
    "  End Sub\n"
    "End Class\n"
    "Class Cube\n"
    "  Inherits Square\n"
    "  Function Area() As Integer\n"
    "    Return 6 * side * side\n"
    "  End Function\n"
    "End Class\n"
    "Class Strip\n"
    "  Implements Shape\n"
    "  Implements Marker\n"
    "  Implements Shape\n"
    "  Function Name() As String\n"
    "    Return \"strip\"\n"
    "  End Function\n"
    "  Function Area() As Integer\n"
    "    Return 10\n"
    "  End Function\n"
    "End Class\n"
    "Sub Show(s As Shape)\n"
    "  ReportText(s.Name())\n"
    "  Report(s.Area())\n"
    "End Sub\n"
    "Dim q As Shape = New Square\n"
    "Dim kc As Cube = New Cube\n"
    "Dim k As Shape = kc\n"
    "Dim t As Shape = New Strip\n"
    "Show(q)\n"
    "Show(k)\n"
    "Show(t)\n"
    "Dim g As Growing = kc\n"
    "g.Grow(1)\n"
    "Show(k)\n"
    "ReportTruth(k IsA Growing)\n"
    "ReportTruth(t IsA Growing)\n"
    "ReportTruth(t IsA Marker)\n",
    {"named", "9", "named", "54", "strip", "10", "named", "96", "True", "False", "True"},
    7};

// Handlers of a parent's events, found through the static event table.
Case const kEvents = {
    "events",
    "Class Button\n"
    "  Event Click(n As Integer)\n"
    "  Sub Press(k As Integer)\n"
    "    RaiseEvent Click(k)\n"
    "  End Sub\n"
    "End Class\n"
    "Class Loud\n"
    "  Inherits Button\n"
    "  Dim times As Integer = 10\n"
    "  Sub OnClick(n As Integer) Handles Click\n"
    "    times = times + n\n"
    "    Report(times)\n"
    "  End Sub\n"
    "End Class\n"
    "Dim b As Button = New Loud\n"
    "b.Press(2)\n"
    "b.Press(5)\n"
    "Dim q As Button = New Button\n"
    "q.Press(1)\n",
    {"12", "17"},
    2};

// Destructors through the record, leaf to root, then the finalisers that
// release the String and object fields.
Case const kLifetime = {
    "object lifetime",
    "Class Part\n"
    "  Dim id As Integer\n"
    "  Dim label As String\n"
    "  Sub Constructor(k As Integer, s As String)\n"
    "    id = k\n"
    "    label = \"part \" + s\n"
    "  End Sub\n"
    "  Sub Destructor()\n"
    "    ReportText(label)\n"
    "  End Sub\n"
    "End Class\n"
    "Class Whole\n"
    "  Inherits Part\n"
    "  Dim other As Part\n"
    "  Sub Destructor()\n"
    "    Report(0)\n"
    "  End Sub\n"
    "End Class\n"
    "Sub Make()\n"
    "  Dim w As Whole = New Whole(1, \"1\")\n"
    "  w.other = New Part(2, \"2\")\n"
    "  Report(-1)\n"
    "End Sub\n"
    "Make()\n"
    "Report(-2)\n",
    {"-1", "0", "part 1", "part 2", "-2"},
    2};

void StaticClassData(Compiler& c) { c.mStaticClassData = true; }

TEST(StaticClassDataRun, ProgramsRunFromStaticRecordsRunAfterRun) {
  for (Case const& c : {kClasses, kInterfaces, kEvents, kLifetime}) {
    SCOPED_TRACE(c.what);
    // The same script with records built at run time.
    sRecordsBuilt = sRecordsRegistered = 0;
    EXPECT_EQ(c.reports, RunReports(c.script, kCounters));
    EXPECT_EQ(0, sRecordsRegistered);
    EXPECT_EQ(0, ObjectsLeftByLastRun());

    sRecordsBuilt = sRecordsRegistered = 0;
    Reports twice = c.reports;
    twice.insert(twice.end(), c.reports.begin(), c.reports.end());
    EXPECT_EQ(twice, RunReports(c.script, kCounters, StaticClassData, 2));
    EXPECT_EQ(0, sRecordsBuilt);
    EXPECT_EQ(2 * c.records, sRecordsRegistered);
    EXPECT_EQ(0, ObjectsLeftByLastRun());
    EXPECT_EQ(0, CountRuntimeVtables());
  }
}

}  // namespace
