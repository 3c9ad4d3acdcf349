// The harness itself: the TAC pattern matcher on a fixed listing, and the
// error summaries on one compile.
#include <gtest/gtest.h>

#include "TranslationHarness.h"

namespace {

// Written as SplitLines leaves the lines, without numbers. The positions run from 0 for Enter to 4
// for Leave, as in the matcher's messages.
std::vector<std::string> const kListing = {
    "Enter String \"f%%i4\", Int32 1 -> -",
    "GetParam -, - -> Int32 t0",
    "Intrinsic Int32 122, - -> -",
    "Label Int32 1, - -> -",
    "Leave -, - -> -",
};

TEST(TranslationHarness, PatternsMatchSubsequences) {
  struct Case {
    char const* pattern;
    bool matches;
  };
  // "Label Enter" fails because Label matches at 3 and the search goes on from 4. In the Leave row
  // "(-,_-)" becomes "-, -", which the listing's last line contains.
  Case const cases[] = {
      {"Enter Label Leave", true},
      {"Enter | GetParam | Intrinsic", true},
      {"Enter | Intrinsic", false},            // not the very next line
      {"Intrinsic(Int32_122)", true},
      {"Intrinsic(Int32_123)", false},
      {"Enter !Lock Intrinsic", true},
      {"Enter !GetParam Intrinsic", false},    // present in between
      {"Label Enter", false},                  // out of order
      {"Intrinsic !Label", false},             // absent to the end
      {"Label !Intrinsic", true},
      {"Enter(\"f%%i4\") Leave(-,_-)", true},
      {"", true},
  };
  for (Case const& c : cases)
    EXPECT_EQ(MatchTac(kListing, c.pattern).empty(), c.matches) << c.pattern;
  // The table only tests whether a message came back; this checks that it names the step.
  EXPECT_NE(MatchTac(kListing, "Lock").find("missing Lock"), std::string::npos);
}

TEST(TranslationHarness, FunctionsAndErrorSummaries) {
  Translation t = Translate("Sub f(a As Integer)\n  Return 5\nEnd Sub\nSub f(b As Integer)\nEnd Sub\n");
  EXPECT_EQ(Errors(t), "1:93 2:34 4:93");
  EXPECT_EQ(Opcodes(Function(t, "f%")).front(), "Enter");
  EXPECT_EQ(Opcodes(Function(t, "f%")).back(), "Leave");
  EXPECT_EQ(Opcodes(Function(t, "% main")).back(), "Stop");
  EXPECT_TRUE(Function(t, "nothing").empty());
  Translation typed = Translate("Function g(x As Integer) As Integer\n  Return x\nEnd Function\n"
                                "Class C\n  Function g() As String\n  End Function\nEnd Class\n"
                                "Class D\n  Inherits C\n  Function g() As Integer\n  End Function\nEnd Class\n");
  EXPECT_EQ(ErrorsWithTexts(typed), "10:37[Int32|String]");
}

}  // namespace
