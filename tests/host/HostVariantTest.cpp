// Variants: boxing and unboxing of every kind, queries, arithmetic and
// comparison across kinds, and the release of what a Variant holds.
#include <cmath>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "host/HostVariant.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Each test boxes values into Variants, checks what the host's conversions and operators make of
// them, and relies on the fixture to release them. Variants passed to Hold are unlocked in
// TearDown, and only then is the number of allocated objects compared with the one taken in SetUp,
// so a leaked or doubly released Variant shows up as a difference. Arg texts die when the test
// body ends, before that release, so a held String Variant must have its own reference to its
// body. A null Variant is Nil.
class HostVariantTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mObjects = CountAllocatedObjects();
  }
  void TearDown() override {
    for (Variant v : mHeld) RuntimeUnlockObject(v);
    EXPECT_EQ(CountAllocatedObjects(), mObjects);
  }
  // Keeps v until the test ends.
  Variant Hold(Variant v) {
    // Takes over the caller's reference without adding one, so a held Variant must not be unlocked
    // by the test as well.
    mHeld.push_back(v);
    return v;
  }
  // Releases the text it gets, but leaves v alone.
  std::string TextOf(Variant v) { return Take(HostVariantToString(v)); }

  std::vector<Variant> mHeld;
  int32_t mObjects = 0;
};

TEST_F(HostVariantTest, BoxedValuesComeBackAndReportTheirType) {
  Arg text("12.5");
  // Each row gives a Variant, its type number and what the conversions should return. Integers
  // wider than Int32 share type 3, and UInt32 is one of them. Conversion to Int32 keeps the low 32
  // bits, so 4000000000 becomes -294967296. Currency is boxed as a count of ten-thousandths:
  // -12345 reads as -1.2345.
  struct Case {
    Variant v;
    int32_t type;
    char const* text;
    int32_t asInt32;
    double asDouble;
    int32_t numeric;
  } const cases[] = {
      {Hold(HostInt32ToVariant(-7)), 2, "-7", -7, -7, 1},
      {Hold(HostUInt32ToVariant(4000000000u)), 3, "4000000000", (int32_t)4000000000u, 4e9, 1},
      {Hold(HostInt64ToVariant(-5000000000LL)), 3, "-5000000000", (int32_t)-5000000000LL, -5e9, 1},
      {Hold(HostUInt64ToVariant(~0ULL)), 3, "18446744073709551615", -1, 18446744073709551615.0, 1},
      {Hold(HostSingleToVariant(1.5f)), 4, "1.5", 1, 1.5, 1},
      {Hold(HostDoubleToVariant(2.75)), 5, "2.75", 2, 2.75, 1},
      {Hold(HostCurrencyToVariant(-12345)), 6, "-1.2345", -1, -1.2345, 1},
      {Hold(HostCurrencyToVariant(20000)), 6, "2", 2, 2, 1},
      {Hold(HostStringToVariant(text)), 8, "12.5", 12, 12.5, 1},
      {Hold(HostBooleanToVariant(1)), 11, "True", 1, 1, 0},
      {Hold(HostBooleanToVariant(0x100)), 11, "False", 0, 0, 0},  // only the low byte is the Boolean
      {Hold(HostColorToVariant(0xFF8000)), 16, "16744448", 0xFF8000, 0xFF8000, 0},
      {nullptr, 0, "", 0, 0, 0},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(HostVarType(c.v), c.type) << c.text;
    EXPECT_EQ(TextOf(c.v), c.text);
    EXPECT_EQ(HostVariantToInt32(c.v), c.asInt32) << c.text;
    EXPECT_DOUBLE_EQ(HostVariantToDouble(c.v), c.asDouble) << c.text;
    EXPECT_EQ(HostIsNumeric(c.v), c.numeric) << c.text;
  }
  // The rows are picked by position, so a row inserted above shifts these indexes.
  EXPECT_EQ(HostVariantToUInt64(cases[3].v), ~0ULL);
  EXPECT_EQ(HostVariantToInt64(cases[2].v), -5000000000LL);
  // 2.75 as Currency is 2.75 times 10000.
  EXPECT_EQ(HostVariantToCurrency(cases[5].v), 27500);
  EXPECT_EQ(HostVariantToSingle(cases[4].v), 1.5f);
  EXPECT_EQ(HostVariantToColor(cases[11].v), 0xFF8000u);
  // True turns into white as a Color, not into 1 as it does for Int32.
  EXPECT_EQ(HostVariantToColor(cases[9].v), 0xFFFFFFu);
  EXPECT_EQ(HostVariantToBoolean(cases[0].v), 1);
  EXPECT_EQ(HostVariantToBoolean(nullptr), 0);
  // A number does not convert to a Date: the result is null.
  EXPECT_EQ(HostVariantToDate(cases[0].v), nullptr);
}

