// IRDataType: per-type size, alignment, classes, names and text; derived
// types, equality and the declared-type invariants; IRValue makers.
#include <gtest/gtest.h>

#include "support/AssertCapture.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/datatypes.h"

namespace {

// Independent of datatypes.def: the published table of main types.
struct MainTypeRow {
  SimpleDataType type;
  // The enum value written out as a number, so that moving an enumerator fails the test.
  int number;
  // Null where no text is compared. The named type is skipped as well, since its text is whatever
  // name it was made with.
  char const* text;
  unsigned int size;  // 0: asserts or depends on the declaration
  char const* classes;
};

// The classes are independent of each other: Currency is numeric and signed but neither integer
// nor float, and WString is both external and reference counted while CString is only external.
const MainTypeRow kRows[] = {
    {kNoType, 0, "Unknown Type", 0, ""},
    {kBooleanType, 1, "Boolean", 1, ""},
    {kSInt8Type, 2, "Int8", 1, "INS"},
    {kUInt8Type, 3, "UInt8", 1, "IN"},
    {kSInt16Type, 4, "Int16", 2, "INS"},
    {kUInt16Type, 5, "UInt16", 2, "IN"},
    {kSInt32Type, 6, "Int32", 4, "INS"},
    {kUInt32Type, 7, "UInt32", 4, "IN"},
    {kSInt64Type, 8, "Int64", 8, "INS"},
    {kUInt64Type, 9, "UInt64", 8, "IN"},
    {kSingleType, 10, "Single", 4, "FNS"},
    {kDoubleType, 11, "Double", 8, "FNS"},
    {kCurrencyType, 12, "Currency", 8, "NS"},
    {kNumeric16Type, 13, "Unknown Type", 16, "NS"},
    {kStringType, 14, "String", 4, "R"},
    {kColorType, 15, "Color", 4, ""},
    {kVariantType, 16, "Variant", 4, "R"},
    {kObjectType, 17, "Object", 4, "R"},
    {kStructureType, 18, "Unknown Type", 0, ""},
    {kNamedType, 19, "", 4, ""},
    {kReferenceType, 20, nullptr, 4, ""},
    {kArrayType, 21, nullptr, 4, "R"},
    {kNilType, 22, "Nil", 4, ""},
    {kClassType, 23, "Class", 4, ""},
    {kPtrType, 24, "Ptr", 4, ""},
    {kExternalCStringType, 25, "CString", 4, "X"},
    {kExternalPStringType, 26, "PString", 4, "X"},
    {kWindowPtrType, 27, "WindowPtr", 4, ""},
    {kExternalOSTypeType, 28, "OSType", 4, "X"},
    {kExternalWStringType, 29, "WString", 4, "XR"},
    {kExternalCFStringRefType, 30, "CFStringRef", 4, "XR"},
};

// An empty class string contains no letter, so such a row expects false from all six predicates.
bool Has(char const* classes, char c) { return std::string(classes).find(c) != std::string::npos; }

// Copies by length rather than up to a zero byte, so the whole text takes part in the comparison.
std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

TEST(IRDataTypeTable, EveryMainTypeHasItsNumberClassesSizeAndText) {
  // The loop tests only the rows it finds; this count catches a row that was dropped.
  ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), 31u);
  for (MainTypeRow const& row : kRows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(static_cast<int>(row.type), row.number);
    IRDataType t(row.type);
    EXPECT_EQ(t.IsInteger(), Has(row.classes, 'I'));
    EXPECT_EQ(t.IsFloat(), Has(row.classes, 'F'));
    EXPECT_EQ(t.IsNumeric(), Has(row.classes, 'N'));
    EXPECT_EQ(t.Signed(), Has(row.classes, 'S'));
    EXPECT_EQ(t.RefCounted(), Has(row.classes, 'R'));
    EXPECT_EQ(t.IsExternalString(), Has(row.classes, 'X'));
    // Sizes of 0 are left out because StorageSize asserts for no type and for a structure without
    // a symbol, as a later test shows.
    if (row.size != 0) {
      EXPECT_EQ(t.StorageSize(), row.size);
    }
    if (row.text && row.type != kNamedType) {
      EXPECT_EQ(Text(t.ToString()), row.text);
    }
  }
}

