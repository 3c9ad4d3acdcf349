// Variant records: getters across kinds, text to number, queries, hash and
// equality.
#include "Common/RuntimeVariantFoundation.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "CdeclCall.h"
#include "Universal/TextEncodingUtil.h"
#include "support/DecimalCommaLocale.h"

using namespace cdecl_call;

namespace {

double const kNaN = std::numeric_limits<double>::quiet_NaN();

// Records are zeroed when made, so padding compares equal.
VariantData Int(int32_t v) { VariantData d{}; SetIntegerVariant(v, &d); return d; }
VariantData Col(uint32_t v) { VariantData d{}; SetColorVariant(v, &d); return d; }
VariantData Bool(int32_t v) { VariantData d{}; SetBooleanVariant(v, &d); return d; }
VariantData Dbl(double v) { VariantData d{}; SetDoubleVariant(v, &d); return d; }
VariantData Obj(void* v) { VariantData d{}; SetObjectVariant(v, &d); return d; }
VariantData Nil() { VariantData d{}; SetNilVariant(&d); return d; }

// A String record whose body the holder keeps alive.
struct Text {
  // The body starts with two references, one held by s and one by the record, so the record stays
  // usable even if s is changed.
  explicit Text(char const* text, unsigned long tag = kEncodingASCII) : s(text) {
    s.SetEncoding(tag);
    SetStringVariant(s.ExtractStringStorage(), &d);  // the record's own reference
  }
  // Releases the record's reference; s gives up its own when it is destroyed. The body pointer is
  // stored in the first value word.
  ~Text() { stringStorage::RemoveReference((stringStorage*)(uintptr_t)d.value[0]); }
  // A copy would share the record's single reference and release it a second time.
  Text(Text const&) = delete;
  string s;
  VariantData d{};
};

TEST(RuntimeVariant, DuplicateVal) {
  struct Case {
    char const* text;
    double expected;
  };
  // The letter after & picks the base, and an unknown or missing one gives 0. Digits continue past
  // F, so G is 16 and Z is 35. Characters that do not fit are passed over: "&b1021" reads as 101,
  // which is 5, and "&h F-F" as FF. Hex results are unsigned and stay within 32 bits. Without a
  // prefix, the leading decimal number counts and the rest is ignored.
  Case const cases[] = {
      {"&hFF", 255},         {"&HfF", 255},        {"&b101", 5},
      {"&o17", 15},          {"&x1", 0},           {"&", 0},
      {"&h", 0},             {"12abc", 12},        {"abc", 0},
      {"&hG", 16},           {"&hZ", 35},          {"&h F-F", 255},
      {"&o19", 1},           {"&b1021", 5},        {"&hFFFFFFFF", 4294967295.0},
      {"&h1FFFFFFFF", 4294967295.0},              {"  -2.5e1x", -25},
      {"1.5", 1.5},          {"", 0},              {".5", 0.5},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DuplicateVal(string(c.text)), c.expected);
  }
  // These take bare digits without the & prefix: 1a is 26, 777 is 511, and 32 ones fill the whole
  // result.
  EXPECT_EQ(HexVal(string("1a")), 26u);
  EXPECT_EQ(OctVal(string("777")), 511u);
  EXPECT_EQ(BinVal(string("11111111111111111111111111111111")), 0xFFFFFFFFu);
}

TEST(RuntimeVariant, NumbersAreReadInTheCLocaleWhateverTheProcessLocale) {
  // With a decimal comma in force, a locale-dependent reader would take "1,5" as 1.5 and stop
  // "1.5" at 1. The expectations are the other way round.
  QX_DECIMAL_COMMA_LOCALE(host, LC_NUMERIC);
  EXPECT_EQ(DuplicateVal(string("1.5")), 1.5);
  EXPECT_EQ(DuplicateVal(string("1,5")), 1.0);
}

