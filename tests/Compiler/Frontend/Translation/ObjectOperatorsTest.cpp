// Operator methods, reference and delegate comparison, conversion methods and
// explicit casts: TAC shapes, errors, and scripts run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRun.h"

namespace {

// V has the left forms and a comparison; R answers from the right only;
// Plain has no operator method at all.
char const* const kClasses =
    "Class V\n"
    "  Dim n As Integer\n"
    "  Function Operator_Add(x As V) As V\n    Return Nil\n  End Function\n"
    "  Function Operator_Compare(x As V) As Integer\n    Return 0\n  End Function\n"
    "  Function Operator_Negate() As V\n    Return Nil\n  End Function\n"
    "End Class\n"
    "Class R\n"
    "  Function Operator_AddRight(x As V) As Integer\n    Return 1\n  End Function\n"
    "  Function Operator_Compare(x As V) As Double\n    Return 0\n  End Function\n"
    "End Class\n"
    "Class Plain\nEnd Class\n";

std::string WithClasses(std::string const& body) {
  return std::string(kClasses) + "Sub P(a As V, b As V, r As R, p As Plain, q As Plain)\n" + body + "End Sub\n";
}

}  // namespace

TEST(ObjectOperators, MethodsOfEitherSide) {
  ExpectTacRows({
      {WithClasses("  Dim c As V = a + b\n"), "P%", "CallVirtual !CallVirtual"},
      // Only the right operand's class answers: r.Operator_AddRight(a).
      {WithClasses("  Dim n As Integer = a + r\n"), "P%", "PutParam(R) | PutParam(V) | CallVirtual"},
      {WithClasses("  Dim c As V = -a\n"), "P%", "IfNEI(V) Intrinsic(Int32_104) CallVirtual"},
      // An Int32 comparison result is compared with 0 as it stands.
      {WithClasses("  Dim t As Boolean = a < b\n"), "P%", "CallVirtual !Cvt | LT(Int32_t"},
      // The right operand's Double answer is read the other way round; r > a is r's own answer.
      {WithClasses("  Dim t As Boolean = a < r\n"), "P%", "CallVirtual(Int32_1,_-_->_Double) | LT(Double_0.0,_Double"},
      {WithClasses("  Dim t As Boolean = r > a\n"), "P%", "CallVirtual(Int32_1,_-_->_Double) | LT(Double_0.0,_Double"},
  });
}

TEST(ObjectOperators, ComparisonWithNilAnswersANilReceiverWithoutACall) {
  ExpectTacRows({
      {WithClasses("  Dim t As Boolean = a = Nil\n"), "P%",
       "IfNEI(V) | EQ(Int32_0,_Nil) | Jump | Label CallVirtual EQ Label"},
      {WithClasses("  Dim t As Boolean = a <> b\n"), "P%", "IfNEI | NE(Int32_0,_V) | Jump | Label CallVirtual NE Label"},
  });
}

TEST(ObjectOperators, ReferencesCompareWhenNoClassHasTheMethod) {
  struct Row {
    char const* op;
    char const* line;
  };
  for (Row row : {Row{"=", "EQ(Plain_t"}, Row{"<>", "NE(Plain_t"}, Row{"<", "LT(Plain_t43,_Plain_t42)"},
                  Row{">", "LT(Plain_t42,_Plain_t43)"}, Row{"<=", "LE(Plain_t43"}, Row{">=", "LE(Plain_t42"}}) {
    SCOPED_TRACE(row.op);
    ExpectTacRows({{WithClasses(std::string("  Dim t As Boolean = p ") + row.op + " q\n"), "P%",
                    std::string("!CallVirtual ") + row.line}});
  }
  ExpectTacRows({{WithClasses("  Dim v As Variant\n  Dim t As Boolean = p = v\n"), "P%", "!CallVirtual EQ(Plain_t43,_Variant"}});
}

TEST(ObjectOperators, MissingMethodsAreReported) {
  // The empty result draws a mismatch of its own where it is stored: only the first error counts.
  for (char const* line : {"Dim c As Plain = p + q", "Dim t As Boolean = Not a", "Dim c As Plain = -p",
                           "Dim t As Boolean = p And q", "Dim t As Boolean = p < 3"}) {
    Translation t = Translate(WithClasses(std::string("  ") + line + "\n"));
    EXPECT_EQ(Errors(t).substr(0, Errors(t).find(' ')), "24:12") << line;
  }
}

