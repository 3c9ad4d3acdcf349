// Variant operators and members, boxing and unboxing: TAC shapes, errors,
// and a script run against stand-ins of the host's Variant entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "ScriptRun.h"

namespace {

std::string InSub(std::string const& body) {
  return "Sub P(v As Variant, w As Variant, s As Int16, o As Object)\n" + body + "End Sub\n";
}

}  // namespace

// The matcher settles on the first PutParam of P, so the unary rows also prove that a single
// operand is passed: a second PutParam would stand where the Intrinsic is expected. In the first
// row no further Intrinsic may come before the result is locked.
TEST(VariantOperators, OneEntryPerOperatorOnBoxedOperands) {
  ExpectTacRows({
      {InSub("  Dim x As Variant = v + w\n"), "P",
       "PutParam(Variant) | PutParam(Variant) | Intrinsic(Int32_79) !Intrinsic Lock(Variant)"},
      {InSub("  Dim x As Variant = v Mod w\n"), "P", "PutParam | PutParam | Intrinsic(Int32_84)"},
      {InSub("  Dim x As Variant = v ^ w\n"), "P", "PutParam | PutParam | Intrinsic(Int32_86)"},
      {InSub("  Dim x As Variant = v * w\n"), "P", "PutParam | PutParam | Intrinsic(Int32_81)"},
      {InSub("  Dim x As Variant = v And w\n"), "P", "PutParam | PutParam | Intrinsic(Int32_87)"},
      {InSub("  Dim x As Variant = v Or w\n"), "P", "PutParam | PutParam | Intrinsic(Int32_88)"},
      {InSub("  Dim x As Variant = Not v\n"), "P", "PutParam(Variant) | Intrinsic(Int32_89)"},
      {InSub("  Dim x As Variant = -v\n"), "P", "PutParam(Variant) | Intrinsic(Int32_85)"},
  });
}

// One three-way entry, 78, serves all six operators, and the line right after it tests the result:
// < and > both become LT, <= and >= both become LE.
TEST(VariantOperators, ComparisonsTestTheThreeWayResult) {
  struct Row {
    char const* op;
    char const* line;
  };
  for (Row row : {Row{"=", "EQ(Int32_t"}, Row{"<>", "NE(Int32_t"},
                  Row{"<", "LT(Int32_t"}, Row{"<=", "LE(Int32_t"},
                  Row{">", "LT(Int32_0,"}, Row{">=", "LE(Int32_0,"}}) {
    SCOPED_TRACE(row.op);
    ExpectTacRows({{InSub(std::string("  Dim b As Boolean = v ") + row.op + " w\n"), "P",
                    std::string("PutParam | PutParam | Intrinsic(Int32_78) | ") + row.line}});
  }
}

// The row allows no second error, so storing the refused result in x must stay silent.
TEST(VariantOperators, OperatorsWithoutAnEntryAreRefused) {
  ExpectErrorRows({
      {InSub("  Dim x As Variant = v Xor w\n"), "2:12"},
  });
}

// The IntegerValue row needs entry 66 twice, each member making its own call, and the lower-case
// stringvalue shows that member names ignore case. In the constants row the sum must arrive as the
// single value 24 with no PutParam before it, so v is not passed to anything.
TEST(VariantMembers, MembersCallTheirEntryOnTheReceiver) {
  ExpectTacRows({
      {InSub("  Dim n As Integer = v.Type\n"), "P", "PutParam(Variant_t6) | Intrinsic(Int32_61)"},
      {InSub("  Dim n As Integer = v.IntegerValue + v.Int32Value\n"), "P",
       "Intrinsic(Int32_66) PutParam(Variant_t6) | Intrinsic(Int32_66)"},
      {InSub("  Dim t As String = v.stringvalue\n"), "P", "PutParam(Variant_t6) | Intrinsic(Int32_74)"},
      {InSub("  Dim b As Boolean = v.IsNull\n"), "P", "Intrinsic(Int32_63)"},
      // Equals boxes its argument and passes it after the receiver.
      {InSub("  Dim b As Boolean = v.Equals(3)\n"), "P",
       "PutParam(Int32_3) | Intrinsic(Int32_90) PutParam(Variant_t6) | PutParam(Variant) "
       "| Intrinsic(Int32_65)"},
      // Type constants through a value and through the type name.
      {InSub("  Dim n As Integer = v.TypeString + Variant.typecolor\n"), "P",
       "!PutParam Store(Int32_24)"},
  });
}

