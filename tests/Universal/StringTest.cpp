// The reference-counted string: bodies and counts, copy-on-write, tags,
// comparison, concatenation, substrings, views and the number texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "support/AssertCapture.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/ZORVstring.h"
#include "support/StringProbe.h"
#include "support/DecimalCommaLocale.h"

namespace {

// Measures with strlen, so the bytes must hold no zero before their end. ConstructFromBuffer
// leaves the text untagged and SetEncoding then sets the tag; an empty text has no body to tag and
// would stay ASCII.
string Tagged(char const* bytes, unsigned long tag) {
  string s;
  s.ConstructFromBuffer(bytes, (unsigned int)std::strlen(bytes));
  s.SetEncoding(tag);
  return s;
}

std::string Bytes(string const& s) { return std::string(s.CString(), (size_t)s.Length()); }

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its size.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(String, EmptyFormsShareOneShape) {
  string five("abcde");
  string blanks("  \t");
  // Each entry becomes empty by another route: no text, empty text, a null pointer, a zero count,
  // a start past the end, nothing but blanks, and a negative count.
  string cases[] = {string(), string(""), string((char const*)nullptr), left(five, 0),
                    mid(five, 10), ltrim(blanks), mid(five, 2, 0), right(five, -1)};
  for (string const& s : cases) {
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s.CString(), "");
    EXPECT_EQ(s.PString(), kNullPString);
    EXPECT_EQ(s.Encoding(), kEncodingASCII);
    // An empty string owns no body at all. The length, texts and tag checked above therefore have
    // to come from fixed defaults, and code that reaches for the body must expect null.
    EXPECT_EQ(Body(s), nullptr);
    EXPECT_EQ(s[0], 0);
  }
}

TEST(String, BodyLayoutAndLongText) {
  std::string text(300, 'x');
  string s(text.c_str());
  stringStorage* b = Body(s);
  // The bytes follow the header directly, so header and text are one block of memory.
  EXPECT_EQ(b->buffer, (unsigned char*)(b + 1));
  EXPECT_EQ(b->length, 300u);
  // One length byte in front, 300 bytes of text and four zero bytes behind make 305. The text
  // fills buffer[1] to buffer[300] and the zeros buffer[301] to buffer[304].
  EXPECT_EQ(b->capacity, 305u);
  // The leading length byte cannot hold 300 and stops at 255; the length field keeps the true
  // value.
  EXPECT_EQ(b->buffer[0], 255);
  EXPECT_EQ(s.CString()[300], 0);
  for (int i = 301; i < 305; ++i) EXPECT_EQ(b->buffer[i], 0) << i;
  EXPECT_EQ(s.PString()[0], 255);

  unsigned char pascal[] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(Bytes(string(pascal)), "abc");
  EXPECT_EQ(string(pascal).Encoding(), kEncodingASCII);
  unsigned char emptyPascal[] = {0};
  EXPECT_EQ(string(emptyPascal).Length(), 0);
}

TEST(String, ZeroBytesAreText) {
  // The constructor from a single char makes a text of length 1 even for zero, unlike the one from
  // an empty C text.
  string z('\0');
  EXPECT_EQ(z.Length(), 1);
  EXPECT_EQ(z.Encoding(), kEncodingASCII);
  string s;
  s.ConstructFromBuffer("a\0b", 3);
  EXPECT_EQ(s.Length(), 3);
  // Text built from a counted buffer starts out untagged, whereas a C text or a Pascal text starts
  // as ASCII.
  EXPECT_EQ(s.Encoding(), kEncodingUnknown);
  string t;
  t.ConstructFromBuffer("a\0c", 3);
  // Embedded zeros take part in the comparison.
  EXPECT_NE(s, t);
  // The first two bytes agree and 'b' is below 'c' at the third; a comparison that stopped at the
  // zero would find the two equal.
  EXPECT_LT(s, t);
}

