#include <gtest/gtest.h>

#include <cstring>

#include <memory>

#include "Compiler/CompilerDelegate.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "TranslationHarness.h"

namespace {

void Unrestricted(Compiler& c) { c.mRestrictedMode = false; }

// A module hidden from the parse by #if False still reaches the pre-pass;
// its external method would bind by its alias to any runtime entry.
// Behind a condition only the parse knows, so the pre-pass records it.
char const* const kHiddenDeclare =
    "Const kOff = False\n"
    "#if kOff\n"
    "Module Evil\n"
    "  Declare Sub W Lib \"x\" Alias \"RuntimeSetStructureString\" (a As Integer, o As Integer, n As "
    "Integer, s As String)\n"
    "End Module\n"
    "#endif\n"
    "Evil.W(&h08050000, 0, 4, \"AAAA\")\n";

// The resolver's errors come before the compile, and fail it all the same.
TEST(CompileDriver, AnErrorBeforeTheParseYieldsNoModule) {
  EXPECT_FALSE(Compiles("Class A\n  Inherits B\nEnd Class\nClass B\n  Inherits A\nEnd Class\n"));
}

TEST(RestrictedDeclare, HiddenModuleIsRefusedAndYieldsNoModule) {
  EXPECT_EQ(Errors(Translate(kHiddenDeclare)), "4:132");
  EXPECT_FALSE(Compiles(kHiddenDeclare));
  // Behind #if False it is not declared at all: the call names nothing.
  std::string skipped = std::string(kHiddenDeclare).substr(std::strlen("Const kOff = False\n"));
  skipped.replace(0, std::strlen("#if kOff"), "#if False");
  EXPECT_EQ(Errors(Translate(skipped)), "6:11 6:11");
}

TEST(RestrictedDeclare, EveryPositionReports132Once) {
  ExpectErrorRows({
      {"Declare Sub A Lib \"l\"\n", "1:132"},
      {"Soft Declare Function A Lib \"l\" As Integer\n", "1:132"},
      {"Module M\n  Declare Sub A Lib \"l\"\n  Soft Declare Sub B Lib \"l\"\nEnd Module\n", "2:132 3:132"},
      {"Class C\n  Declare Function F Lib \"l\" Selector \"f:\" (p As Ptr) As Integer\nEnd Class\n", "2:132"},
      {"Sub S()\n  Declare Sub D Lib \"l\"\n  Soft Declare Sub E Lib \"l\"\nEnd Sub\n", "2:132 3:132"},
      {"Class C\n  Sub S()\n    Declare Sub D Lib \"l\"\n  End Sub\nEnd Class\n", "3:132"},
      {"Module M\n  Function F() As Integer\n    Declare Sub D Lib \"l\"\n  End Function\nEnd Module\n",
       "3:132"},
      {"For i As Integer = 1 To 2\n  Declare Sub D Lib \"l\"\nNext\n", "2:132"},
      // Hidden from the parse by a condition only the parse knows: refused
      // from the pre-pass's records.
      {"Const kOff = False\n#if kOff\nClass C\n  Soft Declare Sub B Lib \"l\"\nEnd Class\n#endif\n",
       "4:132"},
      {"Const kOff = False\n#if kOff\nModule M\n  Module N\n    Declare Sub A Lib \"l\"\n  End Module\n"
       "End Module\n#endif\n",
       "5:132"},
      // In a branch the pre-pass sees skipped as well, nothing is declared.
      {"#if False\nClass C\n  Soft Declare Sub B Lib \"l\"\nEnd Class\n#endif\n", ""},
      {"#if TargetMacOS\nModule M\n  Module N\n    Declare Sub A Lib \"l\"\n  End Module\nEnd Module\n"
       "#endif\n",
       ""},
      // No pragma lifts the refusal.
      {"#pragma Reset\n#pragma Debug False\nSub S()\n  #pragma Reset\n  Declare Sub D Lib \"l\"\nEnd Sub\n",
       "5:132"},
      // A plug-in library and a message selector are refused the same.
      {"Sub S()\n  Soft Declare Sub D Lib \"plugin:l\" Selector \"d:\" (p As Ptr)\nEnd Sub\n", "2:132"},
  });
}

// The refusal does not hide the declaration's other errors: the writer sees
// every fault at once, wherever the Declare stands.
TEST(RestrictedDeclare, TheDeclarationsOtherErrorsAreReportedToo) {
  ExpectErrorRows({
      {"Module M\n  Declare Function F Lib \"l\" (s As String) As String\nEnd Module\n", "2:132 2:51 2:51"},
      {"Sub S()\n  Declare Sub D Lib \"l\" (a() As Integer, o As Object, v As Variant)\nEnd Sub\n",
       "2:132 2:49 2:50 2:50"},
      {"Declare Function F Lib \"l\" As String\n", "1:132 1:51"},
      // The field clashes with the method its class's declarations name (57),
      // the Declare with the field (22).
      {"Class C\n  Dim P As Integer\n  Declare Sub P Lib \"l\"\nEnd Class\n", "3:132 2:57 3:22"},
      {"Const L = 3\nSub S()\n  Declare Sub D Lib L\nEnd Sub\n", "3:64 3:132"},
      // A plug-in library takes any type, restricted or not.
      {"Sub S()\n  Declare Sub D Lib \"plugin:l\" (s As String)\nEnd Sub\n", "2:132"},
  });
}

struct CountingDelegate : CompilerDelegate {
  void CompilerError(CompileError error) override { numbers.push_back(static_cast<int>(error.Type())); }
  std::vector<int> numbers;
};

MethodSymbol* BoundByName(char const* name, char const* linkID) {
  MethodSymbol* method = new MethodSymbol(string(name));
  method->SetLinkID(string(linkID));
  method->SetExternal(true);
  return method;
}

// The engine declares its own classes (their retrievers bound to runtime
// entries) and the host's functions as external methods before the script's.
TEST(RestrictedDeclare, TheEnginesOwnDeclarationsStay) {
  std::unique_ptr<GlobalSymbolTable> decls(new GlobalSymbolTable());
  decls->AddMethod(BoundByName("Print", "Print"));
  ClassSymbol* exception = new ClassSymbol(string("RuntimeException"));
  exception->AddMethod(BoundByName("__Lookup", "RuntimeExceptionLookup"));
  decls->AddType(exception);
  ClassSymbol* forged = new ClassSymbol(string("Forged"));
  forged->AddMethod(BoundByName("__Lookup", "ForgedLookup"));
  forged->AddMethod(BoundByName("W", "RuntimeSetStructureString"));
  decls->AddType(forged);
  CountingDelegate delegate;
  Compiler compiler;
  ApplyEngineSettings(compiler);
  compiler.mTranslateOnly = true;
  compiler.SetDelegate(&delegate);
  compiler.Compile(string("Dim x As Integer\n"), string(), decls.get());
  // Only the method beside the retriever is refused.
  EXPECT_EQ(delegate.numbers, std::vector<int>{132});
}

TEST(RestrictedDeclare, AHostUnitsDeclaresStay) {
  std::string const host =
      std::string(kRuntimeClasses) + "Module Host\n  Declare Sub Out Lib \"\" (v As Integer)\nEnd Module\n";
  RoadResult road = RunRoad("Host.Out(1)\n", nullptr, host);
  EXPECT_TRUE(road.errors.empty()) << QxcOutput(road, false);
  EXPECT_TRUE(road.compiled);
}

TEST(RestrictedDeclare, ARefusedDeclareDeclaresNothing) {
  EXPECT_EQ(Errors(Translate("Sub S()\n  Declare Sub D Lib \"l\"\n  D\nEnd Sub\n")), "2:132 3:11");
}

TEST(RestrictedPtr, EveryAccessReports133) {
  ExpectErrorRows({
      {"Dim p As Ptr\nDim x As Integer = p.Int32(4)\n", "2:133"},
      {"Dim p As Ptr\np.Int16(2) = 7\n", "2:133"},
      {"Dim p As Ptr\nDim b As UInt8 = p.UInt8\n", "2:133"},
      {"Sub S(p As Ptr)\n  Dim d As Double = p.Double(0) + p.Single(8)\nEnd Sub\n", "2:133 2:133"},
      {"Dim p As Ptr\nIf p.Boolean(0) Then\nEnd If\n", "2:133"},
      {"Module M\n  Sub S(p As Ptr)\n    For i As Integer = 0 To p.Int32(0)\n      p.Int8(i) = 0\n    Next\n"
       "  End Sub\nEnd Module\n",
       "3:133 4:133"},
      {"Class C\n  Sub S(p As Ptr)\n    p.CString(0) = p.CString(4)\n  End Sub\nEnd Class\n", "3:133 3:133"},
  });
}

// --- restricted mode off (unit tests only): what the statements mean

void ExpectUnrestrictedErrors(std::vector<ErrorRow> const& rows) {
  for (ErrorRow const& row : rows)
    EXPECT_EQ(Errors(Translate(row.script, Unrestricted)), row.errors) << row.script;
}

TEST(UnrestrictedDeclare, Errors) {
  ExpectUnrestrictedErrors({
      {"Sub S()\n  Declare Function F Lib \"m\" (x As Double) As Double\nEnd Sub\n", ""},
      {"Sub S()\n  Declare Function F Lib \"m\" (s As String) As String\nEnd Sub\n", "2:51 2:51"},
      {"Sub S()\n  Declare Function F Lib \"PlugIn:m\" (s As String) As String\nEnd Sub\n", ""},
      {"Module M\n  Declare Sub F Lib \"m\" (a() As Integer, o As Object, v As Variant)\nEnd Module\n",
       "2:49 2:50 2:50"},
      {"Sub S()\n  Declare Sub F Lib \"m\" (ByRef s As String)\nEnd Sub\n", "2:51"},
      {"Const L = \"libm\"\nSub S()\n  Declare Sub F Lib L\n  F\nEnd Sub\n", ""},
      {"Const L = 3\nSub S()\n  Declare Sub F Lib L\nEnd Sub\n", "3:64"},
      {"Sub S()\n  Declare Sub F Lib Nowhere\nEnd Sub\n", "2:64"},
      {"Sub S()\n  Declare Sub F Lib \"m\" Named \"f\"\nEnd Sub\n", "2:1"},
      {"Module M\n  Declare Function F Lib \"m\"\nEnd Module\n", "2:65"},
      // The field clashes with the declared method (57), the method with the field (22).
      {"Class C\n  Dim F As Integer\n  Declare Sub F Lib \"m\"\nEnd Class\n", "2:57 3:22"},
  });
}

TEST(UnrestrictedDeclare, CallsOfALocalDeclare) {
  std::string const method = "Sub S()\n  ";
  ExpectTacRows({
      {method + "Declare Function F Lib \"m\" (x As Double) As Double\n  Dim y As Double = F(2.0)\nEnd Sub\n",
       "S", "PutParam(Double_2.0) | Call(String_\"F\",_String_\"m\")", false},
      {method + "Declare Function F Lib \"m\" Alias \"g_impl\" (x As Double) As Double\n"
                "  Dim y As Double = F(2.0)\nEnd Sub\n",
       "S", "Call(impl\",_String_\"m\")", false},
      {method + "Declare Sub F Lib \"m\" Alias \"\"\n  F\nEnd Sub\n", "S", "Call(String_\"F\",_String_\"m\")",
       false},
      // Soft: looked up in its library when the call runs.
      {method + "Soft Declare Sub F Lib \"m\" (x As Integer)\n  F(3)\nEnd Sub\n", "S",
       "PutParam(String_\"F\") PutParam(String_\"m\") Intrinsic(Int32_60) PutParam(Int32_3) CallPtr", false},
      // The hidden selector follows the receiving object.
      {method + "Declare Sub O Lib \"m\" Selector \"do:\" (a As Ptr, n As Integer)\n  O(nil, 5)\nEnd Sub\n",
       "S",
       "Call(registerName\") PutParam(Ptr_0) | PutParam(Ptr_t) | PutParam(Int32_5) | "
       "Call(msgSend\",_String_\"m\")",
       false},
      // Assigns and a default value reach the parameters.
      {method + "Declare Sub P Lib \"m\" (i As Integer, Assigns v As Integer)\n  P(1) = 2\nEnd Sub\n", "S",
       "PutParam(Int32_1) | PutParam(Int32_2) | Call(String_\"P\",_String_\"m\")", false},
      {method + "Declare Sub Q Lib \"m\" (i As Integer = 5)\n  Q\nEnd Sub\n", "S",
       "PutParam(Int32_5) | Call(String_\"Q\",_String_\"m\")", false},
  });
}

TEST(UnrestrictedDeclare, OnlyTheMethodSeesItsDeclare) {
  EXPECT_EQ(
      Errors(Translate("Sub S()\n  Declare Sub F Lib \"m\"\nEnd Sub\nSub T()\n  F\nEnd Sub\n", Unrestricted)),
      "5:11");
}

TEST(UnrestrictedPtr, MemoryOperations) {
  std::string const head = "Sub S(p As Ptr)\n  Dim i As Integer\n  ";
  ExpectTacRows({
      {head + "i = p.Int32(4)\nEnd Sub\n", "S", "Peek(Ptr_t) | Store", false},
      {head + "i = p.Int32(4)\nEnd Sub\n", "S", "Peek(Int32_4_->_Int32)", false},
      {head + "p.Int16(2) = 7\nEnd Sub\n", "S", "Cvt(Int32_7,_-_->_Int16) | Poke(Int32_2_->_Ptr)", false},
      {head + "i = p.UInt8\nEnd Sub\n", "S", "Peek(-_->_UInt8)", false},
      {head + "Dim c As CString = p.CString(0)\nEnd Sub\n", "S", "Peek(Int32_0_->_CString)", false},
  });
}

// A structure member gives the structure's address, as a reference to it.
TEST(UnrestrictedPtr, StructuresByAddress) {
  std::string const head =
      "Module K\n  Structure S\n    a As Integer\n  End Structure\n  Sub M(p As Ptr)\n    Dim r As S\n    ";
  std::string const tail = "\n  End Sub\nEnd Module\n";
  ExpectTacRows({
      {head + "r = p.S(16)" + tail, "K.M", "Add(Int32_16_->_K.S) | Peek", false},
      {head + "r = p.S" + tail, "K.M", "Store(Ptr) | Peek(K.S)", false},
      {head + "p.S(4) = r" + tail, "K.M", "Poke(Int32_4_->_Ptr)", false},
  });
}

TEST(UnrestrictedPtr, TheLastOffsetIsUsed) {
  Translation t = Translate("Sub S(p As Ptr)\n  Dim i As Integer = p.Int32(1, 2)\nEnd Sub\n", Unrestricted);
  EXPECT_EQ(Errors(t), "2:6");
  EXPECT_EQ(MatchTac(Function(t, "S"), "Peek(Int32_2_->_Int32)"), "");
}

TEST(UnrestrictedPtr, Errors) {
  ExpectUnrestrictedErrors({
      {"Dim p As Ptr\nDim i As Integer = p.Int32(1, 2)\n", "2:6"},
      {"Dim p As Ptr\np.Int32(4)\n", "2:31"},
      {"Dim p As Ptr\nDim i As Integer = p.Int32(\"x\")\n", "2:2"},
      {"Dim p As Ptr\np.Int32(0) = \"x\"\n", "2:2"},
      // Reference-counted member types are no memory access.
      {"Dim p As Ptr\nDim s As String = p.String(0)\n", "2:11 2:2"},
  });
}

}  // namespace
