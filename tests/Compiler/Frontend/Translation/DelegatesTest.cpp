// Delegate declarations, signatures, invoker stubs and AddressOf: errors,
// the stubs' shape, and delegates made, called, compared and cast at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"
#include "TranslationHarness.h"

namespace {

using Reports = std::vector<std::string>;

TEST(DelegatesRun, ModuleSharedAndInstanceMethodsCalledThroughDelegates) {
  std::string const script =
      "Module M\n"
      "  Delegate Function Combine(a As Integer, b As Integer) As Integer\n"
      "  Delegate Sub Note(s As String)\n"
      "  Function Add(a As Integer, b As Integer) As Integer\n"
      "    Return a + b\n"
      "  End Function\n"
      "  Sub Say(s As String)\n"
      "    ReportText(s)\n"
      "  End Sub\n"
      "End Module\n"
      "Class Scaler\n"
      "  Dim k As Integer\n"
      "  Sub Constructor(n As Integer)\n"
      "    k = n\n"
      "  End Sub\n"
      "  Function Apply(a As Integer, b As Integer) As Integer\n"
      "    Return (a + b) * k\n"
      "  End Function\n"
      "  Shared Function Sub2(a As Integer, b As Integer) As Integer\n"
      "    Return a - b\n"
      "  End Function\n"
      "End Class\n"
      "Class Doubler\n"
      "  Inherits Scaler\n"
      "  Function Apply(a As Integer, b As Integer) As Integer\n"
      "    Return 1000\n"
      "  End Function\n"
      "End Class\n"
      "Dim c As M.Combine = AddressOf M.Add\n"
      "Report(c.Invoke(2, 3))\n"
      "Dim s As Scaler = New Scaler(10)\n"
      "c = AddressOf s.Apply\n"
      "Report(c.Invoke(2, 3))\n"
      "c = AddressOf Scaler.Sub2\n"
      "Report(c.Invoke(2, 3))\n"
      "Dim d As Scaler = New Doubler(1)\n"
      "c = AddressOf d.Apply\n"
      "Report(c.Invoke(2, 3))\n"
      "Dim n As M.Note = AddressOf M.Say\n"
      "n.Invoke(\"hi\")\n";
  EXPECT_EQ((Reports{"5", "50", "-1", "1000", "hi"}), RunReports(script));
  EXPECT_EQ(0, ObjectsLeftByLastRun());
}

// Two delegates are equal when they bind the same function to the same
// target; a cast through Object checks the signature, ByRef included.
TEST(DelegatesRun, ComparedAndCastThroughObject) {
  std::string const script =
      "Module M\n"
      "  Delegate Sub ByValue(n As Integer)\n"
      "  Delegate Sub ByReference(ByRef n As Integer)\n"
      "  Delegate Sub Other(n As Integer)\n"
      "  Sub Show(n As Integer)\n"
      "    Report(n)\n"
      "  End Sub\n"
      "  Sub Bump(ByRef n As Integer)\n"
      "    n = n + 1\n"
      "  End Sub\n"
      "End Module\n"
      "Class Box\n"
      "  Sub Show(n As Integer)\n"
      "    Report(n * 100)\n"
      "  End Sub\n"
      "End Class\n"
      "Dim a As M.ByValue = AddressOf M.Show\n"
      "Dim b As M.ByValue = AddressOf M.Show\n"
      "ReportTruth(a = b)\n"
      "Dim x As Box = New Box\n"
      "Dim y As Box = New Box\n"
      "Dim c As M.ByValue = AddressOf x.Show\n"
      "Dim d As M.ByValue = AddressOf y.Show\n"
      "ReportTruth(c = d)\n"
      "ReportTruth(c <> AddressOf x.Show)\n"
      "Dim o As Object = a\n"
      "Dim e As M.Other = M.Other(o)\n"
      "e.Invoke(7)\n"
      "Dim r As M.ByReference = AddressOf M.Bump\n"
      "Dim k As Integer = 1\n"
      "r.Invoke(k)\n"
      "Report(k)\n"
      "o = r\n"
      "Try\n"
      "  Dim wrong As M.ByValue = M.ByValue(o)\n"
      "  wrong.Invoke(5)\n"
      "  Report(-1)\n"
      "Catch\n"
      "  ReportText(\"cast refused\")\n"
      "End Try\n"
      "Dim nothing As M.ByValue\n"
      "ReportTruth(nothing = Nil)\n"
      "c.Invoke(3)\n";
  EXPECT_EQ((Reports{"True", "False", "False", "7", "2", "cast refused", "True", "300"}),
            RunReports(script));
  EXPECT_EQ(0, ObjectsLeftByLastRun());
}

TEST(DelegateSignatures, StubsByLinkSignatureAndKind) {
  // Two module functions of one signature share the plain stub; an instance
  // method of that signature gets the instance stub, which passes the target
  // first. Parameters are fetched last first, the delegate last.
  std::string const script =
      "Module M\n"
      "  Function F(a As Integer, s As String) As Boolean\n"
      "    Return True\n"
      "  End Function\n"
      "  Function G(a As Integer, s As String) As Boolean\n"
      "    Return False\n"
      "  End Function\n"
      "End Module\n"
      "Class C\n"
      "  Function H(a As Integer, s As String) As Boolean\n"
      "    Return True\n"
      "  End Function\n"
      "End Class\n"
      "Dim x As Object = AddressOf M.F\n"
      "Dim y As Object = AddressOf M.G\n"
      "Dim z As C = New C\n"
      "Dim w As Object = AddressOf z.H\n";
  Translation t = Translate(script);
  EXPECT_EQ("", Errors(t));
  EXPECT_EQ("", MatchTac(Function(t, "Delegate.Invoke%b%i4s"),
                         "Enter | GetParam(String) | GetParam(Int32) | GetParam(Object) | Peek(Int32_28) "
                         "| PutParam(Int32) | PutParam(String) | CallPtr(Boolean) | Leave(Boolean)"));
  EXPECT_EQ("", MatchTac(Function(t, "Delegate.IM_Invoke%b%i4s"),
                         "Enter GetParam(Object) | Peek(Int32_28) | Peek(Int32_32) | PutParam(Object) "
                         "| PutParam(Int32) | PutParam(String) | CallPtr"));
  std::vector<std::string> main = Function(t, "% main");
  EXPECT_EQ("", MatchTac(main, "FuncPtr(M.F) FuncPtr(Delegate.Invoke%b%i4s) "
                               "PutParam(String_\"(_Int32,_String_)_as_Boolean\") Intrinsic(Int32_115) "
                               "FuncPtr(M.G) FuncPtr(Delegate.Invoke%b%i4s) Intrinsic(Int32_115) "
                               "FuncPtr(IM) Intrinsic(Int32_115)"));
  int plain = 0;
  for (std::string const& line : t.tac)
    if (line.find("Enter") != std::string::npos && line.find("Delegate.Invoke%b%i4s") != std::string::npos) ++plain;
  EXPECT_EQ(1, plain);
}

TEST(DelegateErrors, DeclarationsAndAddressOf) {
  ExpectErrorRows({
      // A name declared twice, and parameters a delegate cannot take.
      {"Module M\n  Class D\n  End Class\n  Delegate Sub D()\nEnd Module\n", "4:22"},
      {"Module M\n  Delegate Sub D(Optional n As Integer = 2)\nEnd Module\n", "2:130"},
      {"Module M\n  Delegate Sub D(ParamArray n() As Integer)\nEnd Module\n", "2:131"},
      // No member through a delegate type name (the failed member mismatches).
      {"Module M\n  Delegate Sub D()\nEnd Module\nDim x As Integer = M.D.Count\n", "4:11 4:2"},
      // AddressOf: unknown method, overloads, a base that owns no methods; a
      // failed AddressOf has no type, so its use mismatches as well.
      {"Dim o As Object = AddressOf Nowhere\n", "1:11 1:2"},
      {"Module M\n  Sub P(n As Integer)\n  End Sub\n  Sub P(s As String)\n  End Sub\nEnd Module\n"
       "Dim o As Object = AddressOf M.P\n",
       "7:24"},
      {"Dim n As Integer\nDim o As Object = AddressOf n.P\n", "2:1 2:2"},
      // An instance method without an object.
      {"Class C\n  Sub I()\n  End Sub\n  Shared Sub S()\n    Dim o As Object = AddressOf I\n  End Sub\nEnd Class\n",
       "5:106"},
      {"Class C\n  Sub I()\n  End Sub\nEnd Class\nDim o As Object = AddressOf C.I\n", "5:11 5:2"},
      // A structure result would need the hidden result address passed on:
      // refused for a declared delegate and for an AddressOf target.
      {"Module M\n  Structure P\n    a As Integer\n  End Structure\n  Delegate Function D() As P\nEnd Module\n",
       "5:2"},
      {"Module M\n  Structure P\n    a As Integer\n  End Structure\n  Function F() As P\n  End Function\n"
       "End Module\nDim o As Object = AddressOf M.F\n",
       "8:2"},
      // A raw pointer never becomes a delegate in the engine's compiles.
      {"Module M\n  Delegate Sub D(n As Integer)\n  Delegate Sub T(s As String)\nEnd Module\n"
       "Dim p As Ptr\nDim x As M.D = New M.D(p)\nDim y As M.T = New M.T(p)\n",
       "6:134 7:134 7:51"},
  });
}

// A host method's hidden selector (a parameter the caller never writes)
// must not become an ordinary argument of a delegate.
TEST(DelegateErrors, AddressOfAMethodWithAHiddenParameterIsRefused) {
  RoadResult road = RunRoad("Dim o As Object = AddressOf Hosted\n", nullptr,
                            std::string(kRuntimeClasses) +
                                "Sub Hosted(__Selector As Integer = 0, n As Integer)\nEnd Sub\n");
  ASSERT_EQ(1u, road.errors.size());
  EXPECT_EQ(130, road.errors[0].number);
  EXPECT_EQ(0u, road.errors[0].line);
  EXPECT_FALSE(road.compiled);
}

// AddressOf a plain name inside an instance method binds the current object;
// the delegate keeps it alive after every variable let it go.
TEST(DelegatesRun, APlainNameInsideAnInstanceMethodBindsTheCurrentObject) {
  std::string const script =
      "Module M\n"
      "  Delegate Function Get1() As Integer\n"
      "End Module\n"
      "Class Cell\n"
      "  Dim v As Integer\n"
      "  Sub Constructor(n As Integer)\n"
      "    v = n\n"
      "  End Sub\n"
      "  Function Value() As Integer\n"
      "    Return v\n"
      "  End Function\n"
      "  Function Getter() As M.Get1\n"
      "    Return AddressOf Value\n"
      "  End Function\n"
      "End Class\n"
      "Dim c As Cell = New Cell(41)\n"
      "Dim g As M.Get1 = c.Getter()\n"
      "c = Nil\n"
      "Report(g.Invoke() + 1)\n";
  EXPECT_EQ((Reports{"42"}), RunReports(script));
  EXPECT_EQ(0, ObjectsLeftByLastRun());
}

TEST(DelegateSignatures, NewFromAPointerOutsideRestrictedMode) {
  ExpectTacRows({{"Module M\n  Delegate Sub D(n As Integer)\nEnd Module\nDim p As Ptr\nDim x As M.D = New M.D(p)\n",
                  "% main",
                  "FuncPtr(Delegate.Invoke%%i4) | PutParam(Ptr) | PutParam(Ptr) | PutParam(Int32_0) "
                  "| PutParam(String_\"(_Int32_)\") | Intrinsic(Int32_115)",
                  false}});
}

// Wide and counted values pass through a stub unchanged, both ways.
TEST(DelegatesRun, WideAndCountedValuesPassThroughTheStub) {
  std::string const script =
      "Module M\n"
      "  Delegate Function Mix(a As Double, b As Int64, s As String) As String\n"
      "  Delegate Function Half(x As Double) As Double\n"
      "  Function Glue(a As Double, b As Int64, s As String) As String\n"
      "    Return s + \"!\"\n"
      "  End Function\n"
      "  Function Halve(x As Double) As Double\n"
      "    Return x / 2\n"
      "  End Function\n"
      "  Function Wide(a As Double, b As Int64, s As String) As String\n"
      "    ReportReal(a)\n"
      "    ReportInt64(b)\n"
      "    Return s\n"
      "  End Function\n"
      "End Module\n"
      "Dim joiner As M.Mix = AddressOf M.Glue\n"
      "ReportText(joiner.Invoke(1.5, 1234567890123, \"ab\" + \"c\"))\n"
      "joiner = AddressOf M.Wide\n"
      "ReportText(joiner.Invoke(2.25, -9876543210, \"w\"))\n"
      "Dim h As M.Half = AddressOf M.Halve\n"
      "ReportReal(h.Invoke(5))\n";
  EXPECT_EQ((Reports{"abc!", "2.25", "-9876543210", "w", "2.5"}), RunReports(script));
  EXPECT_EQ(0, ObjectsLeftByLastRun());
}

}  // namespace
