// Encoding conversion through iconv, substitution of unconvertible bytes,
// the conversion cache, common encodings and the encoding queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/AssertCapture.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/ZORVstring.h"
#include "support/StringProbe.h"

namespace {

// Takes the size from the std::string, so UTF-16 and UTF-32 input with zero bytes inside arrives
// whole.
string Tagged(std::string const& bytes, unsigned long tag) {
  string s;
  s.ConstructFromBuffer(bytes.data(), (unsigned int)bytes.size());
  s.SetEncoding(tag);
  return s;
}

std::string Bytes(string const& s) { return std::string(s.CString(), (size_t)s.Length()); }



// Gives the units' bytes in host order, two for each unit, which is the form the expected UTF-16
// results are compared in.
std::string U16(std::u16string const& units) {
  return std::string((char const*)units.data(), units.size() * 2);
}

constexpr unsigned long kLatin1 = 0x201;
constexpr unsigned long kCP1252 = 0x500;
constexpr unsigned long kKOI8R = 0xA02;
// EBCDIC places its letters elsewhere, with A at 0xC1, so even plain ASCII text needs a real
// conversion to reach it.
constexpr unsigned long kEBCDIC = 0xC02;

}  // namespace

TEST(TextEncoding, ConversionTable) {
  // Each row converts one way and lists the exact bytes expected. What the target cannot express
  // becomes one question mark for each source byte skipped, so the three-byte euro sign gives
  // three. The mark is written in the target encoding: two bytes in UTF-16 and 0x6F in EBCDIC.
  struct Case {
    std::string from;
    unsigned long fromTag;
    unsigned long toTag;
    std::string to;
  } cases[] = {
      // UTF-8 <-> UTF-16 <-> MacRoman <-> a single-byte code page.
      {"a\xC3\xA9\xE2\x82\xAC", kEncodingUTF8, kEncodingUTF16, U16(u"a\u00E9\u20AC")},
      {U16(u"a\u00E9\u20AC"), kEncodingUTF16, kEncodingUTF8, "a\xC3\xA9\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", kEncodingUTF8, kEncodingUTF16, U16(u"\U0001F600")},
      {"\xC3\xA4\xE2\x82\xAC", kEncodingUTF8, kEncodingMacRoman, "\x8A\xDB"},
      {"\x8A\xDB", kEncodingMacRoman, kEncodingUTF8, "\xC3\xA4\xE2\x82\xAC"},
      {"\x8A", kEncodingMacRoman, kLatin1, "\xE4"},
      {"\x80", kCP1252, kEncodingUTF8, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC", kEncodingUTF8, kCP1252, "\x80"},
      {"\xE2\x82\xAC", kEncodingUTF8, kLatin1, "???"},  // no euro in Latin-1: one per byte
      {"\xC3\xA9", kEncodingUTF8, kEncodingASCII, "??"},  // one per skipped byte
      {"a\xFF" "b", kEncodingUTF8, kEncodingUTF16, U16(u"a?b")},  // "?" as a UTF-16 unit
      {"\xD0\x96", kEncodingUTF8, kKOI8R, "\xF6"},
      {"A", kEncodingUTF8, kEBCDIC, "\xC1"},  // no ASCII shortcut into EBCDIC
      {"A\xC3\xA9\xFF", kEncodingUTF8, kEBCDIC, "\xC1\x51\x6F"},  // EBCDIC "?" is 0x6F
      {"A", kEncodingUTF8, kEncodingUTF32, std::string("A\0\0\0", 4)},  // no byte-order mark
      {std::string("A\0\0\0", 4), kEncodingUTF32, kEncodingUTF8, "A"},
      {std::string("A\0", 2), kEncodingUTF16, kEncodingMacRoman, "A"},
  };
  for (Case const& c : cases) {
    string in = Tagged(c.from, c.fromTag);
    string out = ConvertEncoding(in, c.toTag);
    EXPECT_EQ(Bytes(out), c.to) << std::hex << c.fromTag << " -> " << c.toTag;
    EXPECT_EQ(out.Encoding(), c.toTag);
    // The length byte has to follow the result and not the source: "A" goes from 1 to 4 on its way
    // to UTF-32.
    EXPECT_EQ(out.PString()[0], c.to.size() < 255 ? c.to.size() : 255);
    EXPECT_EQ(Bytes(in), c.from);  // the source is left alone
    EXPECT_EQ(in.Encoding(), c.fromTag);
  }
}

TEST(TextEncoding, ASCIIShortcutAndLengths) {
  string ascii("plain");
  string mac = ConvertEncoding(ascii, kEncodingMacRoman);
  // The bytes are the same, but the tag belongs to the body. Retagging the shared body would turn
  // ascii into MacRoman as well, so the shortcut still needs a copy.
  EXPECT_NE(Body(mac), Body(ascii));
  EXPECT_EQ(Bytes(mac), "plain");
  EXPECT_EQ(mac.Encoding(), kEncodingMacRoman);
  string wide = ConvertEncoding(ascii, kEncodingUTF16);
  EXPECT_EQ(wide.Length(), 10);
  // A long text: the length byte shows the new length, capped.
  std::string text(200, 'x');
  string big = ConvertEncoding(Tagged(text, kEncodingUTF8), kEncodingUTF16);
  EXPECT_EQ(big.Length(), 400);
  EXPECT_EQ(big.PString()[0], 255);
  string back = ConvertEncoding(Tagged(U16(u"abc"), kEncodingUTF16), kEncodingUTF8);
  // Here the text shrinks from 6 bytes to 3, so both the length byte and the terminator must be
  // set for the new size.
  EXPECT_EQ(back.PString()[0], 3);
  EXPECT_EQ(back.CString()[3], 0);
}

TEST(TextEncoding, NothingToConvertSharesTheBody) {
  string s = Tagged("\x8A", kEncodingMacRoman);
  // In three cases the source's own body comes back: the tag is already right, the target is
  // unknown, or the source is unknown. In the last case the result does not carry the requested
  // tag.
  EXPECT_EQ(Body(ConvertEncoding(s, kEncodingMacRoman)), Body(s));
  EXPECT_EQ(Body(ConvertEncoding(s, kEncodingUnknown)), Body(s));
  string raw = Tagged("\x8A", kEncodingUnknown);
  EXPECT_EQ(Body(ConvertEncoding(raw, kEncodingUTF8)), Body(raw));
  // A tag without a converter name comes back as it was.
  string odd = Tagged("\x8A", 0x300);
  // A failed conversion raises no error. A caller that needs UTF-8 has to look at the tag of the
  // result.
  string r = ConvertEncoding(odd, kEncodingUTF8);
  EXPECT_EQ(Body(r), Body(odd));
  EXPECT_EQ(r.Encoding(), 0x300ul);
  EXPECT_EQ(GetCodeNameFromEncoding(0x300), nullptr);
}

TEST(TextEncoding, CacheReturnsTheSameBodyAndReleasesReferences) {
  string s = Tagged("\x8A\x8B", kEncodingMacRoman);
  string first = ConvertEncoding(s, kEncodingUTF8);
  string second = ConvertEncoding(s, kEncodingUTF8);
  EXPECT_EQ(Body(first), Body(second));
  // The cache holds one reference to the source and one to the result.
  EXPECT_EQ(Refs(s), 2u);
  // The three are first, second and the cache.
  EXPECT_EQ(Refs(first), 3u);
  // A retagged body is not served from the cache.
  s.SetEncoding(kLatin1);
  // SetEncoding changed the tag inside the same body, so a cache that matched on the body's
  // address alone would return the old MacRoman result. Read as Latin-1, 8A and 8B become C2 8A
  // and C2 8B.
  string third = ConvertEncoding(s, kEncodingUTF8);
  EXPECT_EQ(Bytes(third), "\xC2\x8A\xC2\x8B");
  // Another conversion lets the previous entries go.
  ConvertEncoding(Tagged("z\x8A", kEncodingMacRoman), kEncodingUTF8);
  // Only the test's own holders are left: s for the source, first and second for the result.
  EXPECT_EQ(Refs(s), 1u);
  EXPECT_EQ(Refs(first), 2u);
}

TEST(TextEncoding, ConvertTextUnixCounts) {
  string s = Tagged("\x8A", kEncodingMacRoman);
  // Works on bare bodies, so counts are kept by hand. The result comes with one reference that
  // belongs to the caller and must be released.
  stringStorage* out = ConvertTextUnix(Body(s), kEncodingMacRoman, kEncodingUTF8);
  ASSERT_NE(out, Body(s));
  EXPECT_EQ(out->refCount, 1u);
  EXPECT_EQ(out->encoding, kEncodingUTF8);
  EXPECT_EQ(std::string(out->CString(), out->length), "\xC3\xA4");
  out->RemoveReference();
  // Without a converter the source body itself is returned, with one reference added. The caller
  // can then release the result in the same way whether or not a conversion took place.
  stringStorage* same = ConvertTextUnix(Body(s), 0x300, kEncodingUTF8);
  EXPECT_EQ(same, Body(s));
  EXPECT_EQ(Refs(s), 2u);
  same->RemoveReference();
}

TEST(TextEncoding, CommonEncoding) {
  // With false as the last argument no conversion is allowed, so a common tag exists only where
  // both texts can be joined byte for byte. ASCII gives way to MacRoman or UTF-8, which contain
  // it, but not to encodings that write its letters differently.
  struct Case {
    unsigned long a, b, common;
  } cases[] = {
      {kEncodingASCII, kEncodingMacRoman, kEncodingMacRoman},
      {kEncodingMacRoman, kEncodingASCII, kEncodingMacRoman},
      {kEncodingASCII, kEncodingUTF8, kEncodingUTF8},
      {kEncodingUTF8, kEncodingUTF8, kEncodingUTF8},
      {kEncodingASCII, kEncodingUTF16, kEncodingUnknown},
      {kEncodingMacRoman, 0x500, kEncodingUnknown},
      // ASCII bytes are not ASCII in UTF-32 or EBCDIC.
      {kEncodingASCII, kEncodingUTF32, kEncodingUnknown},
      {kEncodingASCII, kEBCDIC, kEncodingUnknown},
  };
  for (Case const& c : cases)
    EXPECT_EQ(CommonEncoding(c.a, c.b, false), c.common) << std::hex << c.a << " " << c.b;
  // With true the answer may be a tag that one or both sides must be converted to. MacRoman and
  // 0x500 meet in UTF-8, and MacRoman joins UTF-16, but UTF-8 with UTF-16 settles on UTF-8.
  EXPECT_EQ(CommonEncoding(kEncodingMacRoman, 0x500, true), kEncodingUTF8);
  EXPECT_EQ(CommonEncoding(kEncodingMacRoman, kEncodingUTF16, true), kEncodingUTF16);
  EXPECT_EQ(CommonEncoding(kEncodingUTF8, kEncodingUTF16, true), kEncodingUTF8);
}

TEST(TextEncoding, ConvertToSameEncoding) {
  string mac = Tagged("\x8A", kEncodingMacRoman);
  string win = Tagged("\x80", kCP1252);
  // Rewrites both strings through their pointers when neither encoding fits the other, and returns
  // the tag they now share.
  EXPECT_EQ(ConvertToSameEncoding(&mac, &win), kEncodingUTF8);
  EXPECT_EQ(Bytes(mac), "\xC3\xA4");
  EXPECT_EQ(Bytes(win), "\xE2\x82\xAC");

  string m2 = Tagged("A", kEncodingMacRoman);
  string u16 = Tagged(U16(u"B"), kEncodingUTF16);
  EXPECT_EQ(ConvertToSameEncoding(&m2, &u16), kEncodingUTF16);
  EXPECT_EQ(Bytes(m2), U16(u"A"));

  string a("ascii");
  string u16b = Tagged(U16(u"x"), kEncodingUTF16);
  EXPECT_EQ(ConvertToSameEncoding(&a, &u16b), kEncodingUTF16);
  // Five ASCII letters at two bytes each; here the ASCII side is converted, although
  // CommonEncoding without conversion finds nothing in common with UTF-16.
  EXPECT_EQ(a.Length(), 10);

  string empty, e2;
  EXPECT_EQ(ConvertToSameEncoding(&empty, &e2), kEncodingASCII);
  // The first call in this test already turned mac into UTF-8, so this line depends on that order.
  // The empty string counts as ASCII and fits in.
  EXPECT_EQ(ConvertToSameEncoding(&empty, &mac), kEncodingUTF8);
  string raw = Tagged("r", kEncodingUnknown);
  string m3 = Tagged("\x8A", kEncodingMacRoman);
  // One untagged side blocks the conversion, and the other side is left as it was.
  EXPECT_EQ(ConvertToSameEncoding(&raw, &m3), kEncodingUnknown);
  EXPECT_EQ(m3.Encoding(), kEncodingMacRoman);

  // A text that cannot be converted: no common tag, and nothing mixed.
  string odd = Tagged("\x8A", 0x300);
  string m4 = Tagged("\x8A", kEncodingMacRoman);
  EXPECT_EQ(ConvertToSameEncoding(&odd, &m4), kEncodingUnknown);
  EXPECT_EQ(odd.Encoding(), 0x300ul);
  // Concatenation still joins the bytes but leaves the result untagged, as no single encoding
  // describes them.
  EXPECT_EQ((odd + m4).Encoding(), kEncodingUnknown);

  AssertCapture capture;
  EXPECT_THROW(ConvertToSameEncoding(nullptr, &m4), AssertionFired);
}

TEST(TextEncoding, CodeNames) {
  EXPECT_STREQ(GetCodeNameFromEncoding(kEncodingMacRoman), "MAC");
  EXPECT_STREQ(GetCodeNameFromEncoding(0x203), "ISO_8859-3");
  EXPECT_STREQ(GetCodeNameFromEncoding(0x41D), "CP874");
  EXPECT_STREQ(GetCodeNameFromEncoding(0x508), "CP1258");
  EXPECT_STREQ(GetCodeNameFromEncoding(kKOI8R), "KOI8-R");
  EXPECT_STREQ(GetCodeNameFromEncoding(kEncodingUTF32), "UTF-32LE");
  // The unknown tag has a converter name as well, in line with untagged text being read as UTF-8.
  EXPECT_STREQ(GetCodeNameFromEncoding(kEncodingUnknown), "UTF8");
}

TEST(TextEncoding, Queries) {
  // The font memory starts as ASCII; a fresh process shows it whatever ran before.
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The check runs in a child process, and its result travels back as the exit code. The
  // threadsafe style starts the test program again, so the remembered value cannot come from a
  // test that ran earlier.
  EXPECT_EXIT(std::exit(GetEncodingFromFont(string()) == kEncodingASCII ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  // Asking about a named font also sets the remembered encoding. The empty name on the next line
  // reads it back, so the two lines must stay in this order.
  EXPECT_EQ(GetEncodingFromFont(string("Courier")), kEncodingUTF8);
  EXPECT_EQ(GetEncodingFromFont(string()), kEncodingUTF8);
  EXPECT_EQ(GetSystemEncoding(), kEncodingUTF8);
  EXPECT_EQ(GetKeyboardEncoding(), kEncodingUTF8);
  EXPECT_EQ(ConvertToSystemEncoding(Tagged("\x8A", kEncodingMacRoman)).Encoding(), kEncodingUTF8);
  int base, variant, format;
  // The tag is split into three parts returned through references. UTF-8 has the base 0x100 and is
  // told apart by its format, 2; for MacRoman all parts are zero.
  GetEncodingAttributes(kEncodingUTF8, base, variant, format);
  EXPECT_EQ(base, 0x100);
  EXPECT_EQ(format, 2);
  GetEncodingAttributes(kEncodingMacRoman, base, variant, format);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(variant, 0);
  EXPECT_EQ(format, 0);
}
