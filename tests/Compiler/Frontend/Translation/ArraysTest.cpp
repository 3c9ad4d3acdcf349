// Arrays, enumerations and Color members through the compile road: the TAC
// shape of array creation, element access (checked and unchecked slots),
// Redim, UBound, Array(...), every array method and For Each, the nil guard
// that skips an operation on a nil array, the counted copy an operation
// works on, enum member values and Color components; and the errors each
// construct reports.
#include <gtest/gtest.h>

#include <string>

#include "TranslationHarness.h"

namespace {

// The statements as the body of a Sub with integers n, k, a Color c, an
// Integer array a, a two-dimensional Double array m and a String array s.
std::string InSub(std::string const& body) {
  return "Sub S(n As Integer, k As Integer, c As Color, a() As Integer, m(,) As Double, "
         "s() As String)\n" +
         body + "End Sub\n";
}

// Patterns start after the prolog's stack check.
TacRow Row(std::string const& body, std::string const& pattern, bool restricted = true) {
  return {InSub(body), "S%", "Intrinsic(Int32_122) " + pattern, restricted};
}

TEST(ArrayShapes, CreationPassesDimensionsElementCodeAndBounds) {
  struct Case {
    char const* type;
    char const* code;
  };
  Case const codes[] = {{"Integer", "0"}, {"Single", "1"}, {"Double", "2"},  {"String", "3"},
                        {"Object", "4"},  {"Variant", "4"}, {"UInt8", "5"},  {"Boolean", "5"},
                        {"Int8", "6"},    {"UInt16", "7"},  {"Int16", "8"},  {"UInt32", "9"},
                        {"UInt64", "10"}, {"Int64", "11"},  {"Currency", "11"}, {"Color", "0"},
                        {"Ptr", "0"}};
  std::vector<TacRow> rows;
  for (Case const& c : codes)
    rows.push_back({std::string("Sub S()\n  Dim v(7) As ") + c.type + "\nEnd Sub\n", "S",
                    std::string("PutParam(Int32_1) | PutParam(Int32_") + c.code +
                        ",) | PutParam(Int32_7) | Intrinsic(Int32_101)",
                    false});
  rows.push_back({"Sub S()\n  Dim v(2, 3) As Double\nEnd Sub\n", "S",
                  "PutParam(Int32_2) | PutParam(Int32_2) | PutParam(Int32_2) | PutParam(Int32_3) | "
                  "Intrinsic(Int32_101)"});
  // An empty dimension either way.
  for (char const* dim : {"Dim v() As Integer", "Dim v(-1) As Integer"})
    rows.push_back({std::string("Sub S()\n  ") + dim + "\nEnd Sub\n", "S",
                    "PutParam(Int32_1) | PutParam(Int32_0) | PutParam(Int32_-1) | Intrinsic(Int32_101)"});
  ExpectTacRows(rows);
}

TEST(ArrayShapes, ElementAccessWorksOnACountedCopyBehindANilGuard) {
  ExpectTacRows({
      // The array is copied and locked, tested for nil (the raise skips the
      // read and leaves 0), then read through slot 0 (Get).
      Row("  n = a(k)\n",
          "Unlock | Store(Int32()) | Lock | IfNEI(Int32_0) | Intrinsic(Int32_104) | Zero | Jump | "
          "Label | Peek(Int32_24) | Peek(Int32_0) | PutParam | PutParam(Int32_t) | CallPtrVarargs | "
          "Label | Store(->_Int32_t) | Store | Zero | Unlock"),
      // A store: slot 1 (Set) with the array, the value, then the indexes.
      Row("  a(k) = n\n",
          "Unlock | Store | Lock | IfNEI | Intrinsic(Int32_104) | Jump | Label | Peek(Int32_24) | Peek(Int32_4) | "
          "PutParam | PutParam | PutParam | CallPtrVarargs | Label"),
      Row("  m(1, 2) = 0.5\n", "Peek(Int32_4) | PutParam | PutParam | PutParam(Int32_1) | "
                               "PutParam(Int32_2) | CallPtrVarargs"),
      // A String read releases what the result held on an earlier pass.
      Row("  Dim t As String\n  While n < 3\n    t = s(0)\n  Wend\n",
          "Zero(String_t) | Unlock !CallPtrVarargs Peek(Int32_0) | PutParam | PutParam | "
          "CallPtrVarargs(->_String_t)"),
      // Without bounds checking the unchecked slots 2 and 3; without nil checks no guard.
      Row("#pragma disableBoundsChecking\n  n = a(k)\n  a(k) = n\n",
          "Peek(Int32_8) | PutParam | PutParam | CallPtrVarargs Peek(Int32_12) | PutParam", false),
      Row("#pragma NilObjectChecking False\n  n = a(k)\n", "Lock !Intrinsic(Int32_104) CallPtrVarargs",
          false),
      // Restricted code keeps both checks whatever the pragmas say.
      Row("#pragma disableBoundsChecking\n#pragma NilObjectChecking False\n  n = a(k)\n",
          "Intrinsic(Int32_104) Peek(Int32_0) | PutParam"),
  });
}

TEST(ArrayShapes, RedimUBoundAndTheArrayLiteral) {
  ExpectTacRows({
      Row("  Redim a(n + 1)\n",
          "Add | IfNEI | Intrinsic(Int32_104) | Jump | Label | Peek(Int32_24) | Peek(Int32_16) | PutParam | "
          "PutParam | CallPtrVarargs | Label | Store | Zero | Unlock"),
      Row("  Redim m(4, 5)\n", "Peek(Int32_16) | PutParam | PutParam(Int32_4) | PutParam(Int32_5) | CallPtrVarargs"),
      Row("  n = UBound(a)\n", "Intrinsic(Int32_104) | Zero(Int32_t) | Jump | Label | Peek(Int32_24) | "
                               "Peek(Int32_44) | PutParam | PutParam(Int32_1) | CallPtr"),
      Row("  n = UBound(m, 2)\n", "Peek(Int32_44) | PutParam | PutParam(Int32_2) | CallPtr"),
      Row("  a = Array(4, 5, 6)\n",
          "PutParam(Int32_1) | PutParam(Int32_0) | PutParam(Int32_2) | Intrinsic(Int32_101) | "
          "Peek(Int32_24) | Peek(Int32_12) | PutParam | PutParam(Int32_4) | PutParam(Int32_0) | "
          "CallPtrVarargs | PutParam | PutParam(Int32_5) | PutParam(Int32_1) | CallPtrVarargs | "
          "PutParam | PutParam(Int32_6) | PutParam(Int32_2) | CallPtrVarargs"),
      // No common type: a Variant array.
      Row("  Dim v() As Variant = Array(1, \"x\")\n", "PutParam(Int32_4) | PutParam(Int32_1) | Intrinsic(Int32_101)"),
      // A ParamArray called without its arguments gets an empty array.
      {"Sub P(ParamArray x As Integer)\nEnd Sub\nSub S()\n  P()\nEnd Sub\n", "S",
       "PutParam(Int32_1) | PutParam(Int32_0) | PutParam(Int32_-1) | Intrinsic(Int32_101) !CallPtrVarargs Call"},
  });
}

TEST(ArrayShapes, EveryArrayMethodCallsItsSlot) {
  ExpectTacRows({
      // Append: Ubound(a, 1) + 1, then Insert there.
      Row("  a.Append(5)\n",
          "Peek(Int32_24) | Peek(Int32_44) | PutParam | PutParam(Int32_1) | CallPtr | Add(Int32_1) | "
          "Peek(Int32_24) | Peek(Int32_20) | PutParam | PutParam | PutParam(Int32_5) | CallPtr | Label"),
      Row("  a.Insert(1, n)\n", "Peek(Int32_20) | PutParam | PutParam(Int32_1) | PutParam(Int32_t) | CallPtr"),
      Row("  a.Remove(2)\n", "Peek(Int32_24) | Peek(Int32_24) | PutParam | PutParam(Int32_2) | CallPtr"),
      // Pop reads through Get even without bounds checks.
      Row("#pragma disableBoundsChecking\n  n = a.Pop\n",
          "Peek(Int32_44) | PutParam | PutParam(Int32_1) | CallPtr | Peek(Int32_24) | Peek(Int32_0) | "
          "PutParam | PutParam | CallPtrVarargs | Peek(Int32_24) | Peek(Int32_24) | PutParam | PutParam | "
          "CallPtr | Label",
          false),
      Row("  a.Sort\n", "Peek(Int32_28) | PutParam | CallPtr"),
      Row("  s.Sort()\n", "Peek(Int32_28) | PutParam | CallPtr"),
      // Every array of SortWith is held and tested for nil; a 0 ends the list.
      Row("  Dim b(3) As String\n  a.SortWith(b, s)\n",
          "IfEQI(Int32_0) | IfEQI(Int32_0) | IfNEI(Int32_0) | Label | Intrinsic(Int32_104) Peek(Int32_32) | "
          "PutParam | PutParam | PutParam | PutParam(Int32_0) | CallPtr"),
      Row("  n = a.IndexOf(k)\n", "Peek(Int32_36) | PutParam | PutParam | PutParam(Int32_0) | CallPtr"),
      Row("  n = a.IndexOf(k, 3)\n", "Peek(Int32_36) | PutParam | PutParam | PutParam(Int32_3) | CallPtr"),
      Row("  m.Shuffle\n", "Peek(Int32_40) | PutParam | CallPtr"),
      Row("  n = a.UBound\n  n = a.ubound(2)\n",
          "Peek(Int32_44) | PutParam | PutParam(Int32_1) | CallPtr Peek(Int32_44) | PutParam | PutParam(Int32_2)"),
      Row("  a.APPEND(1)\n  a.append(2)\n", "Peek(Int32_20) Peek(Int32_20)"),
  });
}

TEST(ArrayShapes, ForEachKeepsItsArrayForTheWholeLoop) {
  ExpectTacRows({
      // A nil array runs no pass; the bound is read before every element;
      // the copy is released only after the loop.
      Row("  For Each x As Integer In a\n    n = x\n  Next\n",
          "Lock | IfEQI(Int32_0) | Store(Int32_0) | Label | Peek(Int32_24) | Peek(Int32_44) | PutParam | "
          "PutParam(Int32_1) | CallPtr | IfLTI | Peek(Int32_24) | Peek(Int32_0) | PutParam | PutParam | "
          "CallPtrVarargs !Unlock Add(Int32_1) !Unlock Intrinsic(Int32_119) | Jump | Label | Store | Zero | Unlock"),
      // A String element is released right after it is stored in the variable.
      Row("  Dim t As String\n  For Each e As String In s\n    t = e\n  Next\n",
          "CallPtrVarargs(->_String) Store(->_String) Unlock Add(Int32_1)"),
  });
}

TEST(ArrayShapes, ColorMembersAndEnumValues) {
  ExpectTacRows({
      Row("  n = c.Red\n", "BitShiftRight(Int32_16) | BitAnd(Int32_255)"),
      Row("  n = c.green\n", "BitShiftRight(Int32_8) | BitAnd(Int32_255)"),
      Row("  n = c.BLUE\n", "!BitShiftRight BitAnd(Int32_255) !BitShiftRight"),
      Row("  Dim d As Double = c.hue\n  d = c.Yellow\n",
          "PutParam(Color) | Intrinsic(Int32_109) PutParam(Color) | Intrinsic(Int32_114)"),
      // A ByRef Color is read through its reference first.
      {"Sub S(ByRef c As Color)\n  Dim n As Integer = c.Red\nEnd Sub\n", "S", "Peek | BitShiftRight(Int32_16)"},
      // Members are constants of the enumeration's type.
      {"Module M\n  Enum E\n    A\n    B = 5\n    C\n  End Enum\n  Sub S()\n    Dim v As E\n"
       "    v = E.A\n    v = E.B\n    v = E.C\n  End Sub\nEnd Module\n",
       "M.S", "Store(M.E_0) | Store(M.E_5) | Store(M.E_6)"},
      // A member given by a constant's name takes its value; the next counts on.
      {"Module M\n  Const K = 10\n  Enum E As Int16\n    A = K\n    B\n    C = -3\n    D\n  End Enum\n"
       "  Sub S()\n    Dim v As E\n    v = E.A\n    v = E.B\n    v = E.C\n    v = E.D\n"
       "  End Sub\nEnd Module\n",
       "M.S", "Store(M.E_10) | Store(M.E_11) | Store(M.E_-3) | Store(M.E_-2)"},
      // The same values where the use comes before the declaration.
      {"Module M\n  Sub S()\n    Dim v As E\n    v = E.A\n    v = E.B\n  End Sub\n  Const K = 10\n"
       "  Enum E\n    A = K\n    B\n  End Enum\nEnd Module\n",
       "M.S", "Store(M.E_10) | Store(M.E_11)"},
  });
}

// A structure of 8 bytes in a module, and a Sub of that module using it.
std::string WithStructure(std::string const& body) {
  return "Module M\n  Structure P\n    x As Integer\n    y As Integer\n  End Structure\n"
         "  Sub S(n As Integer)\n    Dim ps(3) As P\n    Dim q As P\n" +
         body + "  End Sub\nEnd Module\n";
}

TEST(ArrayShapes, StructureArraysPassElementsByAddress) {
  ExpectTacRows({
      {WithStructure(""), "M.S%", "PutParam(Int32_1) | PutParam(Int32_8) | PutParam(Int32_3) | Intrinsic(Int32_103)"},
      // A store passes the structure's address.
      {WithStructure("    ps(1) = q\n"), "M.S%",
       "Intrinsic(Int32_103) Varptr !CallPtrVarargs Peek(Int32_4) | PutParam | PutParam | PutParam | CallPtrVarargs"},
      // A read yields the element's address; where the table gave none, a
      // zeroed scratch structure stands in.
      {WithStructure("    q = ps(2)\n"), "M.S%",
       "Intrinsic(Int32_103) Peek(Int32_0) | PutParam | PutParam | CallPtrVarargs | Label | IfNEI(Int32_0) | "
       "Zero | Varptr | Label"},
  });
}

TEST(ArrayErrors, CreationAccessRedimAndUBound) {
  ExpectErrorRows({
      {InSub("  Dim v(-2) As Integer\n"), "2:30"},
      {InSub("  Dim v(n) As Integer\n"), "2:48"},
      {InSub("  Dim v(2.5) As Integer\n"), "2:14"},
      {InSub("  Dim v(2) As CString\n"), "2:129"},
      // A refused literal has no type: the assignment reports its mismatch too.
      {InSub("  a = Array()\n"), "2:7 2:2"},
      {InSub("  Dim v() As Integer = Array(a, a)\n"), "2:19 2:2"},
      {InSub("  n = m(1)\n  n = m(1, 2, 3)\n  m(1) = 2\n"), "2:17 3:18 4:17"},
      {InSub("  Redim n(3)\n  Redim m(10)\n  Redim m(1, 2, 3)\n"), "2:16 3:17 4:18"},
      {InSub("  n = UBound()\n  n = UBound(n)\n  n = UBound(a, 1, 2)\n"), "2:7 3:9 4:6"},
      {InSub("  For Each x As Integer In n\n  Next\n  For Each y As Double In m\n  Next\n"),
       "2:16 4:18"},
      {InSub("  For Each x As Integer In a\n  Next y\n"), "3:47"},
  });
}

TEST(ArrayErrors, ArrayMethodsRefuseThenReport) {
  ExpectErrorRows({
      {InSub("  a.Append\n  a.Append(1, 2)\n  a.Append(\"x\")\n"), "2:7 3:6 4:9"},
      {InSub("  a.Insert(1)\n  a.Insert(\"x\", 1)\n  a.Insert(1, 2, 3)\n"), "2:7 3:9 4:6"},
      {InSub("  a.Remove\n  a.Remove(1, 2)\n"), "2:7 3:6"},
      {InSub("  a.Pop\n  n = a.Pop(1)\n  n = a.Sort\n"), "2:31 3:6 4:67"},
      {InSub("  Dim b(2) As Boolean\n  b.Sort\n  Dim o(2) As Object\n  o.SortWith(a)\n"), "3:52 5:52"},
      {InSub("  a.SortWith\n  a.SortWith(5)\n  a.Sort(1)\n"), "2:7 3:9 4:6"},
      {InSub("  n = a.IndexOf\n  n = a.IndexOf(k, 3, 4)\n  n = a.IndexOf(k, \"x\")\n"), "2:7 3:6 4:9"},
      {InSub("  n = a.UBound(1, 2)\n  a.UBound\n"), "2:6 3:31"},
      {InSub("  m.Sort\n  m.Shuffle\n  a.Sort = 1\n"), "2:19 4:11"},
      // No search and no Pop on structures, no structures in a literal.
      {WithStructure("    n = ps.IndexOf(q)\n    ps.Append(q)\n    Dim r() As P = Array(q)\n"), "9:19 11:19"},
      {WithStructure("    ps.Pop\n    ps.Sort\n"), "9:31 10:52"},
  });
}

TEST(ArrayErrors, AnExtensionMethodTakesWhatTheBuiltInRefuses) {
  ExpectErrorRows({
      {"Module M\n  Sub Append(Extends x() As Integer, t As String)\n  End Sub\n  Sub S()\n"
       "    Dim a(2) As Integer\n    a.Append(\"t\")\n    a.Append(3)\n  End Sub\nEnd Module\n",
       ""},
  });
}

TEST(EnumAndColorErrors, DeclarationsAndMemberUse) {
  ExpectErrorRows({
      {"Module M\n  Enum E As String\n    A\n  End Enum\nEnd Module\n", "2:113"},
      {"Module M\n  Enum F\n    X\n  End Enum\n  Enum E As F\n    A\n  End Enum\nEnd Module\n", "5:114"},
      {"Module M\n  Enum E\n    A = \"x\"\n    B = 1.5\n    C = -3\n  End Enum\nEnd Module\n", "3:113 4:113"},
      {"Module M\n  Dim v As Integer\n  Enum E\n    A = v\n    B\n  End Enum\nEnd Module\n", "4:126"},
      {"Module M\n  Enum E\n    A\n    A\n  End Enum\nEnd Module\n", "3:22"},
      // A member declared again still has its own value checked.
      {"Module M\n  Enum E\n    P = 1.5\n    P = 1.5\n  End Enum\nEnd Module\n", "3:22 3:113 4:113"},
      {"Module M\n  Enum E\n    A\n  End Enum\n  Enum E\n    B = \"x\"\n  End Enum\nEnd Module\n", "5:22"},
      {"Module M\n  Enum E\n    A\n  End Enum\n  Sub S()\n    Dim n As Integer\n    n = E.Missing\n"
       "    E.A = 3\n    n = E.A(1)\n    E.A\n  End Sub\nEnd Module\n",
       "7:11 8:115 9:6 10:15"},
      {InSub("  n = c.Red(1)\n  c.Red = 5\n"), "2:6 3:70"},
      // Through the module's name, from outside it, the same errors.
      {"Module M\n  Enum E\n    A\n  End Enum\nEnd Module\nDim n As Integer = M.E.Missing\n"
       "M.E.A = 3\nn = M.E.A(1)\nM.E.A\n",
       "6:11 7:115 8:6 9:15"},
  });
}

// A type name carries its type but is no value: an extension method of that
// type does not take it as its receiver.
TEST(EnumAndColorErrors, ATypeNameIsNoExtensionReceiver) {
  std::string twice = "Function Twice(Extends k As M.E) As Integer\n  Return 2\nEnd Function\n";
  std::string e = "Module M\n  Enum E\n    A\n  End Enum\n  Interface I\n    Sub Go()\n  End Interface\n"
                  "End Module\n" + twice;
  ExpectErrorRows({
      {e + "Dim n As Integer = E.Twice\n", "12:11"},
      {e + "Dim n As Integer = M.E.Twice\n", "12:11"},
      {e + "Function Once(Extends x As M.I) As Integer\nEnd Function\nDim n As Integer = I.Once\n",
       "14:11"},
      {e + "Dim n As Integer = M.E.A.Twice\n", ""},
  });
}

}  // namespace
