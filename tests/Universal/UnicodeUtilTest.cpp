// UTF-8 stepping and coding, bounded decoding of bad input, the Unicode
// case table and the text case mappings and comparisons built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Universal/UnicodeUtil.h"

namespace {

// Runs one of the UTF8 case mappings on a copy of the text. The mapping allocates the result with
// new[] and the caller frees it; n leaves out the terminator, which must stand at out[n].
std::string Mapped(void (*map)(unsigned char*, unsigned long, unsigned char**, unsigned long*),
                   std::string text) {
  unsigned char* out = nullptr;
  unsigned long n = 0;
  map((unsigned char*)&text[0], text.size(), &out, &n);
  std::string r((char*)out, n);
  EXPECT_EQ(out[n], 0);
  delete[] out;
  return r;
}

}  // namespace

TEST(UnicodeUtil, EncodeLengths) {
  // The codes lie on both sides of each change in length, such as 0x7FF with two bytes and 0x800
  // with three. 0x200000 does not fit four bytes and gives none, while the lone surrogate 0xD800
  // is encoded like any other code of its size.
  struct Case {
    unsigned long code;
    int bytes;
  } cases[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3},
               {0x10000, 4}, {0x1FFFFF, 4}, {0x200000, 0}, {0xD800, 3}};
  for (Case const& c : cases) {
    // Filled with ones so that a zero behind the bytes can only come from UTF8Encode. The buffer
    // needs five places: four for the longest form and one for that zero.
    unsigned char out[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(UTF8Encode(c.code, out), c.bytes) << std::hex << c.code;
    EXPECT_EQ(out[c.bytes], 0);
    // A code that was refused left no bytes, so there is nothing to decode back.
    if (c.bytes) {
      unsigned char* p = out;
      EXPECT_EQ(UTF8DecodeAndAdvance(&p), c.code);
      EXPECT_EQ(p, out + c.bytes);
    }
  }
}

