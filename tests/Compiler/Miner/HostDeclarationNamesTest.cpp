// The names host declarations declare, and which of them a source may refer
// to: every way the lexer can read a name must count, anything else may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compiler/Miner/HostDeclarationNames.h"

namespace {

struct NameCase {
  char const* declaration;
  bool isMethod;
  char const* name;  // "" when the text is kept whatever the source says
};

TEST(HostDeclarationNames, TheNameOfEachShapeOfDeclaration) {
  NameCase const cases[] = {
      {"Function Abs(val As Double) As Double", true, "Abs"},
      {"Sub Beep(self As Object, times As Integer)", true, "Beep"},
      {"  public shared function Twice(v As Integer) As Integer", true, "Twice"},
      {"Private Sub Hidden()", true, "Hidden"},
      {"Function CountFields(Extends text As String, delim As String) As Integer", true, "CountFields"},
      {"Function Take_2()", true, "Take_2"},
      {"Count As Integer", false, "Count"},
      {"Dim Count As Integer", false, "Count"},
      {"Class Thing", true, ""},
      {"Function 9Lives()", true, ""},
      {"Function \xC3\x84rger()", true, ""},
      {"Function", true, ""},
      {"", false, ""},
  };
  for (NameCase const& c : cases)
    EXPECT_EQ(HostDeclarationName(c.declaration, c.isMethod), c.name) << c.declaration;
  EXPECT_EQ(HostDeclarationName(nullptr, true), "");
}

struct MentionCase {
  char const* source;
  bool mentioned;  // of the name Abs
};

TEST(HostDeclarationNames, ANameCountsWhereverTheLexerCouldReadIt) {
  MentionCase const cases[] = {
      {"Print(Str(abs(-1)))\n", true},
      {"x = Math.ABS\n", true},
      {"Dim a As Integer = Abs", true},
      {"' Abs only in a comment\n", true},
      {"s = \"Abs\"\n", true},
      {"x = 1Abs\n", true},      // a number, then the name
      {"x = &hFFAbs\n", true},   // hex digits, then the name
      {"x = .5Abs\n", true},
      {"x = ~Abs\n", true},
      {"AbsValue = 1\nMyAbs = 2\n_Abs = 3\nAbs_ = 4\n", false},
      {"Abs\xC3\xA9 = 1\n", false},  // a longer identifier
      {"x = Ab s\n", false},
      {"", false},
  };
  for (MentionCase const& c : cases)
    EXPECT_EQ(NamesMentioned(c.source, {"Abs"})[0], c.mentioned) << c.source;
}

TEST(HostDeclarationNames, EveryNameIsAnsweredInOrder) {
  std::vector<std::string> names = {"Abs", "Sin", "print", "", std::string(100, 'x'), "Abs"};
  std::vector<bool> mentioned = NamesMentioned("Print(Abs(2))\n", names);
  // An empty name and one longer than any sought word are always kept.
  EXPECT_EQ(mentioned, (std::vector<bool>{true, false, true, true, true, true}));
  EXPECT_EQ(NamesMentioned(nullptr, {"Abs"}), std::vector<bool>{false});
}

TEST(HostDeclarationNames, ASourceAboveTheScannedLengthKeepsEveryName) {
  std::string source(kLongestSourceScannedForNames - 6, ' ');
  source += "Abs()\n";  // exactly at the limit: scanned
  EXPECT_EQ(NamesMentioned(source.c_str(), {"Abs", "Sin"}), (std::vector<bool>{true, false}));
  source += " ";
  EXPECT_EQ(NamesMentioned(source.c_str(), {"Abs", "Sin"}), (std::vector<bool>{true, true}));
}

}  // namespace
