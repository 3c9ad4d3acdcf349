// Random expressions of every operator over constants and variables of
// every operand type, stored into variables of every type and used as #if
// conditions: the compile road never stops the process (no assertion, and in
// the sanitizer build no undefined behaviour), and a script without
// compile errors always yields a module.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "TranslationHarness.h"

namespace {

TEST(OperatorRobustness, RandomExpressionsCompileOrReportErrors) {
  char const* const atoms[] = {
      "1", "0", "-1", "2147483647", "&hFFFFFFFF", "&h0", "9223372036854775807", "1.5", "0.0",
      "-2.5", "1e300", "\"ab\"", "\"\"", "True", "False", "Nil", "&c102030", "i8", "u8", "i16",
      "u16", "i32", "u32", "i64", "u64", "sg", "db", "cu", "st", "bo", "co", "pt", "G()"};
  char const* const operators[] = {"+", "-", "*", "/", "\\", " Mod ", "^", "=", "<>", "<", ">",
                                   "<=", ">=", " And ", " Or ", " Xor "};
  char const* const targets[] = {"Integer", "Int8", "UInt32", "Int64", "Double", "Single",
                                 "Currency", "String", "Boolean", "Color", "Ptr", "UInt64",
                                 "Int16", "UInt16", "WString"};
  std::string const declarations =
      "Dim i8 As Int8\nDim u8 As UInt8\nDim i16 As Int16\nDim u16 As UInt16\nDim i32 As Int32\n"
      "Dim u32 As UInt32\nDim i64 As Int64\nDim u64 As UInt64\nDim sg As Single\nDim db As Double\n"
      "Dim cu As Currency\nDim st As String\nDim bo As Boolean\nDim co As Color\nDim pt As Ptr\n"
      "Function G() As String\nEnd Function\n";
  std::mt19937 random(20261227);
  auto pick = [&random](auto const& list) { return list[random() % (sizeof list / sizeof list[0])]; };
  std::function<std::string(int)> expression = [&](int depth) -> std::string {
    unsigned int kind = random() % 10;
    if (depth > 2 || kind < 3) return pick(atoms);
    if (kind == 3) return "-" + expression(depth + 1);
    if (kind == 4) return "Not " + expression(depth + 1);
    if (kind == 5) return "(" + expression(depth + 1) + ")";
    return expression(depth + 1) + pick(operators) + expression(depth + 1);
  };
  int compiled = 0;
  for (int n = 0; n < 400; ++n) {
    std::string script = declarations + "Dim z As " + pick(targets) + " = " + expression(0) + "\n";
    if (n % 8 == 0) script += "#if " + expression(1) + "\nDim q As Integer\n#endif\n";
    RoadResult road = RunRoad(script, nullptr, kRuntimeClasses);
    if (road.errors.empty()) {
      EXPECT_TRUE(road.compiled) << script << QxcOutput(road, false);
    }
    if (road.compiled) ++compiled;
  }
  // Enough of them are free of errors to reach code generation.
  EXPECT_GT(compiled, 40);
}

}  // namespace
