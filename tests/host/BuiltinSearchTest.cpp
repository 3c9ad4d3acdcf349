// Searches (InStr, Replace, ReplaceAll, CountFields, NthField, Split), Join
// and StrComp: positions from 1, case folding of the character forms,
// empty needles and delimiters, and the size limit of results.
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/RuntimeArrayFoundation.h"
#include "host/BuiltinSupport.h"
#include "host/HostBuiltins.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Drives the search, field, join and comparison functions with tables of inputs and expected
// results, mostly running the character form and the byte form side by side. Character forms fold
// case and count code points, byte forms match exactly and count bytes. Split arrays are read
// straight from their buffers, then joined again to check that the two functions agree. Failures
// are seen as a null result together with a rising count of nil raises.
class BuiltinSearch : public HostTest {};

TEST_F(BuiltinSearch, InStrFindsFromAStartPosition) {
  // Positions count from the beginning of the text even when the search starts later: "l" from 4
  // in "Hello" is found at 4, not 1. A start of 0 or below searches from the first character. In
  // "h\xC3\xA9llo" the accented letter takes two bytes, so the first "l" is character 3 but byte
  // 4. The "aaab" and "abababc" rows need a search that falls back correctly after a partial
  // match.
  struct Case {
    int32_t start;
    char const *haystack, *needle;
    int32_t chars, bytes;
  } const cases[] = {
      {0, "Hello", "l", 3, 3},
      {4, "Hello", "l", 4, 4},
      {5, "Hello", "l", 0, 0},
      {0, "Hello", "LL", 3, 0},  // the character form ignores case
      {0, "h\xC3\xA9llo", "l", 3, 4},
      {0, "\xC3\x89" "COLE", "\xC3\xA9" "c", 1, 0},
      {-5, "abc", "c", 3, 3},
      {100, "abc", "a", 0, 0},
      {0, "abc", "", 0, 0},
      {0, "", "a", 0, 0},
      {0, "aaab", "aab", 2, 2},
      {0, "abababc", "ababc", 3, 3},
      {0, "ab", "abc", 0, 0},
  };
  for (auto const& c : cases) {
    Arg haystack(c.haystack), needle(c.needle);
    EXPECT_EQ(HostInStr(c.start, haystack, needle), c.chars) << c.haystack << " / " << c.needle;
    EXPECT_EQ(HostInStrB(c.start, haystack, needle), c.bytes) << c.haystack << " / " << c.needle;
    // The extension forms take the text before the start position, and must agree with the plain
    // forms on every row.
    EXPECT_EQ(HostExtendsInStr(haystack, c.start, needle), c.chars);
    EXPECT_EQ(HostExtendsInStrB(haystack, c.start, needle), c.bytes);
  }
}

TEST_F(BuiltinSearch, ReplaceFirstOrAll) {
  using Replacer = Text (*)(Text, Text, Text);
  // Matches do not overlap and scanning resumes after each one: in "aaa" the first "aa" becomes
  // "b" and the single "a" left over stays, giving "ba". An empty search text matches nowhere, so
  // the source comes back unchanged.
  struct Case {
    Replacer replace;
    char const *source, *old, *replacement, *expected;
  } const cases[] = {
      {HostReplace, "a-b-c", "-", "+", "a+b-c"},
      {HostReplaceAll, "a-b-c", "-", "+", "a+b+c"},
      {HostReplaceAll, "aaa", "aa", "b", "ba"},
      {HostReplaceAll, "abc", "", "x", "abc"},
      {HostReplace, "abc", "", "x", "abc"},
      {HostReplace, "Hello", "L", "_", "He_lo"},
      {HostReplaceB, "Hello", "L", "_", "Hello"},
      {HostReplaceAllB, "Hello", "l", "L", "HeLLo"},
      {HostReplaceAll, "h\xC3\xA9llo h\xC3\x89llo", "\xC3\x89", "e", "hello hello"},
      {HostReplaceAll, "abcb", "b", "", "ac"},
      {HostReplaceAll, "", "a", "b", ""},
      {HostReplace, "abc", "x", "y", "abc"},
      {HostReplaceAll, "xx", "x", "\xE6\x97\xA5", "\xE6\x97\xA5\xE6\x97\xA5"},
  };
  for (auto const& c : cases) {
    Arg source(c.source), old(c.old), replacement(c.replacement);
    EXPECT_EQ(Take(c.replace(source, old, replacement)), c.expected) << c.source << " / " << c.old;
  }
}