// Each misuse draws exactly one error: StringValue(1) is reported for its argument, with no
// mismatch added for the Integer it is stored in. The last row declares Date inside a module and
// still expects the member to be missing, since only a global Date counts.
TEST(VariantMembers, MisusedMembersAreReported) {
  ExpectErrorRows({
      {InSub("  Dim n As Integer = v.StringValue(1)\n"), "2:6"},
      {InSub("  Dim n As Integer = v.Equals\n"), "2:7"},
      {InSub("  Dim n As Integer = v.Equals(1, 2)\n"), "2:6"},
      {InSub("  Dim n As Integer = v.TypeString(1)\n"), "2:6"},
      {InSub("  Dim n As Integer = v.Nothing\n"), "2:11"},
      {InSub("  v.Type = 3\n"), "2:70"},
      {InSub("  v.IsNull\n"), "2:31"},
      // No Date type in the global table: the member is not there.
      {InSub("  Dim n As Integer = v.DateValue\n"), "2:11"},
      {"Module M\n  Class Date\n  End Class\n  Sub P(v As Variant)\n    Dim n As Integer = v.DateValue\n"
       "  End Sub\nEnd Module\n", "5:11"},
  });
  // The type name offers its constants only (the empty result draws a
  // mismatch of its own where a value is stored).
  for (auto row : {std::make_pair("Variant.StringValue", "2:11"), std::make_pair("Variant.TypeNil(2)", "2:6"),
                   std::make_pair("Variant.Nothing", "2:11")}) {
    Translation t = Translate(InSub(std::string("  Dim n As Integer = ") + row.first + "\n"));
    // Keeps the text before the first space, which is the first error; with a single error find
    // returns npos and the whole string is compared.
    EXPECT_EQ(Errors(t).substr(0, Errors(t).find(' ')), row.second) << row.first;
  }
}

// The counterpart of the missing DateValue above: with Date declared globally the member exists,
// and its entry's result is typed as that class.
TEST(VariantMembers, DateValueTakesTheGlobalDateType) {
  ExpectTacRows({{"Class Date\nEnd Class\n" + InSub("  Dim d As Date = v.DateValue\n"), "P",
                  "PutParam(Variant_t11) | Intrinsic(Int32_76,_-_->_Date)"}});
}

// StringValue with an argument is an error on its own, as the rows above show, but here an
// extension method accepts the argument and the call goes to it. The prefix is "M.P" because the
// link name of a module's method starts with the module.
TEST(VariantMembers, AnExtensionMethodTakesAMisusedName) {
  ExpectTacRows({{"Module M\n  Function StringValue(Extends x As Variant, n As Integer) As String\n"
                  "    Return \"\"\n  End Function\n"
                  "  Sub P(v As Variant)\n    Dim t As String = v.StringValue(2)\n  End Sub\nEnd Module\n",
                  "M.P", "PutParam(Int32_2) | Call(StringValue)"}});
}

// The script boxes x first and unboxes v second, and the pattern asks for the entries in that
// order. Types may share a pair: Int8 and Integer both use 90 and 66, UInt16 and UInt32 both 91
// and 67.
TEST(VariantBoxing, EachTypeItsEntry) {
  struct Row {
    char const* type;
    char const* box;
    char const* unbox;
  };
  for (Row row : {Row{"Boolean", "100", "75"}, Row{"Int8", "90", "66"}, Row{"UInt16", "91", "67"},
                  Row{"Integer", "90", "66"}, Row{"UInt32", "91", "67"}, Row{"Int64", "92", "68"},
                  Row{"UInt64", "93", "69"}, Row{"Single", "95", "71"}, Row{"Double", "96", "72"},
                  Row{"Currency", "97", "77"}, Row{"String", "99", "74"}, Row{"Color", "94", "70"},
                  Row{"Object", "98", "73"}}) {
    SCOPED_TRACE(row.type);
    std::string script = std::string("Sub P(v As Variant, x As ") + row.type +
                         ")\n  Dim w As Variant = x\n  x = v\nEnd Sub\n";
    ExpectTacRows({{script, "P",
                    std::string("PutParam Intrinsic(Int32_") + row.box + ") PutParam(Variant_t4) | Intrinsic(Int32_" +
                        row.unbox + ")"}});
  }
  ExpectTacRows({
      // Narrow integers unbox through the 32-bit entry into a wide temporary.
      {InSub("  s = v\n"), "P", "PutParam(Variant_t6) | Intrinsic(Int32_66)_->_Int32 | Store(Int16) | Store(Int16_t4)"},
      // Nil boxes as the nil object.
      {InSub("  w = Nil\n"), "P", "PutParam(Nil) | Intrinsic(Int32_98)"},
  });
}

