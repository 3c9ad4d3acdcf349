// String entries. The fixture holds every body a test owns and, after the
// test, checks that each body's count is exactly the references held; in
// the sanitizer build it also runs the leak checker after every test.
#include "Common/RuntimeStringFoundation.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/AssertCapture.h"
#include "CdeclCall.h"
#include "Common/ObjectModel/ObjectModelFixture.h"
#include "Universal/TextEncodingUtil.h"

using namespace cdecl_call;

namespace {

// Goes through the static accessors because a null body stands for the empty string, so a null
// result reads as "" here. The explicit length keeps zero bytes inside the text, which a plain C
// string conversion would cut.
std::string Text(stringStorage* s) {
  return std::string(stringStorage::CString(s), (size_t)stringStorage::Length(s));
}

// A test registers the references it holds: Make and Own add one entry per reference, Disown
// removes one when an entry under test has released it. A body recorded twice must therefore have
// a count of two at the end, and a test that forgets either step fails in TearDown even if its own
// checks pass.
class RuntimeString : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flush comes before the baseline is taken, so the test starts with the converter holding
    // nothing but the flush text.
    FlushConversionCache();
    mLiveWStrings = LiveWStringCount();
  }

  void TearDown() override {
    // Needed again because a conversion made during the test may leave the converter holding one
    // of the test's bodies, which would push that body's count above the recorded references.
    FlushConversionCache();
    std::map<stringStorage*, uint32_t> held;
    for (stringStorage* s : mOwned) ++held[s];
    // The counts are compared before the first release below, since a release can free the body
    // that this check reads.
    for (auto const& [body, count] : held) EXPECT_EQ(body->refCount, count) << Text(body);
    for (stringStorage* s : mOwned) RuntimeUnlockString(s);
    // Swapping with an empty vector gives the old buffer back, where clear() would keep it. Stale
    // pointers left in that buffer could make a leaked body look reachable to the leak checker.
    std::vector<stringStorage*>().swap(mOwned);
    EXPECT_EQ(LiveWStringCount(), mLiveWStrings) << "wide strings left behind";
#if defined(__SANITIZE_ADDRESS__)
    // Must come after the releases above. It returns nonzero when leaks are found and lets the
    // process go on, so the failure belongs to the test that just ended.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "unreachable blocks after the test";
#endif
  }

  // The encoding converter keeps its last source and result alive; make it
  // hold bodies of its own so the test's counts are its own.
  static void FlushConversionCache() {
    string flush("flush");
    ConvertEncoding(flush, kEncodingUTF8);
  }

  // A new body the test holds one reference to.
  stringStorage* Make(std::string const& text, unsigned long tag = kEncodingASCII) {
    // The local string holds one reference and ExtractStringStorage adds another for the caller.
    // When s goes out of scope the body is left with a count of exactly one, the one recorded by
    // Own.
    string s;
    s.ConstructFromBuffer(text.data(), (unsigned int)text.size());
    s.SetEncoding(tag);
    return Own(s.ExtractStringStorage());
  }

  // Records one reference held by the test (an entry's result); 0 is the empty string.
  stringStorage* Own(stringStorage* s) {
    // Null has no body and no count, so it is passed through unrecorded; this lets a call's result
    // be wrapped in Own whatever it is.
    if (s) mOwned.push_back(s);
    return s;
  }

  // Gives up one recorded reference without releasing it (an entry released it).
  void Disown(stringStorage* s) {
    // Removes a single entry, so a body recorded twice is still expected to have one reference
    // left. The return follows the erase at once because the erase invalidates the iterator.
    for (auto it = mOwned.begin(); it != mOwned.end(); ++it)
      if (*it == s) {
        mOwned.erase(it);
        return;
      }
    ADD_FAILURE() << "not held";
  }

 private:
  std::vector<stringStorage*> mOwned;
  int mLiveWStrings = 0;
};

