// Events: an event name declared twice down a class chain without a handling
// class between, handlers whose shape differs from their event's (reported,
// and no record installed), and events raised and handled in a running
// script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"
#include "TranslationHarness.h"

namespace {

using Reports = std::vector<std::string>;

std::string const kButton = "Class Button\n  Event Click(n As Integer)\nEnd Class\n";  // lines 1-3

TEST(Events, RedeclarationDownTheChain) {
  ExpectErrorRows({
      // Two of one name in one class: both reported.
      {"Class A\n  Event E()\n  Event e(k As Integer)\nEnd Class\n", "2:58 3:58"},
      // Redeclared below a parent whose event nothing handles.
      {kButton + "Class Fancy\n  Inherits Button\n  Event Click(n As Integer)\nEnd Class\n", "6:58"},
      // A class that handles the parent's event may declare its own for its subclasses.
      {kButton +
           "Class Fancy\n  Inherits Button\n  Event Click(n As Integer)\n"
           "  Sub OnClick(n As Integer) Handles Click\n  End Sub\nEnd Class\n",
       ""},
      // Only the nearest handling class stops the search: Fancy's and Fancier's
      // events clash, Button's above the handler is not counted.
      {kButton +
           "Class Fancy\n  Inherits Button\n  Event Click(n As Integer)\n"
           "  Sub OnClick(n As Integer) Handles Click\n  End Sub\nEnd Class\n"
           "Class Fancier\n  Inherits Fancy\nEnd Class\n"
           "Class Fanciest\n  Inherits Fancier\n  Event Click(n As Integer)\nEnd Class\n",
       "15:58"},
  });
}

TEST(Events, HandlersMustHaveTheEventsShape) {
  std::string const handler = kButton + "Class Fancy\n  Inherits Button\n";  // handler on line 6
  ExpectErrorRows({
      {handler + "  Sub OnClick(n As Integer) Handles Click\n  End Sub\nEnd Class\n", ""},
      {handler + "  Sub OnClick(s As String) Handles Click\n  End Sub\nEnd Class\n", "6:9"},
      {handler + "  Sub OnClick(ByRef n As Integer) Handles Click\n  End Sub\nEnd Class\n", "6:9"},
      {handler + "  Sub OnClick() Handles Click\n  End Sub\nEnd Class\n", "6:9"},
      {handler + "  Function OnClick(n As Integer) As Integer Handles Click\n  End Function\nEnd Class\n",
       "6:9"},
      {handler + "  Shared Sub OnClick(n As Integer) Handles Click\n  End Sub\nEnd Class\n", "6:9"},
      {"Class A\n  Event Ask(n As Integer) As Integer\nEnd Class\n"
       "Class B\n  Inherits A\n  Function OnAsk(n As Integer) As String Handles Ask\n  End Function\nEnd Class\n",
       "6:9"},
  });
  // Nothing is installed for the refused record.
  Translation t = Translate(handler + "  Sub OnClick(s As String) Handles Click\n  End Sub\nEnd Class\n");
  EXPECT_EQ(MatchTac(Function(t, "Fancy.__ctblinit"), "!Peek(Int32_44) Leave"), "");
}

TEST(EventsRun, RaisedEventsReachTheSubclassHandlers) {
  std::string const script = ScriptFile("classes/subclass_handlers");
  EXPECT_EQ(ExpectedReports("classes/subclass_handlers"), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

}  // namespace
