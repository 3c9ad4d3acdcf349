// Host declaration strings: the built-in function declarations and the
// members of a context object, each turned into one symbol.
#include "Compiler/Miner/DeclarationParserTestSupport.h"

namespace {

// Turns one declaration string at a time into a symbol through ExtractMethodDeclaration or
// ExtractPropertyDeclaration and checks what comes back. The built-in signatures are printed again
// with MakePrototype and compared as text, while the other tests read scope, sharing, types and
// parameters straight from the symbol. The method call also takes an owning class, or null, and a
// class owner changes the parameter count and makes a method that is not Shared an instance
// method. A null result means the string was not a declaration of the wanted kind; otherwise the
// test takes ownership with a unique_ptr.
struct HostCase {
  char const* declaration;
  // Expected text uses the printer's spelling, not the input's: Integer comes back as Int32, a
  // ParamArray name gains parentheses, and an empty default is written out, so "delimiter As
  // String=" becomes "delimiter As String = """.
  char const* expected;  // the method's declaration text at unit level
};

class BuiltInDeclarationTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(BuiltInDeclarationTest, ReadsTheWholeSignature) {
  // Created before the parse so that it is still in place while MakePrototype runs; an assertion
  // in either step then fails the test.
  AssertCapture capture;
  UnitSymbolTable container(string(""));
  std::unique_ptr<MethodSymbol> method(
      ExtractMethodDeclaration(string(GetParam().declaration), nullptr));
  ASSERT_TRUE(method);
  // The rows name no scope and pass no owner, so these two checks pin the defaults: public, and
  // not an instance method.
  EXPECT_EQ(MemberSymbol::kPublic, method->GetScope());
  EXPECT_FALSE(method->IsInstanceMethod());
  EXPECT_EQ(GetParam().expected, std::string(method->MakePrototype(&container).CString()));
}

// One row per shape of the built-in table (name N given a real name), plus
// the three declarations that fit no shape.
HostCase const kBuiltIns[] = {
    {"Function Abs(val As Double) As Double",
     "Function Abs(val As Double) As Double\nEnd Function\n"},
    {"Function Pow(val1 As Double, val2 As Double) As Double",
     "Function Pow(val1 As Double, val2 As Double) As Double\nEnd Function\n"},
    {"Function Max(val1 As Double, val2 As Double, ParamArray others as Double) As Double",
     "Function Max(val1 As Double, val2 As Double, ParamArray others() As Double) As Double\n"
     "End Function\n"},
    {"Function Ticks() As Integer", "Function Ticks() As Int32\nEnd Function\n"},
    {"Function Chr(val As Integer) As String", "Function Chr(val As Int32) As String\nEnd Function\n"},
    {"Function BitwiseAnd(val1 As UInt64, val2 As UInt64) As UInt64",
     "Function BitwiseAnd(val1 As UInt64, val2 As UInt64) As UInt64\nEnd Function\n"},
    {"Function Format(val As Double, spec As String) As String",
     "Function Format(val As Double, spec As String) As String\nEnd Function\n"},
    {"Function RGB(r As Integer, g As Integer, b As Integer) As Color",
     "Function RGB(r As Int32, g As Int32, b As Int32) As Color\nEnd Function\n"},
    {"Function Len(Extends text As String) As Integer",
     "Function Len(Extends text As String) As Int32\nEnd Function\n"},
    {"Function Mid(Extends text As String, start As Integer, len As Integer) As String",
     "Function Mid(Extends text As String, start As Int32, len As Int32) As String\n"
     "End Function\n"},
    {"Function InStr(start As Integer=0, haystack As String, needle As String) As Integer",
     "Function InStr(start As Int32 = 0, haystack As String, needle As String) As Int32\n"
     "End Function\n"},
    {"Function Join(fields() As String, delimiter As String=) As String",
     "Function Join(fields() As String, delimiter As String = \"\") As String\nEnd Function\n"},
    {"Function Split(source As String, delimiter As String=) As String()",
     "Function Split(source As String, delimiter As String = \"\") As String()\nEnd Function\n"},
    {"Function Split(Extends source As String, delimiter As String=) As String()",
     "Function Split(Extends source As String, delimiter As String = \"\") As String()\n"
     "End Function\n"},
    {"Function InStr(Extends haystack As String, start As Integer=0, needle As String) As Integer",
     "Function InStr(Extends haystack As String, start As Int32 = 0, needle As String) As Int32\n"
     "End Function\n"},
    {"Function InStrB(Extends haystack As string, start As Integer=0, needle As String) As Integer",
     "Function InStrB(Extends haystack As String, start As Int32 = 0, needle As String) As Int32\n"
     "End Function\n"},
    {"Function Join(Extends fields() As string, delimiter As String=) As String",
     "Function Join(Extends fields() As String, delimiter As String = \"\") As String\n"
     "End Function\n"},
};

// Without a name generator the cases are numbered by their position in kBuiltIns, so a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(HostStrings, BuiltInDeclarationTest, ::testing::ValuesIn(kBuiltIns));

// Nothing stands between "=" and the closing parenthesis, so the parser has to take the empty
// default without swallowing that parenthesis, or the return type after it would be lost.
TEST(DeclarationParserHost, EmptyDefaultKeepsTheResultAndTheFollowingParameters) {
  std::unique_ptr<MethodSymbol> split(ExtractMethodDeclaration(
      string("Function Split(source As String, delimiter As String=) As String()"), nullptr));
  ASSERT_TRUE(split);
  ASSERT_EQ(2u, split->CountParameters());
  ParameterSymbol* delimiter = split->GetParameter(1);
  EXPECT_EQ(ParameterSymbol::kOptional, delimiter->GetMode());
  EXPECT_EQ(kStringType, delimiter->GetDefaultValue().type.GetMainType());
  EXPECT_EQ(0, delimiter->GetDefaultValue().value.uString.Length());
  // "As String()" is held in two parts: the main type is the array and String is its element type.
  EXPECT_EQ(kArrayType, split->GetReturnType().GetMainType());
  EXPECT_EQ(kStringType, split->GetReturnType().GetElementType());

  // Here a comma follows the empty default, so b must still be read as a second parameter.
  std::unique_ptr<MethodSymbol> mid(
      ExtractMethodDeclaration(string("Function F(a As String=, b As Integer) As Integer"), nullptr));
  ASSERT_EQ(2u, mid->CountParameters());
  EXPECT_EQ(string("b"), mid->GetParameter(1)->Name());
  EXPECT_EQ(kSInt32Type, mid->GetReturnType().GetMainType());
}

TEST(DeclarationParserHost, MethodScopeSharedAndOwner) {
  std::unique_ptr<MethodSymbol> f(ExtractMethodDeclaration(
      string("Private Shared Function F(x As Integer) As String"), nullptr));
  ASSERT_TRUE(f);
  EXPECT_EQ(MemberSymbol::kPrivate, f->GetScope());
  ASSERT_EQ(1u, f->CountParameters());
  EXPECT_EQ(string("x"), f->GetParameter(0)->Name());
  EXPECT_EQ(kStringType, f->GetReturnType().GetMainType());

  // Declared ahead of g and h, so it is destroyed after the methods that were given it as owner.
  ClassSymbol owner(string("Ctx"));
  std::unique_ptr<MethodSymbol> g(
      ExtractMethodDeclaration(string("Protected Sub G(n As Integer)"), &owner));
  EXPECT_EQ(MemberSymbol::kProtected, g->GetScope());
  // Only n is written, but a class owner adds an implicit parameter to an instance method: 1 + 1 =
  // 2. With a null owner, F above counts just x.
  ASSERT_EQ(2u, g->CountParameters());
  EXPECT_TRUE(g->IsInstanceMethod());
  // Shared wins over the class owner, and a Sub with no parameter list can still carry an Alias.
  std::unique_ptr<MethodSymbol> h(
      ExtractMethodDeclaration(string("Shared Sub H Alias \"hh\""), &owner));
  EXPECT_FALSE(h->IsInstanceMethod());
  EXPECT_EQ(string("hh"), h->mAliasName);

  // An event, a missing Sub or Function, empty text, a lone scope word and a variable give null. A
  // bad name alone does not: "Sub 5()" still yields a method, with an empty name.
  for (char const* notMethod : {"Event E()", "F(x As Integer)", "", "Private", "Dim x As Integer"})
    EXPECT_EQ(nullptr, ExtractMethodDeclaration(string(notMethod), nullptr)) << notMethod;
}

TEST(DeclarationParserHost, Properties) {
  std::unique_ptr<PropertySymbol> count(ExtractPropertyDeclaration(string("Dim Count As Integer")));
  ASSERT_TRUE(count);
  EXPECT_EQ(string("Count"), count->Name());
  EXPECT_EQ(MemberSymbol::kPublic, count->GetScope());
  EXPECT_FALSE(count->mShared);
  EXPECT_EQ(kSInt32Type, count->GetType().GetMainType());

  std::unique_ptr<PropertySymbol> shared(
      ExtractPropertyDeclaration(string("Private Shared Dim Items(,) As String")));
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->mShared);
  EXPECT_EQ(MemberSymbol::kPrivate, shared->GetScope());
  // One comma in "Items(,)" separates two dimensions.
  EXPECT_EQ(2u, shared->GetType().GetDimensions());

  // Dim and the type may both be left out; the type is then null rather than some default.
  std::unique_ptr<PropertySymbol> untyped(ExtractPropertyDeclaration(string("Name")));
  ASSERT_TRUE(untyped);
  EXPECT_TRUE(untyped->GetType().Null());

  // None of these has an identifier where the name belongs: a keyword, nothing at all, or the
  // number 5 stands there.
  for (char const* notProperty : {"As Integer", "Sub F()", "", "Shared 5 As Integer"})
    EXPECT_EQ(nullptr, ExtractPropertyDeclaration(string(notProperty))) << notProperty;
}

}  // namespace