// An offset moves up to the next multiple of the type's size, but never by more than a multiple of
// 8: Int16 at 5 goes to 6, and the 16-byte Numeric16 at 17 goes to 24, not 32. An offset already
// aligned, 0 included, stays.
TEST(IRDataTypeTable, AlignmentRoundsUpToTheSizeCappedAtEight) {
  struct {
    SimpleDataType type;
    unsigned int offset, expected;
  } cases[] = {
      {kSInt64Type, 5, 8},    {kNumeric16Type, 5, 8}, {kSInt16Type, 5, 6},
      {kBooleanType, 5, 5},   {kSInt32Type, 0, 0},    {kSInt32Type, 1, 4},
      {kSInt32Type, 8, 8},    {kDoubleType, 9, 16},   {kStringType, 6, 8},
      {kNumeric16Type, 17, 24},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(IRDataType(c.type).StorageAlign(c.offset), c.expected);
  }
}

TEST(IRDataTypeTable, StructureSizeComesFromItsSymbol) {
  StructureSymbol s("Point");
  s.mLinkName = "Point";
  s.SetStorageSize(12);
  IRDataType t(kStructureType, &s);
  EXPECT_EQ(t.StorageSize(), 12u);
  EXPECT_EQ(t.StorageAlign(3), 8u);  // capped at 8

  StructureSymbol empty("Empty");
  // With no size set there is nothing to round to, and the offset comes back unchanged.
  EXPECT_EQ(IRDataType(kStructureType, &empty).StorageAlign(7), 7u);
}

TEST(IRDataTypeTable, SizeOfNoTypeOrAnUndeclaredStructureAsserts) {
  AssertCapture capture;
  EXPECT_THROW(IRDataType().StorageSize(), AssertionFired);
  EXPECT_THROW(IRDataType(kStructureType).StorageSize(), AssertionFired);
  // 31 is one past the last main type in the table, so it stands for a value outside the enum.
  EXPECT_THROW(IRDataType(static_cast<SimpleDataType>(31)).StorageSize(), AssertionFired);
}

// Several names may share a type: Byte and UInt8 are one, as are Short and Int16, or Integer and
// Int32.
TEST(IRDataTypeLookup, EveryTypeNameMapsToItsMainTypeIgnoringCase) {
  struct {
    char const* name;
    SimpleDataType type;
  } names[] = {
      {"Byte", kUInt8Type},         {"Short", kSInt16Type},
      {"Integer", kSInt32Type},     {"Int8", kSInt8Type},
      {"UInt8", kUInt8Type},        {"Int16", kSInt16Type},
      {"UInt16", kUInt16Type},      {"Int32", kSInt32Type},
      {"UInt32", kUInt32Type},      {"Int64", kSInt64Type},
      {"UInt64", kUInt64Type},      {"Boolean", kBooleanType},
      {"Single", kSingleType},      {"Double", kDoubleType},
      {"Currency", kCurrencyType},  {"String", kStringType},
      {"Object", kObjectType},      {"Class", kClassType},
      {"Color", kColorType},        {"Ptr", kPtrType},
      {"Variant", kVariantType},    {"CString", kExternalCStringType},
      {"PString", kExternalPStringType}, {"WString", kExternalWStringType},
      {"CFStringRef", kExternalCFStringRefType}, {"WindowPtr", kWindowPtrType},
      {"OSType", kExternalOSTypeType}, {"integer", kSInt32Type},
      {"INTEGER", kSInt32Type},     {"byte", kUInt8Type},
      {"wINDOWpTR", kWindowPtrType}, {"cfstringref", kExternalCFStringRefType},
  };
  for (auto const& n : names) {
    SCOPED_TRACE(n.name);
    IRDataType t = IRDataType::Lookup(string(n.name));
    EXPECT_EQ(t.GetMainType(), n.type);
    // A built-in type is complete by itself and carries no declaring symbol.
    EXPECT_EQ(t.Declaration(), nullptr);
  }
}

TEST(IRDataTypeLookup, UnknownNamesAndNilBecomeNamedTypes) {
  // The near misses, one letter short or one too long, show that the whole name must match.
  // Numeric16 and Structure have main types, but no name that Lookup accepts; Nil has a text too,
  // yet is not found by it.
  for (char const* name : {"Nil", "Foo", "Numeric16", "Structure", "Int", "Intege", "Integers",
                           "Integer_", "UInt", "Ptr2", "\xc3\x8fnteger"}) {
    SCOPED_TRACE(name);
    IRDataType t = IRDataType::Lookup(string(name));
    EXPECT_EQ(t.GetMainType(), kNamedType);
    EXPECT_FALSE(t.IsResolved());
    // An unresolved type keeps the name as written, so it can still be looked up or shown later.
    EXPECT_EQ(Text(t.ToString()), name);
  }
}