// The texts name the target first and the source second, so the first two rows carry the same
// number with the types swapped. They are compared here because the number alone would not tell
// the directions apart.
TEST(VariantBoxing, TypesWithoutAnEntryAreRefused) {
  ExpectErrorRows({
      {"Sub P(v As Variant, p As Ptr)\n  v = p\nEnd Sub\n", "2:2[Variant|Ptr]"},
      {"Sub P(v As Variant, p As Ptr)\n  p = v\nEnd Sub\n", "2:2[Ptr|Variant]"},
      {"Sub P(v As Variant, a() As Integer)\n  v = a\nEnd Sub\n", "2:2[Variant|Int32()]"},
  }, true);
}

// ---- run, with a small stand-in for the host's Variant entries ----

namespace {

// A boxed Int32: an object of a class made during the run (the run's end
// empties the class list), its value after the header.
RuntimeClass* sBoxClass = nullptr;

// The offset of 24 and the four bytes of the value make up the instanceSize of 28 set in BoxInt32;
// the two must change together.
int32_t& Content(RuntimeObject* box) { return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(box) + 24); }
// A null box reads as 0, so the operators below accept Nil operands and a box that could not be
// allocated.
int32_t ValueOf(RuntimeObject* v) { return v ? Content(v) : 0; }

// Creates the class on the first box of a run and sets its size before any object is made from it,
// since the object needs room for the value. If no object can be made, null is returned.
extern "C" RuntimeObject* BoxInt32(int32_t n) {
  if (!sBoxClass) {
    sBoxClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    sBoxClass->instanceSize = 28;
  }
  RuntimeObject* box = RuntimeNewObject(sBoxClass);
  if (box) Content(box) = n;
  return box;
}
extern "C" RuntimeObject* BoxAdd(RuntimeObject* a, RuntimeObject* b) { return BoxInt32(ValueOf(a) + ValueOf(b)); }
extern "C" RuntimeObject* BoxMultiply(RuntimeObject* a, RuntimeObject* b) {
  return BoxInt32(ValueOf(a) * ValueOf(b));
}
extern "C" RuntimeObject* BoxNegate(RuntimeObject* a) { return BoxInt32(-ValueOf(a)); }
// Compares instead of subtracting, so operands far apart cannot overflow. For 6 and 7 it returns
// -1, which makes a < b true and a >= b false.
extern "C" int32_t BoxCompare(RuntimeObject* a, RuntimeObject* b) {
  return ValueOf(a) < ValueOf(b) ? -1 : ValueOf(a) > ValueOf(b) ? 1 : 0;
}
extern "C" int32_t BoxToInt32(RuntimeObject* v) { return ValueOf(v); }

}  // namespace

// With 6 and 7, c is 42 and -a + b is 1. In a + 1 the literal is boxed before VariantAdd runs, and
// the sum 7 is unboxed into n. Assigning c to an Int16 goes through the 32-bit entry and is
// narrowed afterwards.
TEST(VariantRun, ArithmeticComparisonAndUnboxingThroughTheHostEntries) {
  std::string const script =
      "Dim a As Variant = 6\n"
      "Dim b As Variant = 7\n"
      "Dim c As Variant = a * b\n"
      "Report(c.IntegerValue)\n"
      "Report(-a + b)\n"
      "ReportTruth(a < b)\nReportTruth(a >= b)\nReportTruth(a = a)\n"
      "Dim n As Integer = a + 1\n"
      "Report(n)\n"
      "Dim s As Int16 = c\n"
      "Report(s)\n";
  // A class left from an earlier run is no longer in the class list, so the pointer is cleared to
  // make BoxInt32 create a new one within this run.
  sBoxClass = nullptr;
  std::vector<std::string> reports =
      RunReports(script, {{"Int32ToVariant", (void*)&BoxInt32},
                          {"VariantAdd", (void*)&BoxAdd},
                          {"VariantMultiply", (void*)&BoxMultiply},
                          {"VariantNegate", (void*)&BoxNegate},
                          {"VariantCompare", (void*)&BoxCompare},
                          {"VariantToInt32", (void*)&BoxToInt32}});
  EXPECT_EQ(reports, (std::vector<std::string>{"42", "1", "True", "False", "True", "7", "42"}));
  // Counts temporaries too: the boxes for -a and for the literal 1 must have been released as well
  // as those held by a, b and c.
  EXPECT_EQ(ObjectsLeftByLastRun(), 0);
}