TEST(String, CopiesShareAndCountReferences) {
  string a("hello");
  EXPECT_EQ(Refs(a), 1u);
  {
    string b = a;
    string c(b);
    EXPECT_EQ(Body(b), Body(a));
    // The holders are a, b and c, all on one body.
    EXPECT_EQ(Refs(a), 3u);
    c = c;  // self-assignment keeps the count
    EXPECT_EQ(Refs(a), 3u);
    // Assigning releases the old body first held by c, taking the count from 3 to 2. The end of
    // the block then releases b and leaves a alone.
    c = string("other");
    EXPECT_EQ(Refs(a), 2u);
  }
  EXPECT_EQ(Refs(a), 1u);

  // Hands out the body with one reference added for the caller, who has to pass it on or release
  // it. Here the count goes from 1 to 2, and AdoptReference takes that reference over without
  // raising it again.
  stringStorage* raw = a.ExtractStringStorage();
  EXPECT_EQ(raw->refCount, 2u);
  string adopted;
  adopted.AdoptReference(raw);  // the raw reference is handed over
  EXPECT_EQ(Refs(a), 2u);
  string wrapped(raw);  // wrapping adds one
  EXPECT_EQ(Refs(a), 3u);
  // The static forms take a null body, which is how an empty string is represented, and answer as
  // for an empty text.
  stringStorage::RemoveReference(nullptr);  // accepted
  EXPECT_EQ(stringStorage::Length(nullptr), 0);
  EXPECT_STREQ(stringStorage::CString(nullptr), "");
  EXPECT_EQ(stringStorage::PString(nullptr)[0], 0);
}

TEST(String, MutableCharCopiesOnWriteAndKeepsTag) {
  string a = Tagged("abc", kEncodingMacRoman);
  string b = a;
  // The body is shared with a, so b gets its own copy before the reference is returned. Without
  // that step the write would show through a. The old body loses a holder, and both counts end at
  // 1.
  b.MutableChar(0) = 'X';
  EXPECT_EQ(Bytes(a), "abc");
  EXPECT_EQ(Bytes(b), "Xbc");
  EXPECT_NE(Body(a), Body(b));
  EXPECT_EQ(b.Encoding(), kEncodingMacRoman);
  EXPECT_EQ(Refs(a), 1u);
  EXPECT_EQ(Refs(b), 1u);
  // A private body is written in place.
  stringStorage* own = Body(b);
  b.MutableChar(2) = 'Z';
  EXPECT_EQ(Body(b), own);
  EXPECT_EQ(Bytes(b), "XbZ");
}

TEST(String, MutableCharOutOfRangeIsAnInvariant) {
  string empty;
  // Position 0 is allowed on an empty string and reads as zero; position 1 is the first one
  // refused.
  char& c = empty.MutableChar(0);
  EXPECT_EQ(c, 0);
  AssertCapture capture;
  try {
    empty.MutableChar(1);
    FAIL() << "no assertion";
  } catch (AssertionFired const& e) {
    // The expression and file are compared as exact text, so rewording the check in MutableChar
    // makes this test fail. The empty string has a check of its own, with a different expression
    // from the one for a text with a body.
    EXPECT_EQ(e.expression, "not pos");
    EXPECT_EQ(e.file, "../../../../Universal/ZORVstring");
  }
  string s("abc");
  // The valid positions of "abc" are 0 to 2, so these are the nearest ones outside on either side.
  for (int pos : {-1, 3}) {
    try {
      s.MutableChar(pos);
      FAIL() << "no assertion at " << pos;
    } catch (AssertionFired const& e) {
      EXPECT_EQ(e.expression, "not (pos < 0 || pos >= Length())");
    }
  }
  try {
    // The text is tagged ASCII, and asking it for UTF-16 units asserts instead of reinterpreting
    // its bytes.
    s.WString();
    FAIL() << "no assertion";
  } catch (AssertionFired const& e) {
    EXPECT_EQ(e.expression, "0");
  }
}

TEST(String, ConstructFromOwnText) {
  // Rebuilding from the body's own bytes must copy before the body goes.
  string s(std::string(100, 'q').c_str());
  s.ConstructFromBuffer(s.CString() + 10, 50);
  EXPECT_EQ(Bytes(s), std::string(50, 'q'));
  EXPECT_EQ(Refs(s), 1u);
  stringStorage* body = Body(s);
  // The body passed in is the one s itself holds, with a count of 1. Dropping the old reference
  // before using the argument would free the text while it is still needed.
  s.ConstructFromBuffer(body);
  EXPECT_EQ(Bytes(s), std::string(50, 'q'));
  EXPECT_EQ(s.Encoding(), kEncodingUnknown);
  string r;
  r.AllocateBuffer(3);
  EXPECT_EQ(r.Length(), 3);
  // The same layout as for any text: 3 bytes plus 5 for the length byte and the closing zeros.
  EXPECT_EQ(Body(r)->capacity, 8u);
  EXPECT_EQ(r.Encoding(), kEncodingUnknown);
  // A size of zero releases the body instead of keeping an empty one, so the rule that empty means
  // no body still holds.
  r.AllocateBuffer(0);
  EXPECT_EQ(Body(r), nullptr);
}