TEST(IRDataTypeDerived, ArraysAndReferencesKeepTheirShape) {
  IRDataType a = IRDataType(kSInt32Type).AsArray(2);
  // The text has one comma fewer than there are dimensions: 1 gives (), 2 gives (,) and 3 gives
  // (,,).
  EXPECT_EQ(Text(a.ToString()), "Int32(,)");
  EXPECT_TRUE(a.IsArray());
  EXPECT_EQ(a.GetDimensions(), 2u);
  EXPECT_EQ(a.GetElementType(), kSInt32Type);
  IRDataType r = a.AsReference();
  // A reference adds nothing to the text and answers array questions for the type it refers to.
  EXPECT_EQ(Text(r.ToString()), "Int32(,)");
  EXPECT_TRUE(r.IsArray());
  EXPECT_EQ(r.GetDimensions(), 2u);

  EXPECT_EQ(Text(IRDataType(kStringType).AsArray(1).ToString()), "String()");
  EXPECT_EQ(Text(IRDataType(kSInt32Type).AsArray(3).ToString()), "Int32(,,)");
  EXPECT_EQ(Text(IRDataType(kDoubleType).AsReference().ToString()), "Double");

  IRDataType dr = IRDataType(kDoubleType).AsArray(2).AsReference();
  // The layers are stored from the outside in: reference, then array, then the plain type. Each
  // AsElement takes one layer off, so two of them lead back to Double.
  EXPECT_EQ(dr.mMainType, kReferenceType);
  EXPECT_EQ(dr.mElementType, kArrayType);
  EXPECT_EQ(dr.mSubType, kDoubleType);
  EXPECT_EQ(dr.mDimensions, 2);
  EXPECT_EQ(dr.AsElement(), IRDataType(kDoubleType).AsArray(2));
  EXPECT_EQ(dr.AsElement().AsElement(), IRDataType(kDoubleType));

  IRDataType plainRef = IRDataType(kBooleanType).AsReference();
  EXPECT_FALSE(plainRef.IsArray());
  EXPECT_EQ(plainRef.GetDimensions(), 0u);
  EXPECT_EQ(plainRef.GetElementType(), kBooleanType);
}

TEST(IRDataTypeDerived, NameAndDeclarationTravelThroughDerivations) {
  IRDataType named = IRDataType(string("Widget")).AsArray(1).AsReference();
  EXPECT_EQ(Text(named.ToString()), "Widget()");
  // The name has to survive both steps, or an unresolved element type could no longer be told
  // apart from another.
  EXPECT_EQ(Text(named.AsElement().AsElement().mTypeName), "Widget");

  ClassSymbol c("Widget");
  c.mLinkName = "Gui.Widget";
  IRDataType obj(kObjectType, &c);
  IRDataType arr = obj.AsArray(2);
  // The declaration is kept by address, so the symbol must outlive the types made from it.
  EXPECT_EQ(arr.Declaration(), &c);
  EXPECT_EQ(Text(arr.ToString()), "Gui.Widget(,)");
  EXPECT_EQ(arr.AsElement(), obj);
}

// Only one nesting is allowed, a reference to an array of a plain type. Arrays of arrays or of
// references, references to references and arrays without dimensions all assert, as does asking a
// plain type for its element.
TEST(IRDataTypeDerived, MisuseAsserts) {
  AssertCapture capture;
  IRDataType i32(kSInt32Type);
  EXPECT_THROW(i32.AsArray(0), AssertionFired);
  EXPECT_THROW(i32.AsArray(1).AsArray(1), AssertionFired);
  EXPECT_THROW(i32.AsReference().AsArray(1), AssertionFired);
  EXPECT_THROW(i32.AsReference().AsReference(), AssertionFired);
  EXPECT_THROW(i32.AsElement(), AssertionFired);
}

TEST(IRDataTypeDeclared, TextIsTheLinkNameOfTheDeclaringSymbol) {
  ClassSymbol c("Foo");
  c.mLinkName = "Outer.Foo";
  EXPECT_EQ(Text(IRDataType(kObjectType, &c).ToString()), "Outer.Foo");
  EXPECT_EQ(Text(IRDataType(kStructureType).ToString()), "Unknown Type");
  EnumSymbol e("Color");
  e.mLinkName = "Palette";
  // The declaring symbol wins over the main type: this Int32 prints as neither Int32 nor the
  // symbol's own name, Color, but as its link name.
  EXPECT_EQ(Text(IRDataType(kSInt32Type, &e).ToString()), "Palette");

  AssertCapture capture;
  ClassSymbol unlinked("Bar");
  // A declared type whose symbol has no link name yet cannot be printed.
  EXPECT_THROW(IRDataType(kObjectType, &unlinked).ToString(), AssertionFired);
}