TEST(RuntimeVariant, NumericGetters) {
  Text s37("3.7"), sHex("&hFFFFFFFF"), sNeg("-2.9"), sJunk("abc"), sHuge("1e30");
  VariantData nil = Nil(), obj = Obj(&nil);
  VariantData other{};
  other.type = 99;
  struct Case {
    char const* name;
    VariantData* v;
    int ok;
    int asInt, asColor, asBool;
    double asDouble;
  };
  VariantData i5 = Int(-5), c = Col(0x123456), d29 = Dbl(2.9), dn29 = Dbl(-2.9), dnan = Dbl(kNaN),
              d0 = Dbl(-0.0), dBig = Dbl(3.0e9), bt = Bool(1), bf = Bool(0);
  // Nil, objects and unknown codes are refused, yet the output is still set to zero. A null record
  // is accepted as zero. Doubles truncate toward zero, and 3.0e9, above the largest 32-bit
  // integer, becomes INT32_MIN. Hex text keeps its bits as an integer (-1) but its unsigned value
  // as a double. Text such as "3.7" is false as a boolean because words, not numbers, decide
  // there, and true as a color is 0xFFFFFF.
  Case const cases[] = {
      {"null record", nullptr, 1, 0, 0, 0, 0.0},
      {"integer", &i5, 1, -5, -5, 1, -5.0},
      {"color", &c, 1, 0x123456, 0x123456, 1, 0x123456},
      {"double truncates", &d29, 1, 2, 2, 1, 2.9},
      {"negative double", &dn29, 1, -2, -2, 1, -2.9},
      {"negative zero is false", &d0, 1, 0, 0, 0, -0.0},
      {"double out of range", &dBig, 1, INT32_MIN, INT32_MIN, 1, 3.0e9},
      {"string number", &s37.d, 1, 3, 3, 0, 3.7},
      {"string negative", &sNeg.d, 1, -2, -2, 0, -2.9},
      {"hex text is a bit pattern", &sHex.d, 1, -1, -1, 0, 4294967295.0},
      {"string out of range", &sHuge.d, 1, INT32_MIN, INT32_MIN, 0, 1e30},
      {"string not a number", &sJunk.d, 1, 0, 0, 0, 0.0},
      {"true", &bt, 1, 1, 0xFFFFFF, 1, 1.0},
      {"false", &bf, 1, 0, 0, 0, 0.0},
      {"nil refuses", &nil, 0, 0, 0, 0, 0.0},
      {"object refuses", &obj, 0, 0, 0, 0, 0.0},
      {"unknown code refuses", &other, 0, 0, 0, 0, 0.0},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    // The outputs start at 77, a value no row expects, so a getter that leaves its output alone is
    // noticed.
    int i = 77, col = 77, b = 77;
    double dv = 77;
    EXPECT_EQ(GetVariantInteger(k.v, i), k.ok);
    EXPECT_EQ(i, k.asInt);
    EXPECT_EQ(GetVariantColor(k.v, col), k.ok);
    EXPECT_EQ(col, k.asColor);
    EXPECT_EQ(GetVariantBoolean(k.v, b), k.ok);
    EXPECT_EQ(b, k.asBool);
    EXPECT_EQ(GetVariantDouble(k.v, dv), k.ok);
    // Compared as bits because == treats 0.0 and -0.0 as equal, and the negative zero row requires
    // the sign to survive.
    EXPECT_EQ(Bits(dv), Bits(k.asDouble));
  }
  int b = 0;
  // NaN compares unequal to zero, which is what makes it true.
  EXPECT_EQ(GetVariantBoolean(&dnan, b), 1);
  EXPECT_EQ(b, 1) << "NaN is true";
}

TEST(RuntimeVariant, BooleanFromText) {
  struct Case {
    char const* text;
    int expected;
  };
  // The whole text has to be "true" in any case, or "1". Nothing is trimmed, so a blank on either
  // side makes it false.
  Case const cases[] = {{"TRUE", 1}, {"true", 1}, {"tRuE", 1}, {"1", 1},
                        {" true", 0}, {"true ", 0}, {"yes", 0}, {"0", 0}, {"", 0}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Text t(c.text);
    int b = 77;
    EXPECT_EQ(GetVariantBoolean(&t.d, b), 1);
    EXPECT_EQ(b, c.expected);
  }
}

