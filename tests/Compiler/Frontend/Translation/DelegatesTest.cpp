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
  std::string const script = ScriptFile("delegates/method_kinds");
  EXPECT_EQ(ExpectedReports("delegates/method_kinds"), RunReports(script));
  EXPECT_EQ(0, ObjectsLeftByLastRun());
}

// Two delegates are equal when they bind the same function to the same
// target; a cast through Object checks the signature, ByRef included.
TEST(DelegatesRun, ComparedAndCastThroughObject) {
  std::string const script = ScriptFile("delegates/compared_and_cast");
  EXPECT_EQ(ExpectedReports("delegates/compared_and_cast"),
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
  std::string const script = ScriptFile("delegates/plain_name_binds_self");
  EXPECT_EQ(ExpectedReports("delegates/plain_name_binds_self"), RunReports(script));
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
  std::string const script = ScriptFile("delegates/wide_and_counted_values");
  EXPECT_EQ(ExpectedReports("delegates/wide_and_counted_values"), RunReports(script));
  EXPECT_EQ(0, ObjectsLeftByLastRun());
}

}  // namespace
