// Source units through the pre-pass, printed back as declaration text.
#include "Compiler/Miner/DeclarationParserTestSupport.h"

namespace {

// Runs short source texts through the pre-pass and compares the declaration text it prints back
// with an exact expected string. Each row of kUnitCases becomes one test: ValuesIn hands the row
// to UnitTextTest, whose body gets the text from UnitText and then looks at the recorded errors.
// The tests share no state, as each has its own delegate and unit. Some sources are incomplete or
// malformed; their expected text shows which declarations survive, and the row passes only if no
// error was reported either.
struct UnitCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  char const* name;
  char const* source;
  // The whole printed text, line breaks included. When the pre-pass yields no unit the actual text
  // is "<null>", so an empty string here still demands a unit.
  char const* expected;
};

class UnitTextTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitTextTest, PrintsExpectedDeclarations) {
  // Declared outside the call so that its error list can still be read after UnitText has dropped
  // the unit.
  RecordingDelegate delegate;
  // The std::string on the right makes this a comparison of contents and not of pointers.
  EXPECT_EQ(GetParam().expected, UnitText(GetParam().source, &delegate));
  // Matching text is not enough: Dim (3) As Integer in DimForms loses its declaration, and the row
  // still requires that nothing was reported.
  EXPECT_TRUE(delegate.errors.empty());
}