TEST_F(BuiltinSearch, FieldsCountFromOne) {
  // There is one more field than there are delimiters, so an empty text still has one field and
  // "," has two. An empty delimiter never splits.
  struct Case {
    char const *text, *delimiter;
    int32_t count;
  } const counts[] = {
      {"a,b,c", ",", 3}, {"", ",", 1}, {"abc", "", 1}, {",", ",", 2}, {"aXbxc", "x", 3}, {"a::b", "::", 2},
  };
  for (auto const& c : counts)
    EXPECT_EQ(HostCountFields(Arg(c.text), Arg(c.delimiter)), c.count) << c.text << " / " << c.delimiter;

  // An index outside the fields gives an empty text, which looks the same as a field that is
  // empty, as in "a,,c"; only the count tells them apart.
  struct Field {
    char const *text, *delimiter;
    int32_t index;
    char const* expected;
  } const fields[] = {
      {"a,b,c", ",", 2, "b"}, {"a,b,c", ",", 3, "c"}, {"a,b,c", ",", 0, ""}, {"a,b,c", ",", 4, ""},
      {"abc", "", 1, "abc"},  {"abc", "", 2, ""},     {"a,,c", ",", 2, ""},  {"\xC3\xA9-x", "-", 1, "\xC3\xA9"},
  };
  for (auto const& f : fields)
    EXPECT_EQ(Take(HostNthField(Arg(f.text), Arg(f.delimiter), f.index)), f.expected)
        << f.text << " #" << f.index;
}

// The upper bound is inclusive, hence the <= in the loop. A null slot stands for an empty text,
// and building from the stored length keeps any zero bytes inside an element.
std::vector<std::string> Elements(RuntimeArrayObject* array) {
  std::vector<std::string> out;
  for (int32_t i = 0; i <= array->upperBounds[0]; ++i) {
    stringStorage* s = static_cast<stringStorage**>(array->buffer)[i];
    out.push_back(s ? std::string(s->CString(), s->length) : "");
  }
  return out;
}

TEST_F(BuiltinSearch, SplitAndJoinRoundTrip) {
  struct Case {
    char const *text, *delimiter;
    std::vector<std::string> elements;
  } const cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"abc", "", {"abc"}},
      {"", ",", {""}},
      {"a, b", ", ", {"a", "b"}},
      {"1x2X3", "x", {"1", "2", "3"}},
  };
  // The count is compared again after the loop, so an array or element still held after its unlock
  // fails the test.
  int32_t objectsBefore = CountAllocatedObjects();
  for (auto const& c : cases) {
    Arg text(c.text), delimiter(c.delimiter);
    RuntimeArrayObject* array = HostSplit(text, delimiter);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->dimensions, 1);
    EXPECT_EQ(Elements(array), c.elements) << c.text;
    // Splitting ignores case but joining writes the delimiter as given, so "1x2X3" would come back
    // as "1x2x3" and cannot round-trip.
    if (std::string(c.text) != "1x2X3") {
      EXPECT_EQ(Take(HostJoin(array, delimiter)), c.text);
    }
    RuntimeUnlockObject(&array->header);
  }
  EXPECT_EQ(CountAllocatedObjects(), objectsBefore);
}

