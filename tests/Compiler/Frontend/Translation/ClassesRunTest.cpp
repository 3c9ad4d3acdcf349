// Class declarations linked and run: every class record is built at start-up
// (parents first, through their retrievers) and freed at the end of the run;
// shared and module properties get their start-up values and their accessors
// run; objects are made, constructed and released; a Nil object's members
// raise instead of being reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"

namespace {

using Reports = std::vector<std::string>;

TEST(ClassesRun, SharedAndModulePropertiesAndAccessors) {
  std::string const script =
      "Module Settings\n"
      "  Dim stored As Integer = 7\n"
      "  Dim title As String = \"abc\"\n"
      "  Property Twice As Integer\n"
      "    Get\n"
      "      Return stored * 2\n"
      "    End Get\n"
      "    Set\n"
      "      stored = value\n"
      "    End Set\n"
      "  End Property\n"
      "End Module\n"
      "Class Counter\n"
      "  Shared made As Integer = 40\n"
      "  Shared label As String\n"
      "  Dim n As Integer\n"
      "  Function Next1() As Integer\n"
      "    Return n + 1\n"
      "  End Function\n"
      "End Class\n"
      "Class Child\n"
      "  Inherits Counter\n"
      "  Function Next1() As Integer\n"
      "    Return 2\n"
      "  End Function\n"
      "End Class\n"
      "Report(Settings.stored)\n"
      "Report(Settings.Twice)\n"
      "Settings.Twice = 5\n"
      "Report(Settings.stored)\n"
      "ReportText(Settings.title)\n"
      "Counter.made = Counter.made + 2\n"
      "Report(Counter.made)\n"
      "Counter.label = \"x\" + Settings.title\n"
      "ReportText(Counter.label)\n";
  EXPECT_EQ((Reports{"7", "14", "5", "abc", "42", "xabc"}), RunReports(script));
}

TEST(ClassesRun, ObjectsWithFieldsConstructorsInheritanceAndSuper) {
  std::string const script =
      "Class Animal\n"
      "  Dim legs As Integer = 4\n"
      "  Dim name As String\n"
      "  Sub Constructor(n As String)\n"
      "    name = n\n"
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
      "Class Plain\n"
      "  Dim v As Integer = 9\n"
      "End Class\n"
      "Dim p As Plain = New Plain\n"
      "Report(p.v)\n"
      "p.v = p.v + 1\n"
      "Report(p.v)\n"
      "Dim d As Dog = New Dog(\"Rex\")\n"
      "Report(d.Legs2())\n"
      "Report(d.Tricks2)\n"
      "d.Tricks2 = 1\n"
      "Report(d.Tricks2)\n"
      "Dim a As Animal = d\n"
      "ReportText(a.Describe())\n";
  EXPECT_EQ((Reports{"9", "10", "8", "11", "9", "Dog: Rex has legs"}), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

TEST(ClassesRun, MemberUseOfANilObjectRaises) {
  std::string const script =
      "Class Plain\n  Dim v As Integer\n  Function F() As Integer\n    Return 1\n  End Function\nEnd Class\n"
      "Dim p As Plain\n"
      "Try\n  p.v = 3\n  Report(1)\nCatch e\n  Report(2)\nEnd Try\n"
      "Try\n  Report(p.F())\nCatch e\n  Report(3)\nEnd Try\n"
      "Try\n  Dim k As Class = Class Of p\n  Report(4)\nCatch e\n  Report(5)\nEnd Try\n"
      // A Nil class reference has no name to read.
      "Dim r As Class\n"
      "Try\n  ReportText(r.Name)\n  Report(6)\nCatch e\n  Report(7)\nEnd Try\n"
      "r = Class Plain\nReportText(r.Name)\n";
  EXPECT_EQ((Reports{"2", "3", "5", "7", "Plain"}), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

}  // namespace