TEST(String, SetEncodingReachesEveryHolder) {
  string a("abc");
  string b = a;
  // The tag lives in the shared body and is changed there without a copy, unlike a write through
  // MutableChar. To retag one holder alone, its text must first have a body of its own.
  b.SetEncoding(kEncodingUTF8);
  EXPECT_EQ(a.Encoding(), kEncodingUTF8);
  string empty;
  empty.SetEncoding(kEncodingUTF16);
  EXPECT_EQ(empty.Encoding(), kEncodingASCII);
}

TEST(String, ContainsOnlyASCII) {
  EXPECT_TRUE(string().ContainsOnlyASCII());
  EXPECT_TRUE(string("plain").ContainsOnlyASCII());
  EXPECT_FALSE(Tagged("caf\xC3\xA9", kEncodingUTF8).ContainsOnlyASCII());
  // Both byte values lie below 0x80, yet the wide tag alone rules the text out: the bytes are
  // parts of wider units, not ASCII letters.
  EXPECT_FALSE(Tagged("AB", kEncodingUTF16).ContainsOnlyASCII());
  EXPECT_FALSE(Tagged("ABCD", kEncodingUTF32).ContainsOnlyASCII());
}

TEST(String, ComparisonTable) {
  // The compare column ignores case and withCase does not, so the two can disagree. For "abc" and
  // "ABD" the first is -1 because c comes before d, while the second is 1 because 'a' (97) is
  // above 'A' (65) at the very first byte.
  struct Case {
    string a, b;
    int compare, withCase;
  } cases[] = {
      {string("ABC"), string("abc"), 0, -1},
      {string("abc"), string("ABD"), -1, 1},
      {string("abc"), string("AB"), 1, 1},
      {string("ab"), string("ABC"), -1, 1},
      {string(), string(), 0, 0},
      {string(), string("a"), -1, -1},
      // Different lengths order by signed bytes: 0xE9 before "A".
      {Tagged("\xE9", kEncodingUnknown), Tagged("AB", kEncodingUnknown), -1, -1},
      // Same length: the same rule.
      {Tagged("\xE9", kEncodingUnknown), Tagged("A", kEncodingUnknown), -1, -1},
      // ASCII and UTF-8 share their bytes; no conversion.
      {Tagged("Name", kEncodingUTF8), string("NAME"), 0, 1},
  };
  for (Case const& c : cases) {
    std::string label = Bytes(c.a) + " / " + Bytes(c.b);
    EXPECT_EQ(Sign(c.a.Compare(c.b)), c.compare) << label;
    // Swapping the sides must flip the sign; an ordering without this property would break sorting
    // and lookup.
    EXPECT_EQ(Sign(c.b.Compare(c.a)), -c.compare) << label;
    EXPECT_EQ(Sign(c.a.CompareWithCase(c.b)), c.withCase) << label;
    EXPECT_EQ(c.a == c.b, c.compare == 0) << label;
    EXPECT_EQ(c.a < c.b, c.compare < 0) << label;
    EXPECT_EQ(c.a >= c.b, c.compare >= 0) << label;
  }
}

TEST(String, ComparisonWithCText) {
  string s("Hello");
  EXPECT_TRUE(s == "HELLO");
  EXPECT_FALSE(s != "hello");
  // A null C text is accepted and does not equal a text that has characters.
  EXPECT_FALSE(s == (char const*)nullptr);
  EXPECT_TRUE(s != "Hell");
  EXPECT_EQ(Sign(s.CompareWithCase("Hello")), 0);
  // The first byte decides: 'H' is 72 and 'h' is 104.
  EXPECT_LT(s.CompareWithCase("hello"), 0);
}

