// Objects made and let go in a running script: constructor overloads chosen
// by their arguments, destructors run when the last reference goes (an
// object's own before those of the objects its fields and arrays hold), a
// shared Destructor that is no destructor, and access checks by class
// rather than by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"
#include "TranslationHarness.h"

namespace {

using Reports = std::vector<std::string>;

TEST(ObjectLifetimeRun, ConstructorOverloadsAreChosenByTheirArguments) {
  std::string const script = ScriptFile("lifetime/constructor_overloads");
  EXPECT_EQ(ExpectedReports("lifetime/constructor_overloads"), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

TEST(ObjectLifetimeRun, DestructorsRunOwnerFirstThenFieldsAndArrayElements) {
  std::string const script = ScriptFile("lifetime/destructor_order");
  // Make's locals go in declaration order: the array's elements, then the
  // whole, whose destructor runs before its field's object is let go.
  EXPECT_EQ(ExpectedReports("lifetime/destructor_order"), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

TEST(ObjectLifetime, AccessAndConstructionErrors) {
  std::string const a =
      "Class A\n  Sub Pub()\n  End Sub\n  Protected Sub Prot()\n  End Sub\n"
      "  Private Sub Priv()\n  End Sub\n"
      "  Sub Own(o As A)\n    o.Priv()\n    o.Prot()\n  End Sub\nEnd Class\n";  // lines 1-12
  ExpectErrorRows({
      // Public from anywhere; private and protected from the class itself.
      {a + "Dim x As A\nx.Pub()\n", ""},
      {a + "Dim x As A\nx.Prot()\nx.Priv()\n", "14:54 15:54"},
      // A subclass reaches the protected member, not the private one.
      {a + "Class B\n  Inherits A\n  Sub M(o As A)\n    o.Prot()\n    o.Priv()\n  End Sub\nEnd Class\n",
       "17:54"},
      // A class of the same name in another module shares no private members.
      {"Module M1\n  Class Foo\n    Private Sub Secret()\n    End Sub\n  End Class\nEnd Module\n"
       "Module M2\n  Class Foo\n    Sub Peek(o As M1.Foo)\n      o.Secret()\n    End Sub\n  End Class\nEnd Module\n",
       "10:54"},
      // Construction: no constructor fits the arguments; a protected one from outside.
      {"Class C\n  Sub Constructor(k As Integer)\n  End Sub\nEnd Class\nDim x As C = New C(\"s\", 1)\n", "5:6"},
      {"Class C\n  Sub Constructor(k As Integer)\n  End Sub\nEnd Class\nDim x As C = New C(\"s\")\n", "5:9"},
      {"Class C\n  Protected Sub Constructor()\n  End Sub\nEnd Class\nDim x As C = New C\n", "5:109"},
  });
}

}  // namespace