// Each change of a count is mirrored by Own or Disown, so TearDown checks the final state: a ends
// with two references and b with one. The null calls must do nothing.
TEST_F(RuntimeString, LockAndUnlockCountExactly) {
  stringStorage* a = Make("abc");
  stringStorage* b = Make("xyz");
  Pair((void const*)RuntimeLockString, a);
  EXPECT_EQ(a->refCount, 2u);
  Own(a);
  RuntimeLockString(nullptr);
  RuntimeUnlockString(nullptr);
  RuntimeLockUnlockStrings(nullptr, nullptr);

  RuntimeLockUnlockStrings(a, a);  // same body: nothing
  EXPECT_EQ(a->refCount, 2u);

  // The first argument gains a reference and the second loses one: b goes from 1 to 2 and a from 2
  // to 1. The next two calls pass null on one side, taking b back to 1 and a up to 2.
  Pair((void const*)RuntimeLockUnlockStrings, b, a);
  Own(b);
  Disown(a);
  RuntimeLockUnlockStrings(nullptr, b);  // assigning the empty string
  Disown(b);
  RuntimeLockUnlockStrings(a, nullptr);
  Own(a);

  // Disown comes before the unlock because the body is gone afterwards, and TearDown would
  // otherwise read the count of freed memory.
  stringStorage* gone = Make("freed at zero");
  Disown(gone);
  RuntimeUnlockString(gone);  // the heap check sees it freed
}

TEST_F(RuntimeString, Concatenation) {
  struct Case {
    char const* name;
    std::string a, b;
    unsigned long tag;
  };
  // Together these make 300 bytes, more than a one-byte length can state.
  std::string longA(200, 'a'), longB(100, 'b');
  Case const cases[] = {
      {"ascii", "ab", "cd", kEncodingASCII},
      {"utf8", "\xC3\xA9", "x", kEncodingUTF8},
      {"zero bytes kept", std::string("a\0b", 3), std::string("\0", 1), kEncodingUnknown},
      {"past 255 bytes", longA, longB, kEncodingASCII},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    stringStorage* a = Make(c.a, c.tag);
    stringStorage* b = Make(c.b, c.tag);
    stringStorage* r = Own((stringStorage*)(uintptr_t)Eax((void const*)RuntimeAddString, a, b));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, a);
    EXPECT_EQ(Text(r), c.a + c.b);
    EXPECT_EQ(r->encoding, c.tag);
    // The first buffer byte is a length prefix capped at 255: "ab" + "cd" stores 4, while the
    // 300-byte result stores 255 and has its true size in the length field.
    EXPECT_EQ(r->buffer[0], (c.a + c.b).size() > 255 ? 255 : (c.a + c.b).size());
    // A zero byte follows the text without being counted in length, so the body can also be used
    // as a C string.
    EXPECT_EQ(r->CString()[r->length], 0);
    // The operands keep their single reference: the result is a separate body and does not hold on
    // to either of them.
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(b->refCount, 1u);
  }
}

TEST_F(RuntimeString, ConcatenationWithAnEmptySideSharesTheOther) {
  stringStorage* a = Make("abc");
  // No new body is made when one side is null. The other side comes back with one more reference,
  // so the two calls take the count from 1 to 3 and both results are recorded as owned.
  EXPECT_EQ(Own(RuntimeAddString(a, nullptr)), a);
  EXPECT_EQ(Own(RuntimeAddString(nullptr, a)), a);
  EXPECT_EQ(a->refCount, 3u);
  EXPECT_EQ(RuntimeAddString(nullptr, nullptr), nullptr);
}