TEST(DelegateComparison, TheRuntimeDecidesEquality) {
  std::string const script =
      "Module M\n  Delegate Sub D()\n  Sub P(x As D, y As D)\n    Dim t As Boolean = x = y\n"
      "    Dim u As Boolean = x <> Nil\n  End Sub\nEnd Module\n";
  ExpectTacRows({{script, "M.P",
                  "PutParam | PutParam | Intrinsic(Int32_118,_-_->_Boolean) "
                  "PutParam | PutParam(Nil) | Intrinsic(Int32_118) | EQ(Boolean_t"}});
  ExpectErrorRows({{"Module M\n  Delegate Sub D()\n  Sub P(x As D, y As D)\n    Dim t As Boolean = x < y\n"
                    "  End Sub\nEnd Module\n", "4:12"}});
}

TEST(Typecasts, ObjectCastsAreCheckedAndScalarsKeepTheirBits) {
  ExpectTacRows({
      {WithClasses("  Dim o As Object = a\n  Dim c As V = V(o)\n"), "P%",
       "Call(Lookup%x%) PutParam(Object) | PutParam(Class) | Intrinsic(Int32_58,_-_->_V)"},
      // A Variant gives up its object before the check.
      {WithClasses("  Dim w As Variant\n  Dim c As V = V(w)\n"), "P%",
       "PutParam(Variant) | Intrinsic(Int32_73) Intrinsic(Int32_58)"},
      {"Sub P(n As Integer)\n  Dim u As UInt32 = UInt32(n)\n  Dim c As Color = Color(n)\nEnd Sub\n", "P%",
       "Store(Int32_t3,_-_->_UInt32) Store(Int32_t3,_-_->_Color)"},
      // Required as a class, a Variant goes through the same checked cast.
      {WithClasses("  Dim w As Variant\n  Dim c As V = w\n"), "P%", "Intrinsic(Int32_73) Intrinsic(Int32_58)"},
  });
  ExpectErrorRows({
      {"Sub P(n As Integer)\n  Dim b As Int16 = Int16(n)\nEnd Sub\n", "2:2[Int16|Int32]"},
      {"Sub P(d As Double)\n  Dim n As Integer = Integer(d)\nEnd Sub\n", "2:2[Int32|Double]"},
      {"Sub P(n As Integer)\n  Dim d As Double = Double(n)\nEnd Sub\n", "2:2[Class|Double]"},
      // Two arguments: reported, and the cast goes on with the first.
      {"Sub P(n As Integer)\n  Dim u As UInt32 = UInt32(n, n)\nEnd Sub\n", "2:6"},
  }, true);
}

TEST(ConversionMethods, FromConvertersWinAndAreAskedOnce) {
  std::string const classes =
      "Class T\n  Sub Operator_Convert(x As S)\n  End Sub\nEnd Class\n"
      "Class S\n  Function Operator_Convert() As T\n    Return Nil\n  End Function\nEnd Class\n";
  ExpectTacRows({
      {classes + "Sub P(s As S)\n  Dim t As T = s\nEnd Sub\n", "P%", "CallVirtual !CallVirtual"},
      // A to-converter initialises a new instance of the target from the value.
      {"Class T\n  Sub Operator_Convert(n As Integer)\n  End Sub\nEnd Class\n"
       "Sub P()\n  Dim t As T = 5\nEnd Sub\n", "P", "Call(Lookup%x%) PutParam(T) | PutParam(Int32_5) | CallVirtual"},
  });
  ExpectErrorRows({
      // Two fitting converters: ambiguous, the first is used.
      {"Class U\nEnd Class\nClass T\n  Inherits U\nEnd Class\n"
       "Class S\n  Function Operator_Convert() As T\n    Return Nil\n  End Function\n"
       "  Function Operator_Convert() As U\n    Return Nil\n  End Function\nEnd Class\n"
       "Sub P(s As S)\n  Dim u As U = s\nEnd Sub\n", "15:24"},
      // A converter returning its own class is no candidate.
      {"Class S\n  Function Operator_Convert() As S\n    Return Nil\n  End Function\nEnd Class\n"
       "Sub P(s As S)\n  Dim n As Integer = s\nEnd Sub\n", "7:2"},
      // Converters leading to each other: a third type finds none, and no recursion.
      {"Class A\n  Function Operator_Convert() As B\n    Return Nil\n  End Function\nEnd Class\n"
       "Class B\n  Function Operator_Convert() As A\n    Return Nil\n  End Function\nEnd Class\n"
       "Sub P(a As A)\n  Dim n As Integer = a\nEnd Sub\n", "12:2"},
  });
}

// ---- run ----


TEST(ObjectOperatorsRun, OverloadedOperatorsAndCasts) {
  std::string const script = ScriptFile("classes/operator_methods");
  EXPECT_EQ(RunReports(script), ExpectedReports("classes/operator_methods"));
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}
