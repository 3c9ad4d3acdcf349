// Class declarations linked and run: every class record is built at start-up
// (parents first, through their retrievers) and freed at the end of the run;
// shared and module properties get their start-up values and their accessors
// run; the records hold what the runtime reads of them.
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

}  // namespace