TEST_F(RuntimeString, ConcatenationReconcilesEncodings) {
  stringStorage* a = Make("caf\xE9", kEncodingMacRoman);  // 0xE9 is not e-acute in MacRoman
  stringStorage* b = Make("\xC3\xA9", kEncodingUTF8);
  stringStorage* r = Own(RuntimeAddString(a, b));
  ASSERT_NE(r, nullptr);
  // The result is converted before it is compared, so the test does not depend on which encoding
  // the concatenation settles on.
  string expected = string(r).GetUTF8String();
  EXPECT_EQ(expected.Encoding(), kEncodingUTF8);
  EXPECT_EQ(std::string(expected.CString()).substr(0, 3), "caf");
  // The last two bytes must be the second operand's e-acute unchanged. What byte 0xE9 of the first
  // operand turned into lies between this and the "caf" prefix and is left unchecked.
  EXPECT_EQ(std::string(expected.CString()).substr(expected.Length() - 2), "\xC3\xA9");
}

TEST_F(RuntimeString, StructureFieldReads) {
  struct Case {
    char const* name;
    std::string field;
    std::string expected;
  };
  Case const cases[] = {
      {"trailing zeros dropped", std::string("abc\0\0\0\0\0\0\0", 10), "abc"},
      {"inner zeros kept", std::string("a\0b\0\0\0", 6), std::string("a\0b", 3)},
      {"all zeros", std::string(8, '\0'), ""},
      {"full field", "abcd", "abcd"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buf(64, 0);
    // The field starts at byte 7 so that a read ignoring the offset would pick up the zeros in
    // front of it.
    std::memcpy(buf.data() + 7, c.field.data(), c.field.size());
    stringStorage* r = Own(RuntimeGetStructureString(buf.data(), 7, (int32_t)c.field.size()));
    EXPECT_EQ(Text(r), c.expected);
    // The all-zeros field yields null, which has no encoding to look at.
    if (r) {
      EXPECT_EQ(r->encoding, kEncodingUnknown);
    }
  }
  char buf[4] = {'x', 'y', 'z', 'w'};
  // A length of zero or less gives the empty string even though the buffer holds text.
  EXPECT_EQ(RuntimeGetStructureString(buf, 0, 0), nullptr);
  EXPECT_EQ(RuntimeGetStructureString(buf, 0, -3), nullptr);

  // Unlike a field read, reading contents keeps trailing zeros: these five bytes stay five, where
  // RuntimeGetStructureString would be expected to give the three bytes "a", zero, "b".
  char contents[5] = {'a', 0, 'b', 0, 0};
  stringStorage* c = Own(RuntimeGetStructureContents(contents, 5));
  EXPECT_EQ(Text(c), std::string(contents, 5));
  EXPECT_EQ(c->encoding, kEncodingUnknown);
  EXPECT_EQ(RuntimeGetStructureContents(contents, 0), nullptr);
}

TEST_F(RuntimeString, StructureFieldWrites) {
  struct Case {
    char const* name;
    std::string text;
    int32_t length;
    std::string expected;  // the field's bytes afterwards
  };
  Case const cases[] = {
      {"cut without terminator", "abcdef", 4, "abcd"},
      {"exact fit has no terminator", "abcd", 4, "abcd"},
      {"shorter is zero-filled", "ab", 5, std::string("ab\0\0\0", 5)},
      {"empty zero-fills", "", 6, std::string(6, '\0')},
      {"zero bytes copied as stored", std::string("a\0b", 3), 4, std::string("a\0b\0", 4)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The fill value differs from text and from zero padding, so the bytes on both sides of the
    // field show any stray write. For length 4 the field is bytes 3 to 6, and bytes 2 and 7 must
    // keep the fill.
    std::vector<char> buf(32, '\xCC');
    stringStorage* s = c.text.empty() ? nullptr : Make(c.text);
    Pair((void const*)RuntimeSetStructureString, buf.data(), (int32_t)3, c.length, s);
    EXPECT_EQ(std::string(buf.data() + 3, (size_t)c.length), c.expected);
    EXPECT_EQ(buf[2], '\xCC');
    EXPECT_EQ(buf[3 + c.length], '\xCC') << "wrote past the field";
  }
  std::vector<char> buf(8, '\xCC');
  stringStorage* s = Make("abc");
  RuntimeSetStructureString(buf.data(), 0, 0, s);
  RuntimeSetStructureString(buf.data(), 0, -4, s);  // a negative length is no field at all
  // A null address and a negative offset raise no assertion here because the length is zero. With
  // length 4 the same arguments do, as the next test shows, so the length has to be looked at
  // first.
  RuntimeSetStructureString(nullptr, -1, 0, s);
  EXPECT_EQ(std::string(buf.data(), 8), std::string(8, '\xCC'));
}

TEST_F(RuntimeString, BrokenFieldCallsAreAssertions) {
  AssertCapture capture;
  char buf[8];
  stringStorage* s = Make("abc");
  struct Case {
    void (*fn)(char*, int32_t, int32_t, stringStorage*);
    char* address;
    int32_t offset;
    int line;
    char const* expression;
  };
  // Each row breaks a single condition: the rows with a negative offset pass a real address, and
  // the null rows pass offset 0, so the reported expression is unambiguous.
  Case const cases[] = {
      {RuntimeSetStructureString, buf, -1, 143, "offset >= 0"},
      {RuntimeSetStructureString, nullptr, 0, 144, "buf"},
      {RuntimeSetStructureWString, buf, -2, 197, "offset >= 0"},
      {RuntimeSetStructureWString, nullptr, 0, 198, "buf"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      c.fn(c.address, c.offset, 4, s);
      // Reached when the call returns normally. It records a failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "no assertion";
    } catch (AssertionFired const& e) {
      EXPECT_EQ(e.file, "RuntimeStringFoundation");
      EXPECT_EQ(e.line, c.line);
      EXPECT_EQ(e.expression, c.expression);
    }
  }
  EXPECT_THROW(RuntimeGetStructureString(nullptr, 0, 4), AssertionFired);
  EXPECT_THROW(RuntimeGetStructureContents(nullptr, 4), AssertionFired);
}

TEST_F(RuntimeString, WideStructureFields) {
  unsigned short units[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  string utf16;
  utf16.ConstructFromUTF16String(units, 8);
  stringStorage* s = Own(utf16.ExtractStringStorage());
  struct Case {
    int32_t length;
    int keptUnits;
  };
  // A 10-byte field keeps 4 units and one zero unit; odd lengths keep whole units.
  Case const cases[] = {{10, 4}, {18, 8}, {20, 8}, {11, 4}, {5, 1}, {3, 0}, {2, 0}, {1, 0}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<char> buf(40, '\xCC');
    Pair((void const*)RuntimeSetStructureWString, buf.data(), (int32_t)2, c.length, s);
    std::string expected((char const*)units, 2 * (size_t)c.keptUnits);
    // The rest of the field must be zero, including the odd byte. Length 11 means 8 bytes of text
    // and 3 zeros; length 20 means 16 bytes and 4 zeros.
    expected.resize((size_t)c.length, '\0');
    EXPECT_EQ(std::string(buf.data() + 2, (size_t)c.length), expected);
    EXPECT_EQ(buf[2 + c.length], '\xCC');
  }
  std::vector<char> buf(6, '\xCC');
  RuntimeSetStructureWString(buf.data(), 0, 0, s);
  RuntimeSetStructureWString(buf.data(), 0, -2, s);
  EXPECT_EQ(std::string(buf.data(), 6), std::string(6, '\xCC'));
}

TEST_F(RuntimeString, WideStructureFieldConvertsText) {
  // Three UTF-8 bytes become two UTF-16 units, so the 8-byte field has 4 bytes of text and 4 of
  // zeros. Copying the stored bytes without conversion would fail here.
  stringStorage* s = Make("h\xC3\xA9", kEncodingUTF8);
  char buf[8];
  std::memset(buf, '\xCC', sizeof buf);
  RuntimeSetStructureWString(buf, 0, 8, s);
  unsigned short expected[4] = {'h', 0xE9, 0, 0};
  EXPECT_EQ(std::memcmp(buf, expected, 8), 0);
}

TEST_F(RuntimeString, LengthPrefixedAndCStrings) {
  // Null gives a pointer to an empty string in either form, so a caller can read the result
  // without checking it.
  EXPECT_EQ(StringToPString(nullptr)[0], 0);
  EXPECT_STREQ(StringToCString(nullptr), "");
  stringStorage* s = Make("abc");
  unsigned char* p = (unsigned char*)(uintptr_t)Eax((void const*)StringToPString, s);
  // Both forms point into the body itself and add no reference, so the pointers last only as long
  // as the body does.
  EXPECT_EQ(p, s->buffer);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(std::memcmp(p + 1, "abc", 3), 0);
  EXPECT_EQ((char*)(uintptr_t)Eax((void const*)StringToCString, s), s->CString());
  stringStorage* big = Make(std::string(300, 'q'));
  EXPECT_EQ(StringToPString(big)[0], 255);

  // The prefix decides the length: it says 3, so the "w" behind it is not part of the string.
  unsigned char pascal[] = {3, 'x', 'y', 'z', 'w'};
  stringStorage* fromP = Own(StringFromPString(pascal));
  EXPECT_EQ(Text(fromP), "xyz");
  EXPECT_EQ(fromP->encoding, kEncodingASCII);
  unsigned char emptyP[] = {0};
  EXPECT_EQ(StringFromPString(emptyP), nullptr);
  EXPECT_EQ(StringFromPString(nullptr), nullptr);

  stringStorage* fromC = Own(StringFromCString("hello\0there"));
  EXPECT_EQ(Text(fromC), "hello");
  EXPECT_EQ(fromC->encoding, kEncodingASCII);
  EXPECT_EQ(StringFromCString(""), nullptr);
  EXPECT_EQ(StringFromCString(nullptr), nullptr);
}

TEST_F(RuntimeString, FourCharacterCodes) {
  struct Case {
    char const* text;
    uint32_t code;
  };
  // The first character goes into the highest byte. Two characters leave the low bytes zero,
  // "abcdef" is cut after four, and the empty string gives four question marks rather than zero.
  Case const cases[] = {
      {"", 0x3F3F3F3Fu}, {"ab", 0x61620000u}, {"abcd", 0x61626364u}, {"abcdef", 0x61626364u}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    stringStorage* s = *c.text ? Make(c.text) : nullptr;
    EXPECT_EQ(Eax((void const*)StringToOSType, s), c.code);
  }
  stringStorage* q = Own((stringStorage*)(uintptr_t)Eax((void const*)StringFromOSType, 0x3F3F3F3Fu));
  EXPECT_EQ(Text(q), "????");
  EXPECT_EQ(q->encoding, kEncodingMacRoman);
  // The way back always takes four bytes, zeros included, so "ab" turned into a code and back is a
  // four-byte string, not the original two.
  stringStorage* ab = Own(StringFromOSType(0x61620000u));
  EXPECT_EQ(Text(ab), std::string("ab\0\0", 4));
}

TEST_F(RuntimeString, WideStringsRoundTrip) {
  // h, e-acute, and U+1F600 (two UTF-16 units, one slot each).
  stringStorage* s = Make("h\xC3\xA9\xF0\x9F\x98\x80", kEncodingUTF8);
  uint32_t* w = (uint32_t*)(uintptr_t)Eax((void const*)StringToWString, s);
  uint32_t const expected[] = {'h', 0xE9, 0xD83D, 0xDE00, 0};
  // Compares all 20 bytes, which includes the zero slot that ends the array.
  EXPECT_EQ(std::memcmp(w, expected, sizeof expected), 0);

  stringStorage* back = Own((stringStorage*)(uintptr_t)Eax((void const*)StringFromWString, w));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->encoding, kEncodingUTF16);
  // The length counts bytes: four UTF-16 units of two bytes each. Comparing with the UTF-8
  // original on the next line works across the two encodings.
  EXPECT_EQ(back->length, 8u);
  EXPECT_TRUE(string(back) == string(s));
  UnlockWString(w);

  // Masking 0x10041 to 16 bits leaves 0x0041, the letter A. The array is the test's own, so
  // reading one does not require it to come from StringToWString.
  uint32_t const foreign[] = {0x10041, 'b', 0};  // only the low 16 bits count
  stringStorage* low = Own(StringFromWString(foreign));
  unsigned short const lowUnits[] = {0x0041, 'b'};
  ASSERT_EQ(stringStorage::Length(low), 4);
  EXPECT_EQ(std::memcmp(low->CString(), lowUnits, 4), 0);

  uint32_t* empty = StringToWString(nullptr);
  EXPECT_EQ(empty[0], 0u);
  EXPECT_EQ(StringFromWString(empty), nullptr);
  EXPECT_EQ(StringFromWString(nullptr), nullptr);
  UnlockWString(empty);
}

TEST_F(RuntimeString, WideStringReferenceCounts) {
  int live = LiveWStringCount();
  uint32_t* w = StringToWString(Make("abc"));
  EXPECT_EQ(LiveWStringCount(), live + 1);
  // The string starts with one reference; two locks make three and two unlocks bring it back to
  // one, so the live count has not moved yet.
  LockWString(w);
  LockWString(w);
  UnlockWString(w);
  UnlockWString(w);
  EXPECT_EQ(LiveWStringCount(), live + 1);
  Pair((void const*)UnlockWString, w);  // third unlock frees it
  EXPECT_EQ(LiveWStringCount(), live);
  // Do not create a wide string between the freeing unlock and these calls: it could get the same
  // address, and w would be known again.
  UnlockWString(w);  // no longer known: ignored
  LockWString(w);
  EXPECT_EQ(LiveWStringCount(), live);

  // An array that StringToWString did not hand out is neither counted nor freed, which matters
  // here because this one is on the stack.
  uint32_t foreign[2] = {'x', 0};
  LockWString(foreign);
  UnlockWString(foreign);
  LockWString(nullptr);
  UnlockWString(nullptr);

  uint32_t* a = StringToWString(Make("a"));
  SwapWStringLocks(a, a);  // locks first, so it survives
  EXPECT_EQ(a[0], (uint32_t)'a');
  uint32_t* b = StringToWString(Make("b"));
  SwapWStringLocks(b, a);  // a freed, b at two
  EXPECT_EQ(LiveWStringCount(), live + 1);
  UnlockWString(b);
  UnlockWString(b);
  EXPECT_EQ(LiveWStringCount(), live);
}

TEST_F(RuntimeString, CoreFoundationFormsAreAbsent) {
  stringStorage* s = Make("abc");
  EXPECT_EQ(StringToCFString(s), nullptr);
  // The body serves as an arbitrary non-null pointer. None of these calls may touch it, so its
  // count is still one at the end.
  EXPECT_EQ(StringFromCFString((void*)s), nullptr);
  LockCFString((void*)s);
  UnlockCFString((void*)s);
  SwapCFStringLocks((void*)s, nullptr);
  EXPECT_EQ(s->refCount, 1u);
}

// String bodies that cannot be had: each entry raises the nil-object
// exception and hands out 0, as a failed object allocation does.
size_t gLargestBody = SIZE_MAX;  // bodies of more bytes fail
// Behaves like malloc with a ceiling: a request above gLargestBody gets null, and one exactly at
// the limit still succeeds. The limit is a global because the allocator hook passes nothing but
// the size.
void* RationedBody(size_t bytes) { return bytes > gLargestBody ? nullptr : std::malloc(bytes); }

// Routes string bodies through RationedBody for the length of one test. A test makes its inputs
// first, then lowers the limit, and raises it again when done.
class StringMemory : public object_model_test::ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    gLargestBody = SIZE_MAX;
    mPrevious = SetStringBodyAllocator(RationedBody);
  }
  void TearDown() override {
    // Put back before the base class cleans up, so that its work and later tests are not rationed.
    SetStringBodyAllocator(mPrevious);
    ObjectModelTest::TearDown();
  }
  static int NilObjectsRaised() {
    int n = 0;
    // Adds one for each logged exception of the nil-object class. The log is then emptied, so
    // every call reports what was raised since the one before.
    for (auto const& u : object_model_test::UnhandledLog()) n += u.cls == &object_model_test::NilObjectClass();
    object_model_test::UnhandledLog().clear();
    return n;
  }
  StringBodyAllocator mPrevious = nullptr;
};

