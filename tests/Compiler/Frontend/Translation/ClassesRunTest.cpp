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
  std::string const script = ScriptFile("classes/shared_properties");
  EXPECT_EQ(ExpectedReports("classes/shared_properties"), RunReports(script));
}

TEST(ClassesRun, ObjectsWithFieldsConstructorsInheritanceAndSuper) {
  std::string const script = ScriptFile("classes/objects");
  EXPECT_EQ(ExpectedReports("classes/objects"), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

TEST(ClassesRun, MemberUseOfANilObjectRaises) {
  std::string const script = ScriptFile("classes/nil_object_members");
  EXPECT_EQ(ExpectedReports("classes/nil_object_members"), RunReports(script));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}

}  // namespace