TEST(RuntimeVariant, StringGetter) {
  Text hello("Hello");
  VariantData nil = Nil(), obj = Obj(&nil);
  struct Case {
    char const* name;
    VariantData v;
    char const* expected;
  };
  Case const cases[] = {
      {"integer", Int(-5), "-5"},       {"integer min", Int(INT32_MIN), "-2147483648"},
      {"color", Col(255), "255"},       {"true", Bool(1), "True"},
      {"false", Bool(0), "False"},      {"double", Dbl(1.5), "1.5"},
      {"double third", Dbl(1.0 / 3), "0.3333333"},
  };
  // Copied by value because the table is const and the getter takes a pointer to a non-const
  // record.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    string out("junk");
    EXPECT_EQ(GetVariantString(&c.v, out), 1);
    EXPECT_STREQ(out.CString(), c.expected);
  }
  string out("junk");
  EXPECT_EQ(GetVariantString(&hello.d, out), 1);
  // Equal pointers show that the getter shares the body instead of copying the text. Each
  // extraction adds a reference, which the two RemoveReference calls below give back.
  EXPECT_EQ(out.ExtractStringStorage(), hello.s.ExtractStringStorage()) << "the same body";
  stringStorage* body = (stringStorage*)(uintptr_t)hello.d.value[0];
  EXPECT_EQ(body->refCount, 5u);  // hello.s, the record, out, and the two extracted above
  body->RemoveReference();
  body->RemoveReference();

  EXPECT_EQ(GetVariantString(&nil, out), 0);
  // A refusal also clears the output, which until now shared the "Hello" body.
  EXPECT_EQ(out.Length(), 0);
  EXPECT_EQ(GetVariantString(&obj, out), 0);
  EXPECT_EQ(GetVariantString(nullptr, out), 1);
}

TEST(RuntimeVariant, ObjectGetter) {
  int target;
  VariantData o = Obj(&target), i = Int(1);
  // Starts as a pointer that no call should return, so an output left untouched would show.
  void* out = &o;
  EXPECT_EQ(GetVariantObject(&o, out), 1);
  EXPECT_EQ(out, &target);
  EXPECT_EQ(GetVariantObject(&i, out), 0);
  EXPECT_EQ(out, nullptr);
  out = &o;
  EXPECT_EQ(GetVariantObject(nullptr, out), 1);
  EXPECT_EQ(out, nullptr);
}

TEST(RuntimeVariant, SettersWriteOnlyTheirBytes) {
  VariantData d;
  std::memset(&d, 0xAB, sizeof d);
  SetIntegerVariant(7, &d);
  EXPECT_EQ(d.type, 2);
  EXPECT_EQ(d.value[0], 7u);
  // The integer setter fills the type and the first value word and leaves the second alone; the
  // double setter below uses two words and leaves the third.
  EXPECT_EQ(d.value[1], 0xABABABABu);
  SetDoubleVariant(1.0, &d);
  EXPECT_EQ(d.type, 5);
  EXPECT_EQ(d.value[2], 0xABABABABu);
  SetNilVariant(&d);
  EXPECT_EQ(d.type, 1);
  SetIntegerVariant(1, nullptr);
  SetNilVariant(nullptr);
}