TEST(String, ComparisonReconcilesEncodings) {
  // MacRoman 0x8A is a with diaeresis, C3 A4 in UTF-8.
  string mac = Tagged("\x8A", kEncodingMacRoman);
  string utf8 = Tagged("\xC3\xA4", kEncodingUTF8);
  EXPECT_EQ(mac, utf8);
  EXPECT_EQ(mac.Compare(utf8), 0);
  // Neither side is changed by the comparison.
  EXPECT_EQ(mac.Encoding(), kEncodingMacRoman);
  EXPECT_EQ(Bytes(mac), "\x8A");
  // An untagged side is compared byte for byte.
  EXPECT_NE(Tagged("\x8A", kEncodingUnknown), utf8);
}

TEST(String, ConcatenationTags) {
  string a("abc");
  // Joining with an empty string returns the other side's body with no new allocation, whichever
  // side is empty.
  EXPECT_EQ(Body(a + string()), Body(a));
  EXPECT_EQ(Body(string() + a), Body(a));
  EXPECT_EQ(Bytes(a + string("de")), "abcde");
  EXPECT_EQ((a + string("de")).Encoding(), kEncodingASCII);
  EXPECT_EQ((a + 'c').Encoding(), kEncodingASCII);
  // A byte above 0x7F is not ASCII, so keeping the tag of "abc" would misdescribe the result; it
  // becomes untagged instead.
  EXPECT_EQ((a + (char)0xE9).Encoding(), kEncodingUnknown);
  EXPECT_EQ((string() + 'x').Encoding(), kEncodingASCII);
  EXPECT_EQ((Tagged("x", kEncodingMacRoman) + 'y').Encoding(), kEncodingMacRoman);
  // ASCII joins MacRoman without conversion.
  string joined = a + Tagged("\x8A", kEncodingMacRoman);
  EXPECT_EQ(joined.Encoding(), kEncodingMacRoman);
  EXPECT_EQ(Bytes(joined), "abc\x8A");
  // MacRoman and UTF-8 meet in UTF-8.
  string mixed = Tagged("\x8A", kEncodingMacRoman) + Tagged("\xC3\xA9", kEncodingUTF8);
  EXPECT_EQ(mixed.Encoding(), kEncodingUTF8);
  // The MacRoman side is converted before the bytes are joined: 8A turns into C3 A4, and C3 A9
  // follows unchanged. Joining the raw bytes would give text that is valid in neither encoding.
  EXPECT_EQ(Bytes(mixed), "\xC3\xA4\xC3\xA9");
  // Untagged text cannot be reconciled.
  EXPECT_EQ((Tagged("\x8A", kEncodingMacRoman) + Tagged("z", kEncodingUnknown)).Encoding(),
            kEncodingUnknown);
}

TEST(String, AppendInPlace) {
  string a;
  // C text appended to an empty string leaves it untagged, although string("raw") would be ASCII.
  // Appending "yz" to the ASCII text "x" below keeps the ASCII tag.
  a += "raw";
  EXPECT_EQ(a.Encoding(), kEncodingUnknown);
  string b("x");
  string shared = b;
  b += "yz";
  EXPECT_EQ(Bytes(b), "xyz");
  EXPECT_EQ(Bytes(shared), "x");  // the shared body is not written
  EXPECT_EQ(b.Encoding(), kEncodingASCII);
  b += "";
  EXPECT_EQ(Bytes(b), "xyz");
  string c;
  string d = Tagged("\xC3\xA9", kEncodingUTF8);
  // An empty target takes over the other body instead of copying it.
  c += d;
  EXPECT_EQ(Body(c), Body(d));
  string m = Tagged("\x8A", kEncodingMacRoman);
  m += d;
  EXPECT_EQ(m.Encoding(), kEncodingUTF8);
  EXPECT_EQ(Bytes(m), "\xC3\xA4\xC3\xA9");
}