TEST(UnicodeUtil, DecodingStaysInsideItsInput) {
  unsigned char e[] = {0xC3, 0xA9, 0};
  EXPECT_EQ(UTF8Decode(e), 0xE9ul);
  // A byte that does not begin a complete sequence stands for itself with length 1. E2 82 at the
  // end of the input decodes as 0xE2, and the next step starts at 82, so a walk over bad text
  // still moves forward.
  struct Case {
    std::vector<unsigned char> bytes;
    unsigned long code;
    int length;
  } cases[] = {
      {{0x80, 0x80, 0x80, 0x80}, 0x80, 1},  // lone continuation byte
      {{0xE2, 0x82}, 0xE2, 1},              // truncated at the end
      {{0xE2, 0x41, 0x42}, 0xE2, 1},        // lead byte without its continuations
      {{0xF0, 0x9F, 0x98}, 0xF0, 1},
      {{0xFF, 0x80}, 0xFF, 1},
      {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
  };
  for (Case const& c : cases) {
    // A heap copy of exactly the input, so the sanitizer sees any over-read.
    unsigned char* text = new unsigned char[c.bytes.size()];
    std::copy(c.bytes.begin(), c.bytes.end(), text);
    unsigned char const* end = text + c.bytes.size();
    // Length, decoding and stepping must agree on every input, or a loop that mixes them would
    // lose its place.
    EXPECT_EQ(UTF8CharLength(text, end), c.length);
    EXPECT_EQ(UTF8Decode(text, end), c.code);
    unsigned char const* p = text;
    UTF8DecodeAndAdvance(&p, end);
    EXPECT_EQ(p, text + c.length);
    delete[] text;
  }
  // The unbounded form stops at a terminator.
  unsigned char cut[] = {0xE2, 0x82, 0};
  // No end pointer is passed here. The zero is not a continuation byte, so the sequence counts as
  // cut short and only its first byte is taken.
  EXPECT_EQ(UTF8Decode(cut), 0xE2ul);
}

TEST(UnicodeUtil, Stepping) {
  unsigned char text[] = {'a', 0xC3, 0xA9, 'b'};
  unsigned char* p = text;
  // Counts characters, not bytes: 'a' takes one byte and the next character two, which leads to
  // offset 3.
  AdvanceUTF8(&p, text + 4, 2);
  EXPECT_EQ(p, text + 3);
  // Only one character is left, so a count of 5 stops at the end and does not run past it.
  AdvanceUTF8(&p, text + 4, 5);
  EXPECT_EQ(p, text + 4);
  BackupUTF8(&p, text, 1);
  EXPECT_EQ(p, text + 3);
  // From offset 3 the step passes over the continuation byte A9 and lands on its lead byte at
  // offset 1.
  BackupUTF8(&p, text, 1);
  EXPECT_EQ(p, text + 1);
  BackupUTF8(&p, text, 9);
  EXPECT_EQ(p, text);
  EXPECT_TRUE(IsUTF8IntraChar(0xA9));
  EXPECT_FALSE(IsUTF8IntraChar(0xC3));
}

TEST(UnicodeUtil, CaseTableMappings) {
  // Upper and lower are comparison keys, not exact opposites. 0x3C2 lowers to 0x3C3, whose upper
  // form is 0x3A3, so going down and up again need not return to the start.
  struct Case {
    unsigned long code, upper, lower;
  } cases[] = {
      {'k', 'K', 'k'},
      {'K', 'K', 'k'},
      {0x212A, 0x212A, 'k'},   // Kelvin sign
      {0x3C3, 0x3A3, 0x3C3},   // sigma
      {0x3C2, 0x3C2, 0x3C3},   // final sigma folds, but is its own "upper" key
      {0x3F2, 0x3F2, 0x3C3},   // lunate sigma
      {0x3BC, 0xB5, 0x3BC},    // mu goes to the smallest cased form, the micro sign
      {0x3B9, 0x345, 0x3B9},   // iota likewise to the ypogegrammeni
      {0xE9, 0xC9, 0xE9},
      {0xC9, 0xC9, 0xE9},
      {0xFF41, 0xFF21, 0xFF41},  // fullwidth a
      {'1', '1', '1'},
      {0x10428, 0x10428, 0x10428},  // above the BMP: unchanged
      {0x10041, 0x10041, 0x10041},  // low 16 bits are "A": still unchanged
      {0x13F8, 0x13F8, 0x13F8},     // Cherokee small letters came after this table
  };
  for (Case const& c : cases) {
    EXPECT_EQ(UnicodeCharToUpper(c.code), c.upper) << std::hex << c.code;
    EXPECT_EQ(UnicodeCharToLower(c.code), c.lower) << std::hex << c.code;
  }
}

TEST(UnicodeUtil, CharCompareAndWhitespace) {
  EXPECT_EQ(UnicodeCharCompare('a', 'A', 1), 0);
  // The result is exactly -1, 0 or 1; with case counted, 'a' (0x61) is above 'A' (0x41).
  EXPECT_EQ(UnicodeCharCompare('a', 'A', 0), 1);
  EXPECT_EQ(UnicodeCharCompare('a', 'b', 1), -1);
  // The mu and the micro sign are different codes but share their folded form, so they are equal
  // when case is ignored.
  EXPECT_EQ(UnicodeCharCompare(0x3BC, 0xB5, 1), 0);
  for (unsigned long c : {0x09ul, 0x0Dul, 0x20ul, 0x85ul, 0xA0ul, 0x1680ul, 0x180Eul, 0x2000ul,
                          0x200Aul, 0x2028ul, 0x2029ul, 0x202Ful, 0x205Ful, 0x3000ul})
    EXPECT_TRUE(UnicodeCharIsWhitespace(c)) << std::hex << c;
  // These are near misses: 0x08 and 0x0E surround the control range, 0x200B follows 0x200A, and
  // 0x10020 would pass for a space if cut to 16 bits.
  for (unsigned long c : {0x08ul, 0x0Eul, 0x200Bul, 'a' + 0ul, 0x10020ul})
    EXPECT_FALSE(UnicodeCharIsWhitespace(c)) << std::hex << c;
}

TEST(UnicodeUtil, TextCaseMapping) {
  EXPECT_EQ(Mapped(UTF8ToUpper, "abc \xC3\xA9\xCF\x83"), "ABC \xC3\x89\xCE\xA3");
  // The Kelvin sign takes three bytes and its lower form k only one, so the result can be shorter
  // than the input. Its size must not be assumed equal.
  EXPECT_EQ(Mapped(UTF8ToLower, "ABC \xC3\x89\xE2\x84\xAA"), "abc \xC3\xA9k");
  // Capitalizing also lowers the rest of each word, turning wORLD into World, and a tab starts a
  // new word just as a space does.
  EXPECT_EQ(Mapped(UTF8Capitalize, "hello wORLD\tagain"), "Hello World\tAgain");
  EXPECT_EQ(Mapped(UTF8Capitalize, "\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(Mapped(UTF8ToUpper, ""), "");
  // Malformed bytes pass through untouched.
  EXPECT_EQ(Mapped(UTF8ToUpper, "a\xE9z"), "A\xE9Z");
  EXPECT_EQ(Mapped(UTF8ToUpper, "a\xE2\x82"), "A\xE2\x82");
  // The length alone is wanted.
  unsigned char text[] = "abc";
  unsigned long n = 0;
  // With a null output pointer only the length is reported and there is no buffer to free.
  UTF8ToUpper(text, 3, nullptr, &n);
  EXPECT_EQ(n, 3ul);
  UTF8ToUpper(text, 3, nullptr, nullptr);
}

TEST(UnicodeUtil, Caseless) {
  unsigned char digits[] = "12,3.-!";
  EXPECT_TRUE(UTF8IsCaseless(digits, 7));
  for (char c : std::string("aZkq")) {
    unsigned char one = (unsigned char)c;
    EXPECT_FALSE(UTF8IsCaseless(&one, 1)) << c;
  }
  // The final sigma is its own upper form but lowers to 0x3C3. A test that looked only at the
  // upper form would wrongly call it caseless.
  unsigned char sigma[] = {0xCF, 0x82};
  EXPECT_FALSE(UTF8IsCaseless(sigma, 2));
}

TEST(UnicodeUtil, TextComparison) {
  struct Case {
    std::string a, b;
    unsigned char ignoreCase;
    int result;
  } cases[] = {
      {"abc", "ABD", 1, -1}, {"ab", "abc", 1, -1}, {"abc", "abc", 0, 0},
      {"abc", "ABC", 1, 0},  {"abc", "ABC", 0, 1}, {"\xC3\xA9", "\xC3\x89", 1, 0},
      {"b", "a\xC3\xA9", 1, 1},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(UTF8StringCompare((unsigned char*)c.a.data(), c.a.size(),
                                (unsigned char*)c.b.data(), c.b.size(), c.ignoreCase),
              c.result)
        << c.a << " / " << c.b;
  }
  unsigned short a[] = {'a', 'b'}, b[] = {'A', 'B', 'C'};
  // The lengths are in bytes, so 4 stands for two units and 6 for three.
  EXPECT_EQ(UCS2StringCompare(a, 4, b, 6, 1), -1);
  EXPECT_EQ(UCS2StringCompare(a, 4, b, 4, 1), 0);
  EXPECT_EQ(UCS2StringCompare(a, 4, b, 4, 0), 1);
}

TEST(UnicodeUtil, UCS2Mapping) {
  unsigned short text[] = {'h', 'I', ' ', 0x3C3, 0xE9, 0xD83D};
  // Takes the size in bytes, as sizeof gives it, and returns a new array of the same number of
  // units for the caller to delete[]. The lone surrogate 0xD83D has no case and passes through.
  unsigned short* up = UCS2ToUpper(text, sizeof text);
  EXPECT_EQ(std::u16string((char16_t*)up, 6), std::u16string(u"HI \u03A3\u00C9\xD83D"));
  delete[] up;
  unsigned short* low = UCS2ToLower(text, sizeof text);
  EXPECT_EQ(std::u16string((char16_t*)low, 6), std::u16string(u"hi \u03C3\u00E9\xD83D"));
  delete[] low;
  // The sigma follows a space and is raised, while 0xE9 stands inside that word and stays small;
  // the 'I' inside the first word is lowered.
  unsigned short* cap = UCS2Capitalize(text, sizeof text);
  EXPECT_EQ(std::u16string((char16_t*)cap, 6), std::u16string(u"Hi \u03A3\u00E9\xD83D"));
  delete[] cap;
}
