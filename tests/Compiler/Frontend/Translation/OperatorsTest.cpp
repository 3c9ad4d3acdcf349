// Binary, logical, bitwise and unary operators below the grammar: the
// opcode by operand class, result types, evaluation order, the string path,
// short-circuit And/Or, and the errors each operator reports.
#include <gtest/gtest.h>

#include <functional>

#include "OperandFixture.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Expressions.h"
#include "Compiler/Frontend/ObjectExpressions.h"
#include "Compiler/Frontend/VariantType.h"

namespace {

// Runs operator translators directly on operand nodes and compares the emitted TAC, the result
// type and the recorded error codes with expected text. Binop folds all three into one string, so
// a table row can pin a whole operator case: for Int8 + Int32 it gives "Cvt Add : Int32". Nodes of
// one test share the fixture's context, so errors and label numbers carry on from one compile to
// the next unless they are cleared.
class OperatorsTest : public OperandFixture {
 protected:
  // The opcodes of an operator on two fresh variables and its result type.
  std::string Binop(SimpleDataType a, unsigned long op, SimpleDataType b) {
    // Without this, errors from an earlier row would be appended to the result of this one.
    delegate.errors.clear();
    // C++ leaves the order in which the two Var calls run open, so either may get the lower
    // variable name. Ops drops operands, which keeps the result independent of that.
    SemBase* node = CompileBinop(Var(a), op, Var(b));
    std::string errors;
    // One suffix per recorded error, so a repeated code shows twice: String / String reports 2 for
    // each operand and ends in " error 2 error 2".
    for (int code : Codes()) errors += " error " + std::to_string(code);
    return Ops(node) + " : " + node->GetType().ToString().CString() + errors;
  }
};

// A Cvt stands for one operand brought to the operation's type: Int32 / Int32 is computed in
// Double, hence two, while Currency / Currency needs none. A row starting with " : " expects no
// code at all. An error does not always suppress code or type: String / String still emits its
// Div, and String - String stays a String, but Boolean + Int32 ends as Unknown Type.
TEST_F(OperatorsTest, OpcodeAndResultTypeByOperandClass) {
  struct Row {
    SimpleDataType a;
    unsigned long op;
    SimpleDataType b;
    char const* expected;
  } const rows[] = {
      {kSInt32Type, '+', kSInt32Type, "Add : Int32"},
      {kSInt8Type, '+', kSInt32Type, "Cvt Add : Int32"},
      {kSInt8Type, '+', kSInt8Type, "Add : Int8"},
      {kUInt16Type, '-', kUInt32Type, "Cvt Sub : UInt32"},
      {kSInt64Type, '*', kSInt32Type, "Cvt Mul : Int64"},
      {kSInt32Type, '/', kSInt32Type, "Cvt Cvt Div : Double"},
      {kCurrencyType, '/', kCurrencyType, "Div : Currency"},
      {kCurrencyType, '*', kSInt32Type, "Cvt Cvt Mul : Double"},
      {kDoubleType, '\\', kDoubleType, "Cvt Cvt Div : Int32"},
      {kUInt32Type, '\\', kUInt32Type, "Div : UInt32"},
      {kSingleType, kOpMod, kSInt32Type, "Cvt Mod : Int32"},
      {kSInt32Type, '^', kSInt32Type, "Cvt Cvt Pow : Double"},
      {kSingleType, '^', kSingleType, "Cvt Cvt Pow : Double"},
      {kSingleType, '/', kSingleType, "Cvt Cvt Div : Double"},
      {kSingleType, '+', kSingleType, "Add : Single"},
      {kSInt32Type, '<', kSInt32Type, "LT : Boolean"},
      {kSInt32Type, '>', kSInt32Type, "LT : Boolean"},
      {kDoubleType, kOpLE, kDoubleType, "LE : Boolean"},
      {kCurrencyType, kOpGE, kCurrencyType, "LE : Boolean"},
      {kUInt64Type, kOpNE, kUInt64Type, "NE : Boolean"},
      {kPtrType, '-', kPtrType, "Sub : Int32"},
      {kPtrType, '+', kSInt32Type, "Add : Ptr"},
      {kUInt8Type, '+', kPtrType, "Cvt Add : Ptr"},
      {kPtrType, '=', kPtrType, "EQ : Boolean"},
      {kPtrType, '*', kSInt32Type, " : Ptr error 12"},
      {kBooleanType, '=', kBooleanType, "EQ : Boolean"},
      {kBooleanType, '<', kBooleanType, " : Boolean error 12"},
      {kColorType, kOpNE, kColorType, "NE : Boolean"},
      {kColorType, '>', kColorType, " : Boolean error 12"},
      {kColorType, '+', kColorType, " : Color error 12"},
      {kStringType, '+', kStringType, "Store Zero Unlock PutParam PutParam Intrinsic : String"},
      {kStringType, '=', kStringType, "PutParam PutParam Intrinsic EQ : Boolean"},
      {kStringType, '-', kStringType, "Store Zero Unlock : String error 12"},
      {kStringType, '/', kStringType, "Div : Double error 2 error 2"},
      {kStringType, '=', kExternalCStringType, "Store Zero Unlock PutParam Intrinsic PutParam PutParam Intrinsic EQ : Boolean"},
      {kBooleanType, '+', kSInt32Type, " : Unknown Type error 2"},
      {kExternalCStringType, '<', kSInt32Type, " : Unknown Type error 2"},
  };
  // The operator is an unsigned long, so a failure message shows '+' as 43.
  for (Row const& row : rows)
    EXPECT_EQ(row.expected, Binop(row.a, row.op, row.b))
        << IRDataType(row.a).ToString().CString() << " " << row.op << " "
        << IRDataType(row.b).ToString().CString();
}

// There is no greater-than opcode in these results: a > b is emitted as b < a, and the operands'
// code is exchanged along with them. The order matters as soon as operands have side effects, so
// marker calls are used here instead of variables.
TEST_F(OperatorsTest, GreaterThanEvaluatesTheRightOperandFirst) {
  // The markers identify the operands: 2 is the right one, and it fills t0 because its code is
  // emitted first. The t numbers follow the printed code, not the order in which C++ evaluates the
  // two Call arguments.
  EXPECT_EQ("Intrinsic Int32 2, - -> Int32 t0; Intrinsic Int32 1, - -> Int32 t1; "
            "LT Int32 t0, Int32 t1 -> Boolean t2",
            Joined(CompileBinop(Call(T(kSInt32Type), 1), '>', Call(T(kSInt32Type), 2))));
  // LE needs no exchange, so the left operand, marker 1, comes first.
  EXPECT_EQ("Intrinsic Int32 1, - -> Int32 t0; Intrinsic Int32 2, - -> Int32 t1; "
            "LE Int32 t0, Int32 t1 -> Boolean t2",
            Joined(CompileBinop(Call(T(kSInt32Type), 1), kOpLE, Call(T(kSInt32Type), 2))));
  // Strings keep left before right: the exchange is on the test against zero.
  EXPECT_EQ("Intrinsic Int32 1, - -> String t0; Intrinsic Int32 2, - -> String t1; "
            "PutParam String t0, - -> -; PutParam String t1, - -> -; "
            "Intrinsic Int32 37, - -> Int32 t2; LE Int32 0, Int32 t2 -> Boolean t3",
            Joined(CompileBinop(Call(T(kStringType), 1), kOpGE, Call(T(kStringType), 2))));
}

// Intrinsic 37 leaves an Int32 that is compared with 0 using the same operator. For '>' and >= the
// zero moves to the left instead: s > t becomes 0 < t2.
TEST_F(OperatorsTest, StringComparisonsTestTheThreeWayResult) {
  struct Row {
    unsigned long op;
    char const* test;
  } const rows[] = {
      {'=', "EQ Int32 t2, Int32 0"}, {kOpNE, "NE Int32 t2, Int32 0"}, {'<', "LT Int32 t2, Int32 0"},
      {kOpLE, "LE Int32 t2, Int32 0"}, {'>', "LT Int32 0, Int32 t2"}, {kOpGE, "LE Int32 0, Int32 t2"},
  };
  for (Row const& row : rows) {
    std::vector<std::string> lines = Lines(CompileBinop(Var(kStringType), row.op, Var(kStringType)));
    // Two PutParam lines, the Intrinsic and the test. The assertion must be fatal because lines[3]
    // is read next.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(std::string(row.test) + " -> Boolean t3", lines[3]);
  }
  // A constant on one side is a plain operand of the run-time comparison.
  EXPECT_EQ("Store String t1, - -> String t0; Zero -, - -> String t1; Unlock String t0, - -> -; "
            "PutParam String \"abc\", - -> -; PutParam String t2, - -> -; "
            "Intrinsic Int32 38, - -> String t1",
            Joined(CompileBinop(Str("abc"), '+', Var(kStringType))));
}

// A null operand on either side, or as the sole operand, still yields a node, so callers can ask
// for its type. Arithmetic gives no type, while And and Not remain Boolean.
TEST_F(OperatorsTest, MissingOperandsAndConstantsThatStayOperands) {
  EXPECT_EQ(kNoType, CompileBinop(nullptr, '+', Int(1))->GetType().GetMainType());
  EXPECT_EQ(kNoType, CompileNegation(nullptr)->GetType().GetMainType());
  EXPECT_EQ(kBooleanType, CompileAnd(Bool(true), nullptr)->GetType().GetMainType());
  EXPECT_EQ(kBooleanType, CompileNot(nullptr)->GetType().GetMainType());
  // Errors are not cleared between the four calls, so this expects exactly one code 1 from each.
  EXPECT_EQ((std::vector<int>{1, 1, 1, 1}), Codes());
  // Constant operands whose fold is declined are plain TAC operands.
  EXPECT_EQ("Add Int8 1, Int8 2 -> Int8 t0", Joined(CompileBinop(Int(1, kSInt8Type), '+', Int(2, kSInt8Type))));
}

// Both And tests jump to the same label, 3, when an operand is False; only falling through both
// stores True, and the Jump to 4 then skips the False store. A False left operand therefore never
// reaches marker 2.
TEST_F(OperatorsTest, AndOrShortCircuitXorEvaluatesBoth) {
  EXPECT_EQ("Intrinsic Int32 1, - -> Boolean t0; IfEQI Boolean t0, Boolean False -> Int32 3; "
            "Intrinsic Int32 2, - -> Boolean t1; IfEQI Boolean t1, Boolean False -> Int32 3; "
            "Store Boolean True, - -> Boolean t2; Jump -, - -> Int32 4; Label Int32 3, - -> -; "
            "Store Boolean False, - -> Boolean t2; Label Int32 4, - -> -",
            Joined(CompileAnd(Call(T(kBooleanType), 1), Call(T(kBooleanType), 2))));
  // Or mirrors this by jumping when an operand differs from False. Labels 5 and 6 continue the
  // numbering of the And above, so another short-circuit compile placed between them would change
  // this text.
  EXPECT_EQ("Intrinsic Int32 1, - -> Boolean t0; IfNEI Boolean t0, Boolean False -> Int32 5; "
            "Intrinsic Int32 2, - -> Boolean t1; IfNEI Boolean t1, Boolean False -> Int32 5; "
            "Store Boolean False, - -> Boolean t2; Jump -, - -> Int32 6; Label Int32 5, - -> -; "
            "Store Boolean True, - -> Boolean t2; Label Int32 6, - -> -",
            Joined(CompileOr(Call(T(kBooleanType), 1), Call(T(kBooleanType), 2))));
  // Xor has no jumps. It tests equality and then inverts the result in the same temporary: True
  // and False give EQ False, and False EQ False gives True.
  EXPECT_EQ("Intrinsic Int32 1, - -> Boolean t0; Intrinsic Int32 2, - -> Boolean t1; "
            "EQ Boolean t0, Boolean t1 -> Boolean t2; EQ Boolean t2, Boolean False -> Boolean t2",
            Joined(CompileXor(Call(T(kBooleanType), 1), Call(T(kBooleanType), 2))));
}

// The type column shows which operand was converted: Int32 And a UInt32 constant stays Int32, so
// the Cvt is on the constant. A reference is loaded by Peek before the operation. Negating an
// unsigned value gives the signed type of the same width, while Not keeps the type.
TEST_F(OperatorsTest, LogicalAndBitwiseForms) {
  struct Row {
    SemBase* node;
    char const* expected;  // opcodes : type, or the folded constant
  } const rows[] = {
      {CompileAnd(Var(kSInt32Type), Int(255, kUInt32Type)), "Cvt BitAnd : Int32"},
      {CompileOr(Var(kSInt8Type), Var(kSInt8Type)), "BitOr : Int8"},
      {CompileXor(Var(kUInt64Type), Var(kUInt8Type)), "Cvt BitXor : UInt64"},
      {CompileBitwiseOperation(Var(kSInt64Type), Int(3), TacOpcode::BitShiftLeft),
       "Cvt BitShiftLeft : Int64"},
      {CompileNot(Var(kUInt32Type)), "BitNot : UInt32"},
      {CompileNot(Var(T(kSInt32Type).AsReference())), "Peek BitNot : Int32"},
      {CompileNot(CompileBinop(Var(kSInt32Type), '+', Var(kSInt32Type))), "Add BitNot : Int32"},
      {CompileNot(Var(kBooleanType)), "EQ : Boolean"},
      {CompileNegation(Var(kUInt32Type)), "Neg : Int32"},
      {CompileNegation(Var(kUInt8Type)), "Neg : Int8"},
      {CompileNegation(Var(kCurrencyType)), "Neg : Currency"},
      {CompileNegation(Var(T(kDoubleType).AsReference())), "Peek Neg : Double"},
  };
  for (Row const& row : rows)
    EXPECT_EQ(row.expected, Ops(row.node) + " : " + row.node->GetType().ToString().CString());
  // The rows were all compiled while the table was built, so this one check covers every one of
  // them.
  EXPECT_TRUE(Codes().empty());
}

// The type decides how equal bits read: Not 0 is -1 as Int32 but 4294967295 as UInt32. In the
// mixed And, the UInt32 with all bits set meets 12 as an Int32, giving Int32 12. In the last row 1
// is widened to Int64 and clears the lowest bit of -1, giving -2.
TEST_F(OperatorsTest, ConstantLogicalAndBitwiseFolds) {
  struct Row {
    SemBase* node;
    char const* expected;
  } const rows[] = {
      {CompileAnd(Bool(true), Bool(false)), "Boolean False"},
      {CompileOr(Bool(false), Bool(true)), "Boolean True"},
      {CompileXor(Bool(true), Bool(true)), "Boolean False"},
      {CompileAnd(CompileNot(Bool(false)), Bool(true)), "Boolean True"},
      {CompileNot(Bool(true)), "Boolean False"},
      {CompileNot(Int(0)), "Int32 -1"},
      {CompileNot(Int(0, kUInt32Type)), "UInt32 4294967295"},
      {CompileNot(Long(0)), "Int64 -1"},
      {CompileOr(Int(0xF0, kUInt32Type), Int(0x0F, kUInt32Type)), "UInt32 255"},
      {CompileAnd(Int(-1, kUInt32Type), Int(12)), "Int32 12"},
      {CompileXor(Long(-1), Int(1)), "Int64 -2"},
  };
  // Operand prints the node's address, so an operation that was not folded would show a temporary
  // here and fail the comparison.
  for (Row const& row : rows) EXPECT_EQ(row.expected, Operand(row.node));
  // Narrow constants and shifts stay run-time operations.
  EXPECT_EQ("BitNot", Ops(CompileNot(Int(0, kSInt16Type))));
  EXPECT_EQ("BitAnd", Ops(CompileAnd(Int(3, kSInt8Type), Int(1, kSInt8Type))));
  EXPECT_EQ("BitShiftLeft", Ops(CompileBitwiseOperation(Int(1), Int(40), TacOpcode::BitShiftLeft)));
  // Declining to fold is not an error; the operation is simply emitted.
  EXPECT_TRUE(Codes().empty());
}

// The compiles are wrapped in functions so that each runs inside the loop, after the errors are
// cleared. Built directly in the table, they would all have reported before the first check. Code
// 2 comes once per operand that cannot be converted, so two Strings give it twice and a Double
// beside a Boolean once.
TEST_F(OperatorsTest, LogicalAndUnaryErrors) {
  struct Row {
    std::function<SemBase*()> compile;
    std::vector<int> errors;
  } const rows[] = {
      {[&] { return CompileAnd(Var(kStringType), Var(kStringType)); }, {2, 2}},
      {[&] { return CompileOr(Var(kDoubleType), Var(kBooleanType)); }, {2}},
      // No operator method or Variant entry gives Xor.
      {[&] { return CompileXor(Var(kObjectType), Var(kObjectType)); }, {12}},
      {[&] { return CompileXor(Var(kVariantType), Var(kVariantType)); }, {12}},
      {[&] { return CompileXor(Var(kObjectType), Var(kSInt32Type)); }, {12}},
      // Shifts reach the bitwise form with any operands.
      {[&] { return CompileBitwiseOperation(Var(kDoubleType), Int(1), TacOpcode::BitShiftRight); }, {12}},
      {[&] { return CompileBitwiseOperation(Var(kStringType), Int(1), TacOpcode::BitShiftLeft); }, {12}},
      {[&] { return CompileNot(Var(kDoubleType)); }, {2}},
      {[&] { return CompileNegation(Var(kStringType)); }, {12}},
      {[&] { return CompileNegation(Var(kBooleanType)); }, {12}},
  };
  for (Row const& row : rows) {
    delegate.errors.clear();
    // A rejected operator still returns a node, never null.
    EXPECT_TRUE(row.compile());
    EXPECT_EQ(row.errors, Codes());
  }
}

// Both sides are compiled here rather than spelled out, so a change inside an object or Variant
// translator moves them together and only the routing is pinned. Nil = Nil takes the Variant
// route, though Nil beside an object takes the object one.
TEST_F(OperatorsTest, ObjectsAndVariantsGoToTheirOwnTranslators) {
  // Each routed form yields what its translator yields for the same operands.
  auto V = [&] { return Var(kVariantType); };
  auto O = [&] { return Var(kObjectType); };
  struct Row {
    std::string routed, direct;
  } const rows[] = {
      {Ops(CompileBinop(O(), '=', Nil())), Ops(ObjectBinop(O(), '=', Nil()))},
      {Ops(CompileBinop(V(), '+', V())), Ops(VariantBinop(V(), '+', V()))},
      {Ops(CompileBinop(Nil(), '=', Nil())), Ops(VariantBinop(Nil(), '=', Nil()))},
      {Ops(CompileAnd(O(), Var(kBooleanType))), Ops(ObjectAnd(O(), Var(kBooleanType)))},
      {Ops(CompileOr(V(), V())), Ops(VariantOr(V(), V()))},
      {Ops(CompileNot(V())), Ops(VariantNot(V()))},
      {Ops(CompileNegation(O())), Ops(ObjectNegation(O()))},
  };
  // Opcodes alone are compared, since each side has its own fresh variables.
  for (Row const& row : rows) EXPECT_EQ(row.direct, row.routed);
  // A Variant beside a typed value is unboxed to that type instead.
  SemBase* sum = CompileBinop(V(), '+', Int(1));
  EXPECT_EQ(kSInt32Type, sum->GetType().GetMainType());
  // Only the last opcode is fixed; the lines that unbox the Variant come before it and are left
  // open.
  EXPECT_EQ("Add", Ops(sum).substr(Ops(sum).size() - 3));
}

}  // namespace
