// Interfaces linked and run: calls through an interface reach the method of
// the object's class that implements it, whether the class declares it,
// inherits it from a parent that knows nothing of the interface, overrides
// the implementation of a parent's interface, or shares the interface with
// unrelated classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "ScriptRun.h"

namespace {

using Reports = std::vector<std::string>;

// The test runner's shutdown is empty: the method tables the run made are
// freed here, as the engine's shutdown does.
Reports RunKeepingTables(std::string const& script) {
  Reports reports = RunReports(script);
  FreeRuntimeVtables();
  EXPECT_EQ(0, CountRuntimeVtables());
  EXPECT_EQ(0, ObjectsLeftByLastRun());
  return reports;
}

TEST(InterfacesRun, CallsReachEachImplementingClass) {
  std::string const script =
      "Interface Shape\n"
      "  Function Area() As Integer\n"
      "  Function Name() As String\n"
      "  Sub Grow(by As Integer)\n"
      "End Interface\n"
      "Class Square\n"
      "  Implements Shape\n"
      "  Dim side As Integer = 3\n"
      "  Function Area() As Integer\n"
      "    Return side * side\n"
      "  End Function\n"
      "  Function Name() As String\n"
      "    Return \"square\"\n"
      "  End Function\n"
      "  Sub Grow(by As Integer)\n"
      "    side = side + by\n"
      "  End Sub\n"
      "End Class\n"
      "Class Strip\n"
      "  Implements Shape\n"
      "  Dim long1 As Integer = 10\n"
      "  Function Name() As String\n"
      "    Return \"strip\"\n"
      "  End Function\n"
      "  Sub Grow(by As Integer)\n"
      "    long1 = long1 * by\n"
      "  End Sub\n"
      "  Function Area() As Integer\n"
      "    Return long1\n"
      "  End Function\n"
      "End Class\n"
      "Sub Show(s As Shape)\n"
      "  ReportText(s.Name())\n"
      "  Report(s.Area())\n"
      "End Sub\n"
      "Dim a As Shape = New Square\n"
      "Dim b As Shape = New Strip\n"
      "Show(a)\n"
      "Show(b)\n"
      "a.Grow(2)\n"
      "b.Grow(2)\n"
      "Show(a)\n"
      "Show(b)\n"
      "ReportTruth(a IsA Shape)\n";
  EXPECT_EQ((Reports{"square", "9", "strip", "10", "square", "25", "strip", "20", "True"}), RunKeepingTables(script));
}

TEST(InterfacesRun, ImplementationsFromTheChain) {
  std::string const script =
      "Interface Speaker\n"
      "  Function Say() As String\n"
      "  Function Loud(n As Integer) As Integer\n"
      "End Interface\n"
      // A parent that knows nothing of the interface supplies Say.
      "Class Plain\n"
      "  Function Say() As String\n"
      "    Return \"plain\"\n"
      "  End Function\n"
      "End Class\n"
      "Class Talker\n"
      "  Inherits Plain\n"
      "  Implements Speaker\n"
      // Only the second overload fits the interface.
      "  Function Loud(s As String) As Integer\n"
      "    Return -1\n"
      "  End Function\n"
      "  Function Loud(n As Integer) As Integer\n"
      "    Return n * 10\n"
      "  End Function\n"
      "End Class\n"
      // Inherits the interface and overrides one implementation.
      "Class Shouter\n"
      "  Inherits Talker\n"
      "  Function Say() As String\n"
      "    Return \"SHOUT\"\n"
      "  End Function\n"
      "End Class\n"
      "Dim t As Speaker = New Talker\n"
      "Dim s As Speaker = New Shouter\n"
      "ReportText(t.Say())\n"
      "Report(t.Loud(4))\n"
      "ReportText(s.Say())\n"
      "Report(s.Loud(5))\n"
      "Dim p As Talker = New Shouter\n"
      "Dim q As Speaker = p\n"
      "ReportText(q.Say())\n";
  EXPECT_EQ((Reports{"plain", "40", "SHOUT", "50", "SHOUT"}), RunKeepingTables(script));
}

TEST(InterfacesRun, AnInterfaceWithoutMethods) {
  std::string const script =
      "Interface Marker\n"
      "End Interface\n"
      "Class Marked\n"
      "  Implements Marker\n"
      "End Class\n"
      "Class Unmarked\n"
      "End Class\n"
      "Dim m As Object = New Marked\n"
      "Dim u As Object = New Unmarked\n"
      "ReportTruth(m IsA Marker)\n"
      "ReportTruth(u IsA Marker)\n";
  EXPECT_EQ((Reports{"True", "False"}), RunKeepingTables(script));
}

}  // namespace