TEST_F(StringMemory, DoublingAStringEndsInAnExceptionWhenMemoryRunsOut) {
  // The text grows from 2 bytes to 32768 in 14 doublings, and 32768 + 25 is still within 65536.
  // The next body would need 65536 + 25 bytes and is refused, which ends the loop with null.
  gLargestBody = 1 << 16;  // a body is its text + 25 bytes
  stringStorage* s = string("ab").ExtractStringStorage();
  int doublings = 0;
  while (stringStorage* t = RuntimeAddString(s, s)) {
    // The old body is released after the new one exists, because it is both operands of the
    // addition. When the addition fails, s is untouched and still has to be released after the
    // loop.
    RuntimeUnlockString(s);
    s = t;
    ++doublings;
  }
  EXPECT_EQ(doublings, 14);
  EXPECT_EQ(stringStorage::Length(s), 1 << 15);
  EXPECT_EQ(NilObjectsRaised(), 1);
  RuntimeUnlockString(s);
}

TEST_F(StringMemory, EveryEntryThatMakesABodyRaisesAndYieldsZero) {
  stringStorage* text = string("abc").ExtractStringStorage();
  char bytes[8] = {'x', 'y', 'z', 0, 0, 0, 0, 0};
  unsigned char pascal[4] = {3, 'p', 'q', 'r'};
  uint32_t wide[3] = {'h', 'i', 0};
  char field[8];
  std::memset(field, 0x55, sizeof field);
  int wideStrings = LiveWStringCount();
  // Each entry is wrapped to return an integer, where 0 means nothing was handed out. This lets
  // pointers, a four-character code and a call without a result share one check.
  struct Case {
    char const* entry;
    std::function<uintptr_t()> call;
  } const cases[] = {
      {"RuntimeAddString", [&] { return (uintptr_t)RuntimeAddString(text, text); }},
      {"RuntimeGetStructureString", [&] { return (uintptr_t)RuntimeGetStructureString(bytes, 0, 8); }},
      {"RuntimeGetStructureContents", [&] { return (uintptr_t)RuntimeGetStructureContents(bytes, 3); }},
      {"StringFromCString", [&] { return (uintptr_t)StringFromCString("text"); }},
      {"StringFromPString", [&] { return (uintptr_t)StringFromPString(pascal); }},
      {"StringFromOSType", [&] { return (uintptr_t)StringFromOSType(0x61626364u); }},
      {"StringFromWString", [&] { return (uintptr_t)StringFromWString(wide); }},
      {"StringToWString", [&] { return (uintptr_t)StringToWString(text); }},
      {"StringToOSType", [&] { return (uintptr_t)StringToOSType(text); }},
      {"RuntimeSetStructureWString", [&] {
         // This entry returns nothing, so the row reports 0 when the first byte still has its fill
         // value. A successful write would put 0x61, the "a", there.
         RuntimeSetStructureWString(field, 0, 8, text);
         return (uintptr_t)(field[0] != 0x55);  // the field keeps what it held
       }},
  };
  // Set after the inputs are built; from here on no body of even one byte can be made.
  gLargestBody = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(c.call(), 0u);
    // Exactly one exception per call. Reading the count also clears it, so one row's exception
    // cannot be charged to the next.
    EXPECT_EQ(NilObjectsRaised(), 1);
  }
  gLargestBody = SIZE_MAX;
  // A failed conversion must not leave a wide string registered.
  EXPECT_EQ(LiveWStringCount(), wideStrings);
  RuntimeUnlockString(text);
}

}  // namespace
