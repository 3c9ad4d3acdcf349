// Link names: the type-code table, method name composition with designator
// marks and roles, the description helpers, and names of any length.
#include <gtest/gtest.h>

#include <string>

#include "support/AssertCapture.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/TextEncodingUtil.h"

namespace {

// The length is passed on, so the comparison covers the whole string even if it contains a zero
// byte.
std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

TEST(TypeCode, EveryMainTypeAndNestedShape) {
  ClassSymbol c(string("C"));
  c.mLinkName = "M.C";
  StructureSymbol s(string("S"));
  // No resolver runs here, so link names are set by hand. This one differs from the declared name
  // S to show that type codes use the link name.
  s.mLinkName = "Pt";
  EnumSymbol e(string("E"));
  e.mLinkName = "E";
  // A code is built from the outside in: & for a reference, A and the dimension count for an
  // array, then the base type and, for an enum, its name in angle brackets. Types without a code
  // of their own become ?<name>, and two of them share ?<Unknown Type>, so such codes are not
  // unique.
  struct Row {
    IRDataType type;
    char const* code;
  } rows[] = {
      {IRDataType(kBooleanType), "b"},
      {IRDataType(kSInt8Type), "i1"},
      {IRDataType(kUInt8Type), "u1"},
      {IRDataType(kSInt16Type), "i2"},
      {IRDataType(kUInt16Type), "u2"},
      {IRDataType(kSInt32Type), "i4"},
      {IRDataType(kUInt32Type), "u4"},
      {IRDataType(kSInt64Type), "i8"},
      {IRDataType(kUInt64Type), "u8"},
      {IRDataType(kSingleType), "f4"},
      {IRDataType(kDoubleType), "f8"},
      {IRDataType(kCurrencyType), "e"},
      {IRDataType(kStringType), "s"},
      {IRDataType(kColorType), "c"},
      {IRDataType(kVariantType), "v"},
      {IRDataType(kObjectType), "o<Object>"},
      {IRDataType(kObjectType, &c), "o<M.C>"},
      {IRDataType(kStructureType, &s), "t<Pt>"},
      {IRDataType(kClassType), "x"},
      {IRDataType(kPtrType), "p"},
      {IRDataType(kNoType), "?<Unknown Type>"},
      {IRDataType(kNilType), "?<Nil>"},
      {IRDataType(kExternalCStringType), "?<CString>"},
      {IRDataType(kNumeric16Type), "?<Unknown Type>"},
      {IRDataType(string("Later")), "?<Later>"},
      {IRDataType(kSInt32Type, &e), "i4<E>"},
      {IRDataType(kSInt32Type).AsArray(2).AsReference(), "&A2i4"},
      {IRDataType(kSInt32Type, &e).AsArray(1), "A1i4<E>"},
      {IRDataType(kObjectType, &c).AsReference(), "&o<M.C>"},
      {IRDataType(kObjectType, &c).AsArray(1), "A1o<M.C>"},
  };
  for (auto const& r : rows) EXPECT_EQ(Text(TypeCode(r.type)), r.code) << r.code;
  // A plain integer gives an empty token, so only enum types add anything after the number code.
  EXPECT_EQ(Text(EnumTypeToken(IRDataType(kSInt32Type, &e))), "<E>");
  EXPECT_EQ(Text(EnumTypeToken(IRDataType(kSInt32Type))), "");
  EXPECT_EQ(Text(TypeNameToken(string("N"))), "<N>");
}

ParameterSymbol* Param(IRDataType const& type, ParameterSymbol::Role role = ParameterSymbol::kPlain) {
  ParameterSymbol* p = new ParameterSymbol(string("p"));
  p->SetType(type);
  p->mRole = role;
  return p;
}

TEST(MangledMethodName, Grammar) {
  using P = ParameterSymbol;
  ClassSymbol cls(string("C"));
  cls.mLinkName = "M.C";

  // With neither a return type nor parameters the percent marks are left out altogether, and an
  // empty scope adds no dot.
  MethodSymbol plain(string("Go"));
  EXPECT_EQ(Text(MangledMethodName(&plain, string("M"))), "M.Go");
  EXPECT_EQ(Text(MangledMethodName(&plain, string())), "Go");

  // Once there are parameters both marks appear. Nothing stands between them because there is no
  // return type.
  MethodSymbol sub(string("name"));
  sub.AddParameter(Param(IRDataType(kSInt32Type)));
  sub.AddParameter(Param(IRDataType(kStringType)));
  EXPECT_EQ(Text(MangledMethodName(&sub, string())), "name%%i4s");

  // A return type alone also brings both marks, the second one closing the name.
  MethodSymbol count(string("Count"));
  count.SetReturnType(IRDataType(kSInt32Type));
  EXPECT_EQ(Text(MangledMethodName(&count, string())), "Count%i4%");

  MethodSymbol area(string("Area"));
  area.SetReturnType(IRDataType(kDoubleType));
  // The implicit self is coded like any first parameter, but its role puts no designator in front
  // of the method name.
  area.AddParameter(Param(IRDataType(kObjectType, &cls), P::kImplicitSelf));
  string name = MangledMethodName(&area, string("M.C"));
  EXPECT_EQ(Text(name), "M.C.Area%f8%o<M.C>");
  EXPECT_EQ(name.Encoding(), kEncodingUTF8);

  // Designators go between the scope's dot and the name, with = before * although the ParamArray
  // parameter was added first. The parameter codes themselves do not show the role.
  MethodSymbol setter(string("Item"));
  setter.AddParameter(Param(IRDataType(kSInt32Type), P::kParamArray));
  setter.AddParameter(Param(IRDataType(kStringType), P::kAssigns));
  EXPECT_EQ(Text(MangledMethodName(&setter, string("M"))), "M.=*Item%%i4s");

  MethodSymbol ext(string("Twice"));
  ext.AddParameter(Param(IRDataType(kSInt32Type), P::kExtends));
  EXPECT_EQ(Text(MangledMethodName(&ext, string())), "$Twice%%i4");

  // A declared method with a link ID uses that ID as it stands, with no scope and no type codes,
  // since an external symbol has to match exactly.
  MethodSymbol declared(string("getpid"));
  declared.SetSourceLibrary(string("libc"));
  declared.SetLinkID(string("getpid"));
  declared.SetReturnType(IRDataType(kSInt32Type));
  EXPECT_EQ(Text(MangledMethodName(&declared, string("M"))), "getpid");

  // An alias replaces the whole name too, even though the method has a parameter and a scope.
  MethodSymbol aliased(string("Beep"));
  aliased.mAliasName = "SysBeep";
  aliased.AddParameter(Param(IRDataType(kSInt32Type)));
  EXPECT_EQ(Text(MangledMethodName(&aliased, string("M"))), "SysBeep");

  // A script method may share a name with a run-time entry; it keeps its name.
  MethodSymbol runtime(string("RuntimeCheckStack"));
  EXPECT_EQ(Text(MangledMethodName(&runtime, string())), "RuntimeCheckStack");

  // The capture has to exist before the call, because the failed assertion is expected as an
  // exception.
  AssertCapture capture;
  EXPECT_THROW(MangledMethodName(nullptr, string()), AssertionFired);
}

TEST(MangledMethodName, NoLengthLimit) {
  // The result is 3000 + 1 + 2500 + 2 + 1200 = 6703 bytes, with scope, method name and parameter
  // list each long on its own.
  std::string scope(3000, 'S'), method(2500, 'm');
  MethodSymbol m(string(method.c_str()));
  for (int i = 0; i < 600; ++i) m.AddParameter(Param(IRDataType(kSInt64Type)));
  std::string expected = scope + "." + method + "%%";
  for (int i = 0; i < 600; ++i) expected += "i8";
  EXPECT_EQ(Text(MangledMethodName(&m, string(scope.c_str()))), expected);
}

// Plain-typed names are written in a fixed buffer; at its size and past it,
// and with a type that needs a token midway, the name is the same.
TEST(MangledMethodName, PlainTypesAtTheBufferSizeAndPastIt) {
  EnumSymbol e(string("E"));
  e.mLinkName = "E";
  // The 14 bytes are "M." (2), "%f8%" (4) and four times "i2" (8). The totals are therefore 254,
  // 255, 256, 257, 270 and 314.
  for (size_t length : {240u, 241u, 242u, 243u, 256u, 300u}) {  // 14 more bytes each
    std::string method(length, 'q');
    MethodSymbol m(string(method.c_str()));
    m.SetReturnType(IRDataType(kDoubleType));
    for (int i = 0; i < 4; ++i) m.AddParameter(Param(IRDataType(kSInt16Type)));
    std::string expected = "M." + method + "%f8%i2i2i2i2";
    string name = MangledMethodName(&m, string("M"));
    EXPECT_EQ(Text(name), expected) << length;
    // The encoding must be the same on both sides of the buffer limit, or equal names could differ
    // in encoding by length alone.
    EXPECT_EQ(name.Encoding(), kEncodingUTF8) << length;
  }
  // The enum parameter stands between two plain ones, so what was written before it must be kept
  // and the u1 after it must still follow.
  MethodSymbol mixed(string("Pick"));
  mixed.AddParameter(Param(IRDataType(kSInt32Type)));
  mixed.AddParameter(Param(IRDataType(kSInt32Type, &e)));
  mixed.AddParameter(Param(IRDataType(kUInt8Type)));
  EXPECT_EQ(Text(MangledMethodName(&mixed, string())), "Pick%%i4i4<E>u1");
}

TEST(LinkNameHelpers, QualifyDescribeAndDesignate) {
  // An empty scope drops the dot, but an empty name keeps it, which gives a prefix ready for a
  // name to be appended.
  EXPECT_EQ(Text(QualifyName(string(), string("x"))), "x");
  EXPECT_EQ(Text(QualifyName(string("A.B"), string())), "A.B.");
  EXPECT_EQ(Text(QualifyName(string("A"), string("x"))), "A.x");

  EXPECT_EQ(Text(AddReturnTypeDescriptionToName(string("Width"), IRDataType(kSInt32Type))),
            "Width%i4%");
  EXPECT_EQ(Text(AddReturnTypeDescriptionToName(string(), IRDataType())), "%%");
  // Parameters first, return code inserted between the marks afterwards.
  string sig = AddParameterDescriptionToName(string(), IRDataType(kSInt32Type));
  EXPECT_EQ(Text(sig), "%%i4");
  // The marks are already there from the first parameter, so this call appends only the type code.
  sig = AddParameterDescriptionToName(sig, IRDataType(kStringType));
  EXPECT_EQ(Text(AddReturnTypeDescriptionToName(sig, IRDataType(kDoubleType))), "%f8%i4s");
  // The same insertion works behind a name: P%%i4 becomes P%f8%i4.
  string p = AddParameterDescriptionToName(string("P"), IRDataType(kSInt32Type));
  EXPECT_EQ(Text(AddReturnTypeDescriptionToName(p, IRDataType(kDoubleType))), "P%f8%i4");

  EXPECT_EQ(Text(AddInterfaceToClassName(string("C"), string("I"))), "C:I");
  EXPECT_EQ(Text(MakeOldDestructorBaseName(string("C"))), "~C");
  // The lookup function has a fixed signature: it returns the class type code x and takes no
  // parameters.
  EXPECT_EQ(Text(ClassLookupFunctionLinkName(string("M.C"))), "M.C.__Lookup%x%");
  // In a qualified name the designator goes after the last dot, and in a name without dots at the
  // very front.
  EXPECT_EQ(Text(AddAssignsDesignatorToName(string("M.C.Item"))), "M.C.=Item");
  EXPECT_EQ(Text(AddExtendsDesignatorToName(string("Item"))), "$Item");
  EXPECT_EQ(Text(AddParamArrayDesignatorToName(string("A.Item"))), "A.*Item");
}

}  // namespace