TEST_F(BuiltinSearch, JoinReadsOnlyTheElementsInsideTheBounds) {
  RuntimeArrayObject* array = CreateArray(1, kArrayElement_ArrayOfString, 2);
  // Room beyond the bound, as an Insert leaves it, holds nothing to join.
  static_cast<stringStorage**>(array->buffer)[0] = string("x").ExtractStringStorage();
  // Lowering the bound leaves the buffer as it was, so slots 1 and 2 are still there but must not
  // be read. With the bound back at 2 the two null slots join as empty texts, giving "x--".
  array->upperBounds[0] = 0;
  EXPECT_EQ(Take(HostJoin(array, Arg("-"))), "x");
  array->upperBounds[0] = 2;
  EXPECT_EQ(Take(HostJoin(array, Arg("-"))), "x--");
  RuntimeUnlockObject(&array->header);

  // A null array is an error, not an empty list: it raises once and returns null.
  EXPECT_EQ(HostJoin(nullptr, Arg(",")), nullptr);
  EXPECT_EQ(NilRaises(), 1);
}

TEST_F(BuiltinSearch, AResultTooLargeRaisesNilObjectWithoutAllocating) {
  // 2^20 matches times 4096 bytes is 2^32 bytes, a size that would wrap to 0 in 32-bit arithmetic.
  std::string source(1 << 20, 'a');
  std::string replacement(4096, 'b');  // 4 GiB of result
  EXPECT_EQ(HostReplaceAll(Arg(source), Arg("a"), Arg(replacement)), nullptr);
  EXPECT_EQ(NilRaises(), 1);
  // The pointer has only a short literal behind it, so the length has to be refused before any
  // byte is copied.
  EXPECT_EQ(NewText("x", kMaxResultBytes + 1, kEncodingUTF8), nullptr);
  EXPECT_EQ(NilRaises(), 2);
}

TEST_F(BuiltinSearch, LongRepetitiveTextsStayFast) {
  // A quadratic search would take minutes here.
  std::string haystack(1 << 20, 'a');
  // The final "b" occurs nowhere in the haystack, so a naive search would compare 2^19 characters
  // at each of 2^19 starts before giving up.
  std::string needle(1 << 19, 'a');
  needle += 'b';
  EXPECT_EQ(HostInStr(0, Arg(haystack), Arg(needle)), 0);
  EXPECT_EQ(HostCountFields(Arg(haystack), Arg(needle)), 1);
}

TEST_F(BuiltinSearch, StrCompByMode) {
  // Mode 0 tells case apart, and "abc" sorts after "ABC" because lowercase letters have the higher
  // codes. Mode 1 folds case, including accented letters. A text that is a prefix of the other
  // sorts first.
  struct Case {
    char const *a, *b;
    int32_t mode, expected;
  } const cases[] = {
      {"abc", "ABC", 0, 1}, {"abc", "ABC", 1, 0}, {"a", "b", 1, -1},        {"b", "a", 0, 1},
      {"", "", 0, 0},       {"", "a", 0, -1},     {"\xC3\xA9", "\xC3\x89", 1, 0}, {"ab", "abc", 1, -1},
  };
  for (auto const& c : cases) EXPECT_EQ(HostStrComp(Arg(c.a), Arg(c.b), c.mode), c.expected) << c.a << " " << c.b;
}

TEST_F(BuiltinSearch, OperatorComparisonIgnoresCaseLikeFolding) {
  EXPECT_EQ(HostRuntimeStringCompare(Arg("abc"), Arg("ABC")), 0);
  // By raw codes "a" (97) would come after "B" (66), so this order holds only if case is folded
  // first.
  EXPECT_LT(HostRuntimeStringCompare(Arg("a"), Arg("B")), 0);
  EXPECT_GT(HostRuntimeStringCompare(Arg("b"), nullptr), 0);
  EXPECT_EQ(HostRuntimeStringCompare(nullptr, nullptr), 0);
}

}  // namespace