TEST(RuntimeVariant, Queries) {
  Text s("1");
  struct Case {
    char const* name;
    VariantData v;
    int32_t type, numeric, null;
  };
  // Only integer and double count as numeric: the string "1" and the color do not, although the
  // getters can read numbers from both. An object record holding null is still not a null variant.
  Case const cases[] = {
      {"integer", Int(1), 2, 1, 0},   {"double", Dbl(1), 5, 1, 0}, {"color", Col(1), 16, 0, 0},
      {"boolean", Bool(1), 11, 0, 0}, {"string", s.d, 8, 0, 0},    {"object", Obj(nullptr), 9, 0, 0},
      {"nil", Nil(), 1, 0, 1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((int32_t)Eax((void const*)VarType, &c.v), c.type);
    EXPECT_EQ((int32_t)Eax((void const*)IsNumeric, &c.v), c.numeric);
    EXPECT_EQ((int32_t)Eax((void const*)IsNull, &c.v), c.null);
  }
  // A null pointer answers like a nil record.
  EXPECT_EQ(VarType(nullptr), 1);
  EXPECT_EQ(IsNumeric(nullptr), 0);
  EXPECT_EQ(IsNull(nullptr), 1);
}

TEST(RuntimeVariant, Hash) {
  // Each step multiplies the hash by 4 and combines it with the uppercased character by exclusive
  // or: 65 * 4 is 260, and with 66 that gives 326.
  EXPECT_EQ(hashString(string("ab")), ('A' * 4) ^ 'B');
  EXPECT_EQ(hashString(string("\xE9")), (int32_t)0xFFFFFFE9) << "bytes are signed";
  EXPECT_EQ(hashString(string("")), 0);

  VariantData nil = Nil();
  EXPECT_EQ(VariantHash(nullptr), 0);
  EXPECT_EQ((int32_t)Eax((void const*)VariantHash, &nil), 0);
  VariantData one = Int(1), minusOne = Int(-1), big = Int((int32_t)0x80001234);
  EXPECT_EQ(VariantHash(&one), 0x10000);
  EXPECT_EQ(VariantHash(&minusOne), -1);
  // The low half moves up 16 bits and is merged with the value shifted right by 16, sign included.
  // So 1 becomes 0x10000, and the set sign bit here fills the upper half with ones.
  EXPECT_EQ(VariantHash(&big), (int32_t)(0x12340000u | 0xFFFF8000u));
  VariantData d = Dbl(1.0);  // words 0 and 0x3FF00000
  EXPECT_EQ(VariantHash(&d), 0x3FF00000);

  Text lower("abc"), upper("ABC"), utf8("abc", kEncodingUTF8);
  EXPECT_EQ(VariantHash(&lower.d), hashString(string("ABC")));
  EXPECT_EQ(VariantHash(&lower.d), VariantHash(&upper.d));
  // Equal text must hash alike whatever its case or encoding tag, in step with the equality that
  // ignores case.
  EXPECT_EQ(VariantHash(&lower.d), VariantHash(&utf8.d));
  VariantData emptyText{};
  SetStringVariant(nullptr, &emptyText);
  EXPECT_EQ(VariantHash(&emptyText), 0);
}

TEST(RuntimeVariant, Equality) {
  Text lower("hello"), upper("HELLO"), other("help");
  VariantData emptyA{}, emptyB{};
  SetStringVariant(nullptr, &emptyA);
  SetStringVariant(nullptr, &emptyB);
  struct Case {
    char const* name;
    VariantData a, b;
    int32_t equal;
  };
  // Kinds must match before values count, so integer 3 and color 3 differ. Doubles compare by
  // their bits: the two zeros differ and a NaN equals itself. Booleans 1 and 2 are both true but
  // not equal.
  Case const cases[] = {
      {"strings ignore case", lower.d, upper.d, 1},
      {"different strings", lower.d, other.d, 0},
      {"empty strings", emptyA, emptyB, 1},
      {"string and integer", lower.d, Int(0), 0},
      {"equal integers", Int(3), Int(3), 1},
      {"integer and color", Int(3), Col(3), 0},
      {"double zero signs differ", Dbl(0.0), Dbl(-0.0), 0},
      {"same NaN bits", Dbl(kNaN), Dbl(kNaN), 1},
      {"two nils", Nil(), Nil(), 1},
      {"booleans by value", Bool(1), Bool(2), 0},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((int32_t)Eax((void const*)VariantEqual, &c.a, &c.b), c.equal);
  }
  VariantData nil = Nil();
  EXPECT_EQ(VariantEqual(nullptr, nullptr), 1);
  EXPECT_EQ(VariantEqual(&nil, &nil), 1);
  // A null pointer and a nil record are unequal here, although VarType, IsNull and VariantHash
  // answer the same for both.
  EXPECT_EQ(VariantEqual(nullptr, &nil), 0);
  EXPECT_EQ(VariantEqual(&nil, nullptr), 0);
}

}  // namespace