TEST_F(HostVariantTest, NilAndNullQueries) {
  EXPECT_EQ(HostObjectToVariant(nullptr), nullptr);
  EXPECT_TRUE(HostIsNull(nullptr));
  // A boxed zero is a value, not Nil.
  EXPECT_FALSE(HostIsNull(Hold(HostInt32ToVariant(0))));
  EXPECT_EQ(HostVariantHash(nullptr), 0);
  EXPECT_EQ(HostVariantToObject(nullptr), nullptr);
  EXPECT_EQ(HostVariantToString(nullptr), nullptr);
  // An empty String is still a String.
  EXPECT_EQ(HostVarType(Hold(HostStringToVariant(nullptr))), 8);
}

// Blanks around the number are allowed, but trailing letters, an exponent without digits before
// it, and the &h prefix are not.
TEST_F(HostVariantTest, StringTextsAreNumericOnlyWhenTheyReadWhole) {
  for (auto const& [text, numeric] : std::vector<std::pair<char const*, int32_t>>{
           {"12", 1}, {" -3.5e2 ", 1}, {".5", 1}, {"12abc", 0}, {"", 0}, {"e5", 0}, {"&hFF", 0}}) {
    Arg s(text);
    EXPECT_EQ(HostIsNumeric(Hold(HostStringToVariant(s))), numeric) << text;
  }
}

TEST_F(HostVariantTest, ArithmeticFollowsTheWidestOperand) {
  Arg one("1"), two("2"), abc("abc"), ABC("ABC");
  Variant i3 = Hold(HostInt32ToVariant(3)), i4 = Hold(HostInt32ToVariant(4));
  Variant big = Hold(HostInt32ToVariant(INT32_MAX)), d = Hold(HostDoubleToVariant(0.5));
  // The Currency is 1.5. Multiplying two of them must scale back once: 15000 times 15000 is
  // 225000000, and divided by 10000 that is 22500, or 2.25.
  Variant c = Hold(HostCurrencyToVariant(15000)), l = Hold(HostInt64ToVariant(10));
  Variant s1 = Hold(HostStringToVariant(one)), s2 = Hold(HostStringToVariant(two));
  Variant zero = Hold(HostInt32ToVariant(0)), t = Hold(HostBooleanToVariant(1));
  Variant f = Hold(HostBooleanToVariant(0));
  // The type column matters as much as the text: it shows when a result widens, as in negating
  // INT32_MIN, and that And, Or and Not keep two Booleans Boolean but work bit by bit on integers,
  // so 3 And 4 is 0. Nil counts as 0 in a sum.
  struct Case {
    Variant result;
    int32_t type;
    char const* text;
  } const cases[] = {
      {HostVariantAdd(i3, i4), 2, "7"},
      {HostVariantAdd(big, i3), 3, "2147483650"},  // widened, not wrapped
      {HostVariantSubtract(i3, d), 5, "2.5"},
      {HostVariantMultiply(c, i3), 6, "4.5"},
      {HostVariantMultiply(c, c), 6, "2.25"},
      {HostVariantAdd(l, i3), 3, "13"},
      {HostVariantAdd(s1, s2), 8, "12"},      // two Strings concatenate
      {HostVariantAdd(s1, i3), 5, "4"},       // otherwise a String counts by its number
      {HostVariantDivide(i3, i4), 5, "0.75"},
      {HostVariantIntegerDivide(i4, i3), 2, "1"},
      {HostVariantIntegerDivide(i4, zero), 2, "0"},
      {HostVariantModulo(i4, i3), 2, "1"},
      {HostVariantModulo(i4, zero), 2, "0"},
      {HostVariantPower(i3, i4), 5, "81"},
      {HostVariantNegate(i3), 2, "-3"},
      {HostVariantNegate(Hold(HostInt32ToVariant(INT32_MIN))), 3, "2147483648"},
      {HostVariantAnd(i3, i4), 2, "0"},
      {HostVariantOr(i3, i4), 2, "7"},
      {HostVariantNot(i3), 2, "-4"},
      {HostVariantAnd(t, f), 11, "False"},
      {HostVariantOr(t, f), 11, "True"},
      {HostVariantNot(f), 11, "True"},
      {HostVariantAdd(nullptr, i3), 2, "3"},
  };
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    // The operators return new Variants, which are handed to the fixture here rather than in the
    // table.
    Hold(cases[k].result);
    EXPECT_EQ(HostVarType(cases[k].result), cases[k].type) << "case " << k;
    EXPECT_EQ(TextOf(cases[k].result), cases[k].text) << "case " << k;
  }
  // Division by zero gives infinity, while integer division and modulo by zero give 0 in the table
  // above.
  EXPECT_TRUE(std::isinf(HostVariantToDouble(Hold(HostVariantDivide(i3, zero)))));
}