TEST(String, SubstringsAndTrimming) {
  string s = Tagged("abcdef", kEncodingMacRoman);
  // The range -2 to 2 is cut at the start of the text, so the count of 5 loses two and positions 0
  // to 2 remain.
  EXPECT_EQ(Bytes(mid(s, -2, 5)), "abc");
  // A range that covers the whole text shares the body, and the same holds for right, left and
  // trim below. A caller must not take the result for a private copy.
  EXPECT_EQ(Body(mid(s, 0, 6)), Body(s));
  EXPECT_EQ(Body(mid(s, 0)), Body(s));
  EXPECT_EQ(Bytes(mid(s, 2)), "cdef");
  EXPECT_EQ(Bytes(mid(s, 4, 10)), "ef");
  EXPECT_EQ(Bytes(right(s, 2)), "ef");
  EXPECT_EQ(right(s, 2).Encoding(), kEncodingMacRoman);
  EXPECT_EQ(Body(right(s, 6)), Body(s));
  EXPECT_EQ(Bytes(left(s, 2)), "ab");
  EXPECT_EQ(Body(left(s, 99)), Body(s));
  EXPECT_EQ(Bytes(trim(string(" \t mid \t"))), "mid");
  EXPECT_EQ(Bytes(ltrim(string("  x "))), "x ");
  EXPECT_EQ(Bytes(rtrim(string("  x "))), "  x");
  string clean("clean");
  EXPECT_EQ(Body(trim(clean)), Body(clean));
}

TEST(String, WideAndUTF16Construction) {
  wchar_t const wide[] = {L'A', 0xE9, 0x1F600};
  string w;
  w.ConstructFromWString(wide, 3);
  EXPECT_EQ(w.Encoding(), kEncodingUTF16);
  // Length() counts bytes and WLength() units: three wide characters become four units, hence 8
  // bytes.
  ASSERT_EQ(w.Length(), 8);  // a surrogate pair for the emoji
  UTF16Unit const* u = w.WString();
  EXPECT_EQ(int(u[0]), 'A');
  EXPECT_EQ(int(u[1]), 0xE9);
  // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(int(u[2]), 0xD83D);
  EXPECT_EQ(int(u[3]), 0xDE00);
  EXPECT_EQ(int(u[4]), 0);
  EXPECT_EQ(w.WLength(), 4);
  EXPECT_EQ(w.PString()[0], 8);

  unsigned short const units[] = {'h', 'i'};
  string h;
  h.ConstructFromUTF16String(units, 2);
  EXPECT_EQ(h.Length(), 4);
  EXPECT_EQ(h.Encoding(), kEncodingUTF16);
  // Building from zero units replaces the earlier text "hi" with an empty one.
  h.ConstructFromUTF16String(units, 0);
  EXPECT_EQ(h.Length(), 0);
  EXPECT_EQ(string().WString(), kNullWString);
  EXPECT_EQ(string("abcdefgh").WLength(), 2);
}

TEST(String, UnicodeChar) {
  EXPECT_EQ(UnicodeChar(0x41, kEncodingUTF16).Length(), 2);
  EXPECT_EQ(UnicodeChar(0x1F600, kEncodingUTF16).Length(), 4);
  string e = UnicodeChar(0xE9, kEncodingUTF8);
  EXPECT_EQ(Bytes(e), "\xC3\xA9");
  EXPECT_EQ(e.Encoding(), kEncodingUTF8);
  string mac = UnicodeChar(0xE4, kEncodingMacRoman);
  EXPECT_EQ(Bytes(mac), "\x8A");
  EXPECT_EQ(mac.Encoding(), kEncodingMacRoman);
  // The code is one past 0x1FFFFF, the largest that four bytes can carry, and gives an empty
  // string.
  EXPECT_EQ(UnicodeChar(0x200000, kEncodingUTF8).Length(), 0);
}

TEST(String, EncodingViews) {
  string s("abc");
  // ASCII text comes back tagged UTF-8, whereas text that is already UTF-8, or untagged, comes
  // back as the very same body. An untagged result therefore stays untagged.
  EXPECT_EQ(s.GetUTF8String().Encoding(), kEncodingUTF8);
  string u = Tagged("x", kEncodingUTF8);
  EXPECT_EQ(Body(u.GetUTF8String()), Body(u));
  string raw = Tagged("\xC3\xA9", kEncodingUnknown);
  EXPECT_EQ(Body(raw.GetUTF8String()), Body(raw));
  // Untagged text reads as the system encoding (UTF-8) for the UTF-16 view.
  string wide = raw.GetUTF16String();
  EXPECT_EQ(wide.Encoding(), kEncodingUTF16);
  ASSERT_EQ(wide.Length(), 2);
  EXPECT_EQ(int(wide.WString()[0]), 0xE9);
  EXPECT_EQ(raw.Encoding(), kEncodingUnknown);
}

