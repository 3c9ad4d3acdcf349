// Numbering of link names: one number per exact text, whichever body carries it.
#include "Compiler/Linker/LinkSymbols.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LinkSymbolsTest, OneNumberPerExactText) {
  LinkSymbols symbols;
  string shared("Module.F");
  string copy = shared;                    // the same body
  string rebuilt = string("Module.") + string("F");  // another body, the same text
  string otherCase("module.f");
  string tagged("Module.F");
  tagged.SetEncoding(kEncodingMacRoman);   // the same text in its UTF-8 form
  string empty;

  uint32_t first = symbols.Number(shared);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(symbols.Number(copy), first);
  EXPECT_EQ(symbols.Number(rebuilt), first);
  EXPECT_EQ(symbols.Number(tagged), first);
  uint32_t lower = symbols.Number(otherCase);
  EXPECT_NE(lower, first);
  uint32_t none = symbols.Number(empty);
  EXPECT_NE(none, first);
  EXPECT_NE(none, lower);
  EXPECT_EQ(symbols.Number(string()), none);
  EXPECT_EQ(symbols.Count(), 3u);
  EXPECT_EQ(symbols.Name(lower).CompareWithCase("module.f"), 0);
}

TEST(LinkSymbolsTest, ManyNamesKeepTheirNumbersAcrossGrowthAndPasses) {
  LinkSymbols symbols;
  std::vector<string> names;
  for (int i = 0; i < 5000; ++i) names.push_back(string("n") + ultoa(i));
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(symbols.Number(names[i]), uint32_t(i));
  for (int i = 4999; i >= 0; --i) ASSERT_EQ(symbols.Number(names[i]), uint32_t(i));
  // Once the bodies are let go, the names are still found by text.
  symbols.ForgetBodies();
  for (int i = 0; i < 5000; i += 7) ASSERT_EQ(symbols.Number(string("n") + ultoa(i)), uint32_t(i));
  EXPECT_EQ(symbols.Count(), 5000u);
}

}  // namespace
