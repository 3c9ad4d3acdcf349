// Constant folding: the fold table of the binary operators on constants,
// the folds kept although run time computes otherwise, the combinations left
// to run time so the compiler never faults, negation, and the readers and
// writers of constant values at their edges (the sanitizer build checks that
// none of them overflows).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "OperandFixture.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Expressions.h"

namespace {

struct FoldRow {
  SemBase* a;
  unsigned long op;
  SemBase* b;
  char const* expected;  // the folded constant, or "run time: <opcodes>"
};

class FoldingTest : public OperandFixture {
 protected:
  // The folded constant as printed, or "run time: <opcodes>" when not folded.
  std::string Fold(SemBase* a, unsigned long op, SemBase* b) {
    SemBase* node = CompileBinop(a, op, b);
    if (node->IsConstant() && !node->Code()) return Operand(node);
    return "run time: " + Ops(node);
  }
  template <size_t N>
  void ExpectFolds(FoldRow const (&rows)[N]) {
    for (FoldRow const& row : rows)
      EXPECT_EQ(row.expected, Fold(row.a, row.op, row.b))
          << Operand(row.a) << " " << row.op << " " << Operand(row.b);
  }
  static double NaN() { return std::numeric_limits<double>::quiet_NaN(); }
};

TEST_F(FoldingTest, FoldTable) {
  FoldRow const rows[] = {
      // Signed 32- and 64-bit.
      {Int(2147483647), '+', Int(1), "Int32 -2147483648"},
      {Int(-2147483647 - 1), '-', Int(1), "Int32 2147483647"},
      {Int(65536), '*', Int(65536), "Int32 0"},
      {Int(7), '/', Int(2), "Double 3.5"},
      {Int(1), '/', Int(0), "Double inf.0"},
      {Int(2), '^', Int(10), "Double 1024.0"},
      {Int(-7), '\\', Int(2), "Int32 -3"},
      {Int(-7), kOpMod, Int(2), "Int32 -1"},
      {Int(-2147483647 - 1), '\\', Int(-1), "Int32 -2147483648"},
      {Int(-2147483647 - 1), kOpMod, Int(-1), "Int32 0"},
      {Int(3), '<', Int(-3), "Boolean False"},
      {Int(3), kOpGE, Int(3), "Boolean True"},
      {Long(LLONG_MAX), '+', Int(1), "Int64 -9223372036854775808"},
      {Long(LLONG_MIN), '\\', Long(-1), "Int64 -9223372036854775808"},
      {Long(LLONG_MIN), kOpMod, Long(-1), "Int64 0"},
      {Long(LLONG_MIN), '*', Long(-1), "Int64 -9223372036854775808"},
      {Long(1LL << 40), '>', Int(0), "Boolean True"},
      // Unsigned, with UInt32 operands read as the run time converts them.
      {Int(-1, kUInt32Type), '+', Int(1, kUInt32Type), "UInt32 0"},
      {Int(-1, kUInt32Type), '>', Int(1, kUInt32Type), "Boolean True"},
      {Int(-1, kUInt32Type), '=', Int(-1), "Boolean True"},
      {Int(-1, kUInt32Type), '/', Int(1, kUInt32Type), "Double 4.29497e+09"},
      {Long(-1, kUInt64Type), '+', Int(1, kUInt32Type), "UInt64 0"},
      {Int(7, kUInt32Type), kOpMod, Int(4, kUInt32Type), "UInt32 3"},
      // Floating.
      {Dbl(7.9), '\\', Dbl(2.2), "Int32 3"},
      {Dbl(7.5), kOpMod, Int(2), "Int32 1"},
      {Dbl(1.5), '+', Int(1), "Double 2.5"},
      {Dbl(NaN()), '=', Dbl(NaN()), "Boolean False"},
      {Dbl(NaN()), kOpNE, Dbl(1), "Boolean True"},
      {Dbl(NaN()), '<', Dbl(1), "Boolean False"},
      {Dbl(NaN()), kOpGE, Dbl(1), "Boolean False"},
      {Dbl(-1), '/', Dbl(0), "Double -inf.0"},
      {Dbl(1e300), '*', Dbl(1e300), "Double inf.0"},
      // Strings, Booleans, Colors.
      {Str("ab"), '+', Str("cd"), "String \"abcd\""},
      {Str("b"), '>', Str("A"), "Boolean True"},
      {Str("abc"), kOpLE, Str("ABD"), "Boolean True"},
      {Bool(true), '=', Bool(true), "Boolean True"},
      {Bool(true), kOpNE, Bool(false), "Boolean True"},
      {Const(IRValue::SInt32(0x102030), T(kColorType)), '=',
       Const(IRValue::SInt32(0x102030), T(kColorType)), "Boolean True"},
  };
  ExpectFolds(rows);
  EXPECT_TRUE(Codes().empty());
}

// The folds the compiler has always made, although the same operation at
// run time gives another result.
TEST_F(FoldingTest, FoldsThatDifferFromRunTime) {
  FoldRow const rows[] = {
      // Run time: a 32-bit \ by zero gives 0.
      {Int(7), '\\', Int(0), "Int32 2147483647"},
      {Int(0), '\\', Int(0), "Int32 2147483647"},
      {Int(-7), '\\', Int(0), "Int32 -2147483648"},
      {Long(-7), '\\', Long(0), "Int64 -2147483648"},
      {Int(7, kUInt32Type), '\\', Int(0, kUInt32Type), "UInt32 2147483647"},
      {Dbl(7.5), '\\', Dbl(0.2), "Int32 2147483647"},
      // Run time: / and ^ on Singles give Doubles.
      {Sgl(1), '/', Sgl(4), "Single 0.25"},
      {Sgl(2), '^', Sgl(3), "Single 8.0"},
      {Sgl(3e38f), '*', Sgl(10), "Single inf.0"},
      // Run time: strings compare with case.
      {Str("abc"), '=', Str("ABC"), "Boolean True"},
  };
  ExpectFolds(rows);
}

TEST_F(FoldingTest, LeftToRunTime) {
  std::string long3000(3000, 'x');
  FoldRow const rows[] = {
      // Narrow and Currency common types never fold.
      {Int(1, kSInt8Type), '+', Int(2, kSInt8Type), "run time: Add"},
      {Int(1, kUInt16Type), '*', Int(2, kUInt16Type), "run time: Mul"},
      {Cur(10000), '+', Cur(20000), "run time: Add"},
      // Zero divisors of Mod, and floating \ whose operands leave Int32.
      {Int(7), kOpMod, Int(0), "run time: Mod"},
      {Int(7, kUInt32Type), kOpMod, Int(0, kUInt32Type), "run time: Mod"},
      {Long(7), kOpMod, Long(0), "run time: Mod"},
      {Dbl(7.5), kOpMod, Dbl(0.5), "run time: Mod"},
      {Dbl(1e12), '\\', Int(3), "run time: Cvt Div"},
      {Dbl(NaN()), kOpMod, Int(3), "run time: Cvt Mod"},
      // Too long a text, and operators strings do not fold.
      {Str(long3000.c_str()), '+', Str(long3000.c_str()),
       "run time: Store Zero Unlock PutParam PutParam Intrinsic"},
  };
  ExpectFolds(rows);
  EXPECT_TRUE(Codes().empty());
  // Just at the limit it still folds.
  std::string half(2048, 'y');
  EXPECT_EQ(4096, CompileBinop(Str(half.c_str()), '+', Str(half.c_str()))->GetValue().uString.Length());
}

TEST_F(FoldingTest, NarrowAndCurrencyConstantsWidenByTheirOwnType) {
  FoldRow const rows[] = {
      {Int(-5, kSInt16Type), '+', Int(1), "Int32 -4"},
      {Int(65535, kUInt16Type), '+', Int(1), "Int32 65536"},
      {Int(200, kUInt8Type), '>', Int(-1, kSInt8Type), "Boolean True"},
      {Int(-1, kSInt8Type), '*', Long(3), "Int64 -3"},
      {Cur(15000), '+', Dbl(1), "Double 2.5"},
      {Cur(-25000), '<', Sgl(-2), "Boolean True"},
  };
  ExpectFolds(rows);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(FoldingTest, ConstantsOfTheWrongKindAreNotRead) {
  // Nil takes the other side's type, but is no number, text or truth value:
  // the conversion reports the mismatch and nothing asserts.
  struct Row {
    SemBase* a;
    SemBase* b;
  } const rows[] = {
      {Nil(), Int(1)}, {Dbl(2), Nil()}, {Nil(), Str("a")}, {Bool(true), Nil()},
      {Nil(), Const(IRValue::SInt32(1), T(kColorType))}, {Int(-1, kUInt32Type), Nil()},
  };
  for (Row const& row : rows) {
    delegate.errors.clear();
    CompileBinop(row.a, '=', row.b);
    EXPECT_EQ((std::vector<int>{2}), Codes()) << Operand(row.a) << " = " << Operand(row.b);
  }
}

TEST_F(FoldingTest, Negation) {
  struct Row {
    SemBase* arg;
    char const* expected;  // null: error 12
  } const rows[] = {
      {Int(5), "Int32 -5"},
      {Int(-2147483647 - 1), "Int32 -2147483648"},
      {Long(LLONG_MIN), "Int64 -9223372036854775808"},
      {Dbl(2.5), "Double -2.5"},
      {Sgl(0.5f), "Single -0.5"},
      {Int(5, kUInt32Type), nullptr},
      {Cur(10000), nullptr},
      {Int(5, kSInt16Type), nullptr},
      {Bool(true), nullptr},
      {Str("abc"), nullptr},
      {Nil(), nullptr},
  };
  for (Row const& row : rows) {
    delegate.errors.clear();
    SemBase* node = CompileNegation(row.arg);
    if (row.expected) {
      EXPECT_EQ(row.expected, Operand(node));
      EXPECT_TRUE(Codes().empty());
    } else {
      EXPECT_EQ((std::vector<int>{12}), Codes()) << Operand(row.arg);
      EXPECT_EQ(row.arg->GetType(), node->GetType());
    }
  }
}

TEST_F(FoldingTest, ReadingAndWritingConstantsSaturates) {
  EXPECT_EQ(-3, ConvertSemValue<long long>(Dbl(-3.9)));
  EXPECT_EQ(ULLONG_MAX, ConvertSemValue<unsigned long long>(Dbl(-1)));
  EXPECT_EQ(1ULL << 63, ConvertSemValue<unsigned long long>(Dbl(9223372036854775808.0)));
  EXPECT_EQ(LLONG_MAX, ConvertSemValue<long long>(Dbl(1e300)));
  EXPECT_EQ(ULLONG_MAX, ConvertSemValue<unsigned long long>(Dbl(1e300)));
  EXPECT_EQ(0, ConvertSemValue<long long>(Dbl(NaN())));
  EXPECT_EQ(4294967295.0, ConvertSemValue<double>(Int(-1, kUInt32Type)));
  EXPECT_EQ(-1.0, ConvertSemValue<double>(Int(-1)));
  EXPECT_EQ(1, ConvertSemValue<long long>(Cur(19999)));
  EXPECT_EQ(1.9999, ConvertSemValue<double>(Cur(19999)));
  EXPECT_EQ("Int32 2147483647", Operand(MakeSemValue<double>(1e300, T(kSInt32Type), nullptr)));
  EXPECT_EQ("UInt64 18446744073709551615", Operand(MakeSemValue<double>(1e300, T(kUInt64Type), nullptr)));
  EXPECT_EQ("UInt32 0", Operand(MakeSemValue<double>(-5, T(kUInt32Type), nullptr)));
  EXPECT_EQ("Single inf.0", Operand(MakeSemValue<double>(1e300, T(kSingleType), nullptr)));
  EXPECT_EQ("Single 1.84467e+19", Operand(MakeSemValue<unsigned long long>(ULLONG_MAX, T(kSingleType), nullptr)));
  EXPECT_EQ("UInt32 4294967295", Operand(MakeSemValue<long long>(-1, T(kUInt32Type), nullptr)));
}

}  // namespace