TEST_F(HostVariantTest, ComparisonAndEquality) {
  Arg abc("abc"), ABC("ABC"), b("b"), three("3");
  Variant sa = Hold(HostStringToVariant(abc)), sA = Hold(HostStringToVariant(ABC));
  Variant sb = Hold(HostStringToVariant(b)), s3 = Hold(HostStringToVariant(three));
  Variant i3 = Hold(HostInt32ToVariant(3)), d3 = Hold(HostDoubleToVariant(3.0));
  Variant d4 = Hold(HostDoubleToVariant(4.0)), l3 = Hold(HostInt64ToVariant(3));
  EXPECT_EQ(HostVariantCompare(sa, sA), 0);
  EXPECT_LT(HostVariantCompare(sa, sb), 0);
  EXPECT_EQ(HostVariantCompare(i3, d3), 0);
  EXPECT_LT(HostVariantCompare(i3, d4), 0);
  EXPECT_GT(HostVariantCompare(d4, l3), 0);
  // Compare reads the String as a number, so this pair compares as 0 although Equal rejects it
  // below. A zero from Compare therefore does not imply equality.
  EXPECT_EQ(HostVariantCompare(s3, i3), 0);
  EXPECT_LT(HostVariantCompare(nullptr, i3), 0);
  EXPECT_EQ(HostVariantCompare(nullptr, nullptr), 0);

  EXPECT_TRUE(HostVariantEqual(sa, sA));
  EXPECT_TRUE(HostVariantEqual(i3, d3));
  EXPECT_TRUE(HostVariantEqual(i3, l3));
  EXPECT_FALSE(HostVariantEqual(s3, i3));  // a String equals only a String
  EXPECT_FALSE(HostVariantEqual(nullptr, i3));
  EXPECT_TRUE(HostVariantEqual(nullptr, nullptr));
  // Strings that are equal apart from case must hash alike, or a hashed lookup would miss them.
  EXPECT_EQ(HostVariantHash(sa), HostVariantHash(sA));
  EXPECT_EQ(HostVariantHash(i3), HostVariantHash(Hold(HostInt32ToVariant(3))));
}

TEST_F(HostVariantTest, AVariantHoldsAndReleasesItsContent) {
  Arg text("held");
  stringStorage* body = text;
  // Not held, because the test has to watch the count after releasing it. The body is shared, not
  // copied: one reference belongs to text and one to s. Reading it back adds a third, which Take
  // drops, and unlocking s leaves only the one in text.
  Variant s = HostStringToVariant(text);
  EXPECT_EQ(body->refCount, 2u);
  stringStorage* out = HostVariantToString(s);
  EXPECT_EQ(out, body);
  Take(out);
  RuntimeUnlockObject(s);
  EXPECT_EQ(body->refCount, 1u);

}

// An object is its own Variant: boxing hands the object back with a new
// reference, and the Variant unboxes, compares and hashes as that object,
// so a script's v = n holds exactly when v Is n.
TEST_F(HostVariantTest, AnObjectIsItsOwnVariant) {
  // Static, so the class outlives the objects made from it. Apart from the instance size its
  // fields stay zero.
  static RuntimeClass plain = [] {
    RuntimeClass c{};
    c.instanceSize = 24;
    return c;
  }();
  RuntimeObject* n = RuntimeNewObject(&plain);
  RuntimeObject* m = RuntimeNewObject(&plain);
  Variant v = HostObjectToVariant(n);
  EXPECT_EQ(v, n);
  EXPECT_EQ(n->refCount, 2);
  EXPECT_EQ(HostVarType(v), 9);
  EXPECT_FALSE(HostIsNull(v));
  EXPECT_FALSE(HostIsNumeric(v));
  // Unboxing adds a reference that the caller must release: the count goes from 2 to 3 and back.
  RuntimeObject* back = HostVariantToObject(v);
  EXPECT_EQ(back, n);
  EXPECT_EQ(n->refCount, 3);
  RuntimeUnlockObject(back);
  // A Variant that holds a plain value has no object to give.
  EXPECT_EQ(HostVariantToObject(Hold(HostInt32ToVariant(1))), nullptr);
  EXPECT_TRUE(HostVariantEqual(v, n));
  EXPECT_EQ(HostVariantCompare(v, n), 0);
  EXPECT_FALSE(HostVariantEqual(v, m));
  // Two different objects must not compare as 0, but which one comes first is left open.
  EXPECT_NE(HostVariantCompare(v, m), 0);
  EXPECT_FALSE(HostVariantEqual(v, nullptr));
  EXPECT_FALSE(HostVariantEqual(v, Hold(HostInt32ToVariant(0))));
  EXPECT_EQ(HostVariantHash(v), HostVariantHash(n));
  // An object has no number or text of its own here, so it converts to 0 and to the empty string.
  EXPECT_EQ(HostVariantToInt32(v), 0);
  EXPECT_EQ(TextOf(v), "");
  // v and n are the same pointer, so this drops the reference that boxing added, and the next
  // unlock frees the object.
  RuntimeUnlockObject(v);
  EXPECT_EQ(n->refCount, 1);
  RuntimeUnlockObject(n);
  RuntimeUnlockObject(m);
}

}  // namespace
