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
  std::string const script = ScriptFile("interfaces/each_implementing_class");
  EXPECT_EQ(ExpectedReports("interfaces/each_implementing_class"), RunKeepingTables(script));
}

TEST(InterfacesRun, ImplementationsFromTheChain) {
  std::string const script = ScriptFile("interfaces/implementations_from_the_chain");
  EXPECT_EQ(ExpectedReports("interfaces/implementations_from_the_chain"), RunKeepingTables(script));
}

TEST(InterfacesRun, AnInterfaceWithoutMethods) {
  std::string const script = ScriptFile("interfaces/without_methods");
  EXPECT_EQ(ExpectedReports("interfaces/without_methods"), RunKeepingTables(script));
}

}  // namespace