// An object type takes a class or a delegate, a structure type takes a structure, and an integer
// type can take an enum but not a class.
TEST(IRDataTypeDeclared, TheSymbolMustFitTheMainType) {
  ClassSymbol c("C");
  StructureSymbol s("S");
  EnumSymbol e("E");
  DelegateSymbol d("D");
  EXPECT_NO_THROW(IRDataType(kObjectType, &d));
  EXPECT_TRUE(IRDataType(kObjectType, &d).IsDelegate());
  EXPECT_FALSE(IRDataType(kObjectType, &c).IsDelegate());

  AssertCapture capture;
  EXPECT_THROW(IRDataType(kObjectType, &s), AssertionFired);
  EXPECT_THROW(IRDataType(kStructureType, &c), AssertionFired);
  EXPECT_THROW(IRDataType(kSInt32Type, &c), AssertionFired);
  // An explicit null symbol is refused, although the form with the main type alone is accepted, as
  // the equality test below uses it.
  EXPECT_THROW(IRDataType(kObjectType, nullptr), AssertionFired);
}

TEST(IRDataTypeEquality, ComparesByShapeNameAndDeclaration) {
  ClassSymbol a("A"), b("B");
  // Unresolved names compare without regard to case, as type look-up does.
  EXPECT_EQ(IRDataType(string("widget")), IRDataType(string("WIDGET")));
  EXPECT_NE(IRDataType(string("widget")), IRDataType(string("gadget")));
  EXPECT_NE(IRDataType(kObjectType, &a), IRDataType(kObjectType, &b));
  EXPECT_EQ(IRDataType(kObjectType, &a), IRDataType(kObjectType, &a));
  // An object type without a declaration is a type of its own and does not match every class.
  EXPECT_NE(IRDataType(kObjectType, &a), IRDataType(kObjectType));
  EXPECT_NE(IRDataType(kSInt32Type).AsArray(1), IRDataType(kSInt32Type).AsArray(2));
  EXPECT_NE(IRDataType(kSInt32Type).AsArray(1), IRDataType(kUInt32Type).AsArray(1));
  // Both sides are built separately, so equality rests on their contents.
  EXPECT_EQ(IRDataType(kSInt32Type).AsArray(1).AsReference(),
            IRDataType(kSInt32Type).AsArray(1).AsReference());
  EXPECT_NE(IRDataType(kSInt32Type).AsReference(), IRDataType(kSInt16Type).AsReference());
  EXPECT_NE(IRDataType(kSInt32Type), IRDataType(kUInt32Type));
}

TEST(IRValueMakers, StartZeroedAndWidenByType) {
  IRValue v;
  EXPECT_EQ(v.uSInt64, 0);
  EXPECT_EQ(v.uString.Length(), 0);
  IRValue m = IRValue::SInt32(-1);
  EXPECT_EQ(m.uSInt32, -1);
  EXPECT_EQ(m.AsSInt64(IRDataType(kSInt32Type)), -1);
  // The same 32 bits are widened by the type passed in: all ones stay -1 as Int32 but become
  // 4294967295 as UInt32.
  EXPECT_EQ(m.AsSInt64(IRDataType(kUInt32Type)), 4294967295LL);
  EXPECT_EQ(IRValue::SInt64(1LL << 40).AsSInt64(IRDataType(kSInt64Type)), 1LL << 40);
  EXPECT_EQ(IRValue::Real64(2.5).uFloat64, 2.5);
  EXPECT_EQ(IRValue::Real32(1.5f).uFloat32, 1.5f);
  EXPECT_EQ(Text(IRValue::String(string("hi")).uString), "hi");

  // The number has bits above the low 32, so a reset that cleared only half of it would show. The
  // string is filled as well, since Initialize must empty both.
  IRValue copy = IRValue::SInt64(0x123456789LL);
  copy.uString = "x";
  copy.Initialize();
  EXPECT_EQ(copy.uSInt64, 0);
  EXPECT_EQ(copy.uString.Length(), 0);
  EXPECT_EQ(kIRZeroValue.uSInt64, 0);
}

}  // namespace