// Adjacent literals join into one string, so a single comma separates source from expected;
// without it the two merge and expected is left null. The text is grouped by kind and not in
// source order: in TopLevelMembers the Dims print ahead of the constants. Values the pre-pass
// can't work out print as a fallback: in EnumForms Y = -3 makes Z = -2, but W = kOther becomes 0.
// In ParameterDefaults g = kMax turns into an Optional without a value, while h, already Optional,
// gets 0.
UnitCase const kUnitCases[] = {
    {"Empty", "", ""},
    {"CommentsOnly", "' nothing here\n\n  // nor here\n", ""},
    {"TopLevelMembers",
     "Const K = 3\nConst S = \"hi\"\nConst N = -2.5\nConst B = Not True\nConst X = y + 1\n"
     "Dim a, b(3, 4) As Integer\n"
     "Sub F(x As Integer, Optional y As String)\n  Dim z As Integer\nEnd Sub\n"
     "Function G(ByRef a() As Integer, ParamArray v As Double) As String()\nEnd Function\n",
     "Dim a As Int32\nDim b(,) As Int32\n"
     "Const K = 3\nConst S = \"hi\"\nConst N = -2.5\nConst B = False\nConst X = \n"
     "Sub F(x As Int32, y As String = \"\")\nEnd Sub\n"
     "Function G(ByRef a() As Int32, ParamArray v() As Double) As String()\nEnd Function\n"},
    {"ClassMembers",
     "Class C\n  Inherits B\n  Implements I\n  Public Sub M()\n  End Sub\n"
     "  Private Sub P()\n  End Sub\n  Shared Function H() As Integer\n  End Function\n"
     "  Protected Function J() As Integer\n  End Function\n"
     "  Event E(x As Integer)\n  x As Integer\n  Shared n As Double\n"
     "  Property Q As Double\n    Get\n      Return 1\n    End Get\n    Set\n    End Set\n"
     "  End Property\nEnd Class\n",
     "Class C\nInherits B\nImplements I\nPublic Dim x As Int32\nPublic Shared Dim n As Double\n"
     "Public Property Q As Double\nGet\nEnd Get\nSet\nEnd Set\nEnd Property\n"
     "Event E(x As Int32)\nPublic Sub M()\nEnd Sub\nPrivate Sub P()\nEnd Sub\n"
     "Public Shared Function H() As Int32\nEnd Function\n"
     "Protected Function J() As Int32\nEnd Function\n"
     "Private Function Q.Get(__Selector As Int32) As Double\nEnd Function\n"
     "Private Sub Q.Set(__Selector As Int32, value As Double)\nEnd Sub\nEnd Class\n"},
    {"ModuleMembers",
     "Module M\n  Private Const K = 3\n  Const L = 4\n  Sub S()\n  End Sub\n"
     "  Declare Function getpid Lib \"libc\" () As Integer\n"
     "  Soft Declare Sub Beep Lib \"snd\" Alias \"beep2\" (n As Integer)\n"
     "  Structure S\n    a(9) As Integer\n    s As String * 32\n    p As Point\n  End Structure\n"
     "  Enum Shade\n    Red\n    Green = 5\n    Blue\n  End Enum\n"
     "  Delegate Function DF(x As Integer) As String\n"
     "  Interface I\n    Sub A()\n    Public Sub Dropped()\n  End Interface\n"
     "  Class C\n  End Class\n  Module Inner\n    Dim v As Color\n  End Module\n"
     "  Property P As Double\n    Get\n    End Get\n  End Property\nEnd Module\n",
     "Module M\nGlobal Property P As Double\nGet\nEnd Get\nEnd Property\n"
     "Global Const L = 4\nGlobal Sub S()\nEnd Sub\n"
     "Global Declare Function getpid Lib \"libc\" () As Int32\n"
     "Global Declare Sub Beep Lib \"snd\" Alias \"beep2\" (n As Int32)\n"
     "Global Structure S\na(9) As Int32\ns As String * 32\np As Point\nEnd Structure\n"
     "Global Enum Shade As Int32\nRed = 0\nGreen = 5\nBlue = 6\nEnd Enum\n"
     "Global Delegate Function DF (x As Int32) As String\n"
     "Global Interface I\nSub A()\nEnd Interface\nGlobal Class C\nEnd Class\n"
     "Global Module Inner\nGlobal Dim v As Color\nEnd Module\nEnd Module\n"},
    // Only Const, Sub, Function, Dim, Class, Interface and Module count at the top level.
    {"TopLevelSkips",
     "Private Sub F()\n  Dim y As Integer\nEnd Sub\nShared Sub G()\nEnd Sub\n"
     "Structure S\n  a As Integer\nEnd Structure\nx = 5\nIf x > 1 Then\n  Dim w As String\nEnd If\n",
     "Dim y As Int32\nDim w As String\n"},
    {"ConditionalBranchesAllRecorded",
     "#if False\nSub A()\nEnd Sub\n#else\nSub B()\nEnd Sub\n#endif\n",
     "Sub A()\nEnd Sub\nSub B()\nEnd Sub\n"},
    {"DimForms",
     "Dim x As Integer = 5\nDim q\nDim r = 3\nDim n As New Foo\nDim a(f(1, 2)) As Integer\n"
     "Dim c As Integer _\n  , d As String\nDim (3) As Integer\nDim e As Foo.Bar\n",
     "Dim x As Int32\nDim n As Unknown Type\nDim a(,) As Int32\nDim c As Int32\n"
     "Dim d As String\nDim e As Foo.Bar\n"},
    {"DuplicateTypesAndModules",
     "Class C\n  a As Integer\nEnd Class\nClass C\n  b As Integer\nEnd Class\n"
     "Module M\nEnd Module\nModule M\nEnd Module\n"
     "Module N\n  Class D\n  End Class\n  Class D\n    z As Integer\n  End Class\n"
     "  Module X\n  End Module\n  Module X\n    Const K = 1\n  End Module\nEnd Module\n",
     "Class C\nPublic Dim a As Int32\nEnd Class\nModule M\nEnd Module\nModule M\nEnd Module\n"
     "Module N\nGlobal Class D\nEnd Class\nGlobal Module X\nEnd Module\nEnd Module\n"},
    {"ParameterDefaults",
     "Sub F(a As Integer = -5, b As Double = -1.5, c As Boolean = True, d As Color = &c102030,"
     " e As String = \"x\", f As Object = Nil, g As Integer = kMax, Optional h As Integer = kMax,"
     " i As String=)\nEnd Sub\n",
     "Sub F(a As Int32 = -5, b As Double = -1.5, c As Boolean = True, d As Color = &c102030, "
     "e As String = \"x\", f As Object = Nil, Optional g As Int32, h As Int32 = 0, "
     "i As String = \"\")\nEnd Sub\n"},
    {"ParameterShapes",
     "Function F(x As Integer, y) As String()\nEnd Function\nSub G(a b As Integer, Object As "
     "Double)\nEnd Sub\nSub H(= 3)\nEnd Sub\nSub K\nEnd Sub\n"
     "Sub L(Extends s As String, Assigns v As Integer)\nEnd Sub\n",
     "Function F(x As Int32, y As Unknown Type) As String()\nEnd Function\n"
     "Sub G(b As Int32,  As Double)\nEnd Sub\nSub H()\nEnd Sub\nSub K()\nEnd Sub\n"
     "Sub L(Extends s As String, Assigns v As Int32)\nEnd Sub\n"},
    {"EnumForms",
     "Module M\n  Enum A As Double\n    X = 1\n  End Enum\n  Enum B\n    Y = -3\n    Z\n"
     "    W = kOther\n  End Enum\n  Enum Big As Int64\n    P = -3000000000\n    Q\n  End Enum\n"
     "End Module\n",
     "Module M\nGlobal Enum A As Double\nX = 0.0\nEnd Enum\n"
     "Global Enum B As Int32\nY = -3\nZ = -2\nW = 0\nEnd Enum\n"
     "Global Enum Big As Int64\nP = -3000000000\nQ = -2999999999\nEnd Enum\nEnd Module\n"},
    {"StructureForms",
     "Module M\n  Structure S\n    a(-1) As Integer\n    b() As Integer\n    c\n    Dim d As Integer\n"
     "    End Class\n    e As Integer\n  End Structure\nEnd Module\n",
     "Module M\nGlobal Structure S\na(-1) As Int32\nb(-1) As Int32\nc As Unknown Type\n"
     "e As Int32\nEnd Structure\nEnd Module\n"},
};

// Names each test after its row, as in Sources/UnitTextTest.PrintsExpectedDeclarations/Empty,
// where gtest would otherwise use the index. A new row needs no other registration, since ValuesIn
// takes the whole array.
INSTANTIATE_TEST_SUITE_P(Sources, UnitTextTest, ::testing::ValuesIn(kUnitCases),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