TEST(String, NumberTexts) {
  // Despite the leading u, ultoa and ulltoa take signed values; uulltoa is the unsigned one and
  // reaches the 64-bit maximum.
  EXPECT_EQ(Bytes(ultoa(-42)), "-42");
  EXPECT_EQ(Bytes(ulltoa(-9000000000LL)), "-9000000000");
  EXPECT_EQ(Bytes(uulltoa(18446744073709551615ULL)), "18446744073709551615");
  // The hexadecimal form is padded to eight digits in capitals, so 31, which is 1F, gets six zeros
  // in front.
  EXPECT_EQ(Bytes(ultohexa(0)), "00000000");
  EXPECT_EQ(Bytes(ultohexa(31)), "0000001F");
  EXPECT_EQ(Bytes(ultohexa(0xFEDCBA98ul)), "FEDCBA98");
  EXPECT_EQ(Bytes(ultoa(0)), "0");
  EXPECT_EQ(Bytes(ultoa(2147483647L)), "2147483647");
  // The smallest 32-bit value has no positive counterpart in 32 bits, so negating it before
  // printing would overflow there. It is written as a subtraction for the same reason.
  EXPECT_EQ(Bytes(ultoa(-2147483647L - 1)), "-2147483648");
  // Negative zero prints without its sign. A second argument of 0 gives the short form, and 1 the
  // exponent form with six decimals.
  EXPECT_EQ(Bytes(udtoa(-0.0, 0)), "0");
  EXPECT_EQ(Bytes(udtoa(1.5, 0)), "1.5");
  EXPECT_EQ(Bytes(udtoa(1.5, 1)), "1.500000e+00");
  EXPECT_EQ(ultoa(1).Encoding(), kEncodingASCII);
}

TEST(String, FourCharCodesAndBits) {
  // The first letter goes into the highest byte, so TEXT is 0x54455854 on any host.
  unsigned long code = ('T' << 24) | ('E' << 16) | ('X' << 8) | 'T';
  string text = FourCharCodeToString(code);
  EXPECT_EQ(Bytes(text), "TEXT");
  EXPECT_EQ(text.Encoding(), kEncodingMacRoman);
  EXPECT_EQ(StringToFourCharCode(text), code);
  // Three letters do not make a code, and the result is four question marks, 0x3F each.
  EXPECT_EQ(StringToFourCharCode(string("abc")), 0x3F3F3F3Ful);
  // A UTF-8 text is brought to MacRoman first: four letters, five bytes.
  EXPECT_EQ(StringToFourCharCode(Tagged("ab\xC3\xA4" "c", kEncodingUTF8)),
            ((unsigned long)'a' << 24) | ('b' << 16) | (0x8A << 8) | 'c');
  // The two writers order bytes differently: the short has its low byte first, 34 12, and the long
  // its high byte first, 89 AB CD EF. Each reader matches its own writer, so they cannot be
  // exchanged.
  string s = WriteShortAsBits(0x1234);
  EXPECT_EQ(Bytes(s), "\x34\x12");
  EXPECT_EQ(ReadShortAsBits((unsigned char const*)s.CString()), 0x1234);
  string l = WriteLongAsBits(0x89ABCDEF);
  EXPECT_EQ(Bytes(l), "\x89\xAB\xCD\xEF");
  EXPECT_EQ(l.Encoding(), kEncodingASCII);
  EXPECT_EQ(ReadLongAsBits((unsigned char const*)l.CString()), 0x89ABCDEFul);
}

// A host locale with a decimal comma changes no text and no comparison.
TEST(String, HostLocaleChangesNothing) {
  QX_DECIMAL_COMMA_LOCALE(host, LC_ALL);
  // Called with null, setlocale only reports the current name. The name is copied because a later
  // call may overwrite the buffer it points to.
  std::string during = std::setlocale(LC_ALL, nullptr);
  EXPECT_EQ(Bytes(udtoa(1.5, 0)), "1.5");
  EXPECT_EQ(Bytes(udtoa(1234.5, 1)), "1.234500e+03");
  EXPECT_EQ(Bytes(ultoa(-1234567)), "-1234567");
  EXPECT_EQ(string("TITLE"), string("title"));
  // The conversions do not depend on the locale either.
  EXPECT_EQ(Bytes(ConvertEncoding(Tagged("\x8A", kEncodingMacRoman), kEncodingUTF8)),
            "\xC3\xA4");
  // Nothing here touched the process locale.
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), during);
}
