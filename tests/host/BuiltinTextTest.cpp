// Lengths, character codes, case, trimming and substrings, over ASCII and
// multi-byte UTF-8 text, with empty texts and out-of-range counts.
#include "host/HostBuiltins.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Exercises the text functions in their character and byte forms on the same inputs, so that
// multi-byte letters show where the two differ. Arg holds an argument for the length of a call or
// a test, and Take turns a returned storage into a comparable string while giving up the reference
// that came with it. Null arguments behave as empty texts.
class BuiltinText : public HostTest {};

TEST_F(BuiltinText, LengthsCountCharactersOrBytes) {
  struct Case {
    char const* text;
    int32_t chars, bytes;
  } const cases[] = {
      {"", 0, 0}, {"abc", 3, 3}, {"h\xC3\xA9llo", 5, 6}, {"\xE6\x97\xA5\xE6\x9C\xAC", 2, 6},
      {"\xF0\x9F\x98\x80!", 2, 5},
      {"a\xFF" "b", 3, 3},  // a stray byte counts as one character
  };
  for (auto const& c : cases) {
    Arg s(c.text);
    EXPECT_EQ(HostLen(s), c.chars) << c.text;
    EXPECT_EQ(HostLenB(s), c.bytes) << c.text;
  }
  EXPECT_EQ(HostLen(nullptr), 0);
}

TEST_F(BuiltinText, AscAndChrAreCodePointsOrBytes) {
  EXPECT_EQ(HostAsc(Arg("")), 0);
  EXPECT_EQ(HostAsc(Arg("Abc")), 65);
  EXPECT_EQ(HostAsc(Arg("\xC3\xA9t\xC3\xA9")), 0xE9);
  EXPECT_EQ(HostAsc(Arg("\xF0\x9F\x98\x80")), 0x1F600);
  EXPECT_EQ(HostAscB(Arg("\xC3\xA9")), 0xC3);
  EXPECT_EQ(HostAscB(Arg("")), 0);

  EXPECT_EQ(Take(HostChr(65)), "A");
  EXPECT_EQ(Take(HostChr(0xE9)), "\xC3\xA9");
  EXPECT_EQ(Take(HostChr(0x1F600)), "\xF0\x9F\x98\x80");
  // The expected value is built with an explicit length, since a "\0" literal would be read as an
  // empty string.
  EXPECT_EQ(Take(HostChr(0)), std::string(1, '\0'));
  // Negative values, both ends of the surrogate range and the first value past the last code point
  // have no character, so they give an empty text.
  for (int32_t bad : {-1, 0xD800, 0xDFFF, 0x110000}) EXPECT_EQ(Take(HostChr(bad)), "") << bad;
  // Only the low byte counts: 0x141 becomes 0x41, which is "A".
  EXPECT_EQ(Take(HostChrB(0x141)), "A");
  // The storage is examined before Take, which gives up its reference. A lone 0xE9 byte is not
  // valid UTF-8, so the result carries no known encoding.
  stringStorage* high = HostChrB(0xE9);
  EXPECT_EQ(high->length, 1u);
  EXPECT_EQ(high->encoding, kEncodingUnknown);
  Take(high);
}

TEST_F(BuiltinText, CaseMappingCoversNonAsciiLetters) {
  EXPECT_EQ(Take(HostUppercase(Arg("h\xC3\xA9llo w\xC3\xB6rld 1"))), "H\xC3\x89LLO W\xC3\x96RLD 1");
  EXPECT_EQ(Take(HostLowercase(Arg("\xC3\x80" "BC"))), "\xC3\xA0" "bc");
  // Letters after the first of a word are lowered as well, so "wORLD" becomes "World".
  EXPECT_EQ(Take(HostTitlecase(Arg("hello wORLD \xC3\xA9t\xC3\xA9"))), "Hello World \xC3\x89t\xC3\xA9");
  EXPECT_EQ(Take(HostUppercase(nullptr)), "");
}

TEST_F(BuiltinText, TrimsSpacesAndTabs) {
  EXPECT_EQ(Take(HostTrim(Arg(" \ta b \t"))), "a b");
  EXPECT_EQ(Take(HostLTrim(Arg("  a b  "))), "a b  ");
  EXPECT_EQ(Take(HostRTrim(Arg("  a b  "))), "  a b");
  EXPECT_EQ(Take(HostTrim(Arg("   "))), "");
  EXPECT_EQ(Take(HostTrim(nullptr)), "");
}

TEST_F(BuiltinText, SubstringsCountFromOneAndClampToTheText) {
  Arg hello("h\xC3\xA9llo");
  Arg abc("abc");
  Arg japanese("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  // A start below 1 is treated as 1 without shortening the count, so Mid from 0 for 2 still gives
  // "ab". Byte forms may cut through a letter: the last 4 bytes of "h\xC3\xA9llo" begin with the
  // second half of the accented one.
  struct Case {
    std::string got, expected;
  } const cases[] = {
      {Take(HostLeft(hello, 2)), "h\xC3\xA9"},
      {Take(HostLeftB(hello, 2)), "h\xC3"},
      {Take(HostLeft(abc, 0)), ""},
      {Take(HostLeft(abc, -1)), ""},
      {Take(HostLeft(abc, 10)), "abc"},
      {Take(HostRight(hello, 4)), "\xC3\xA9llo"},
      {Take(HostRightB(hello, 4)), "\xA9llo"},
      {Take(HostRight(abc, 5)), "abc"},
      {Take(HostRight(abc, -2)), ""},
      {Take(HostMid3(hello, 2, 3)), "\xC3\xA9ll"},
      {Take(HostMid3(abc, 0, 2)), "ab"},
      {Take(HostMid3(abc, -7, 1)), "a"},
      {Take(HostMid3(abc, 4, 1)), ""},
      {Take(HostMid3(abc, 2, -1)), ""},
      {Take(HostMid3(abc, 3, 99)), "c"},
      {Take(HostMidB3(hello, 2, 2)), "\xC3\xA9"},
      {Take(HostMid2(japanese, 2)), "\xE6\x9C\xAC\xE8\xAA\x9E"},
      {Take(HostMid2(abc, 4)), ""},
      {Take(HostMidB2(hello, 4)), "llo"},
      {Take(HostLeft(nullptr, 3)), ""},
      {Take(HostMid2(nullptr, 1)), ""},
  };
  // The calls have all run while the table was built, so a failure can name only the row's index.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST_F(BuiltinText, ResultsOwnOneReferenceAndArgumentsKeepTheirs) {
  Arg abc("abc");
  stringStorage* whole = HostLeft(abc, 3);
  EXPECT_EQ(whole, (stringStorage*)abc);  // the whole text comes back shared
  // One reference belongs to abc and one to the result; Take drops the latter, which brings the
  // count back to 1.
  EXPECT_EQ(whole->refCount, 2u);
  Take(whole);
  EXPECT_EQ(((stringStorage*)abc)->refCount, 1u);
}

TEST_F(BuiltinText, CharacterFormsReadOtherEncodingsAsUtf8) {
  Arg latin1("caf\xE9", 0x0201);  // ISO Latin 1
  // In this encoding the accented letter is one byte, so both lengths are 4, yet the character
  // form returns it as two bytes of UTF-8.
  EXPECT_EQ(HostLen(latin1), 4);
  EXPECT_EQ(Take(HostRight(latin1, 1)), "\xC3\xA9");
  EXPECT_EQ(HostLenB(latin1), 4);
}

}  // namespace
