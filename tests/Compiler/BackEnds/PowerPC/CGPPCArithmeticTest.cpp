// The shape of the PowerPC arithmetic, logic, shifts and moves, read back
// through the disassembler: immediates where a constant fits 16 bits, the
// division guards, the arithmetic or logical right shift by signedness, the
// structure loops; and operand pairs no code exists for as compile errors.
#include <gtest/gtest.h>

#include "CodeListing.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;

// Locals at storage offsets 0 (opA), 8 (opB) and 16 (result), that is 56,
// 64 and 72 from r1 in a function without calls.
class CGPPCArithmetic : public TacTest {};

struct ShapeCase {
  char const* name;
  Op op;
  SimpleDataType type;
  long long constA, constB;  // kVar: the variable operand
  Patterns expected;
  Patterns absent;  // none of these anywhere
};
constexpr long long kVar = 0x7FFFFFFFFFFFLL;

TEST_F(CGPPCArithmetic, ShapesOfTheInt32Operations) {
  std::vector<ShapeCase> const cases = {
      {"add 1", Op::Add, kSInt32Type, kVar, 1,
       {"lwz %a,56(r1)", "addi %d,%a,1", "stw %d,72(r1)"}, {}},
      {"1 add", Op::Add, kSInt32Type, 1, kVar,
       {"lwz %b,64(r1)", "addi %d,%b,1", "stw %d,72(r1)"}, {}},
      {"add 40000", Op::Add, kSInt32Type, kVar, 40000,
       {"lwz %a,56(r1)", "lis %c,0", "ori %c,%c,40000", "add %d,%a,%c"}, {}},
      {"sub 5", Op::Sub, kSInt32Type, kVar, 5, {"lwz %a,56(r1)", "addi %d,%a,-5"}, {}},
      {"sub -32767", Op::Sub, kSInt32Type, kVar, -32767, {"addi %d,%a,32767"}, {}},
      {"sub -32768", Op::Sub, kSInt32Type, kVar, -32768,
       {"lwz %a,56(r1)", "lis %c,-1", "ori %c,%c,32768", "subf %d,%c,%a"}, {}},
      {"5 sub", Op::Sub, kSInt32Type, 5, kVar, {"li %a,5", "lwz %b,64(r1)", "subf %d,%b,%a"}, {}},
      {"mul 3", Op::Mul, kSInt32Type, kVar, 3, {"lwz %a,56(r1)", "mulli %d,%a,3"}, {}},
      {"3 mul", Op::Mul, kSInt32Type, 3, kVar, {"lwz %b,64(r1)", "mulli %d,%b,3"}, {}},
      {"mul", Op::Mul, kUInt32Type, kVar, kVar,
       {"lwz %a,56(r1)", "lwz %b,64(r1)", "mullw %d,%a,%b"}, {}},
      {"and", Op::BitAnd, kUInt32Type, kVar, kVar, {"and %d,%a,%b", "stw %d,72(r1)"}, {}},
      {"or", Op::BitOr, kSInt32Type, kVar, kVar, {"or %d,%a,%b", "stw %d,72(r1)"}, {}},
      {"xor", Op::BitXor, kSInt32Type, kVar, kVar, {"xor %d,%a,%b", "stw %d,72(r1)"}, {}},
      {"not", Op::BitNot, kSInt32Type, kVar, kVar,
       {"lwz %a,56(r1)", "not %d,%a", "stw %d,72(r1)"}, {}},
      {"neg", Op::Neg, kSInt32Type, kVar, kVar,
       {"lwz %a,56(r1)", "neg %d,%a", "stw %d,72(r1)"}, {}},
      // A variable divisor: 0 gives 0 (Mod: the dividend), signed -1 the
      // negation (Mod: 0), without dividing.
      {"div", Op::Div, kSInt32Type, kVar, kVar,
       {"cmpwi %b,0", "beq *", "cmpwi %b,-1", "beq *", "divw %d,%a,%b", "b *", "neg %d,%a", "b *",
        "li %d,0", "stw %d,72(r1)"}, {}},
      {"modu", Op::Mod, kUInt32Type, kVar, kVar,
       {"cmpwi %b,0", "beq *", "divwu %d,%a,%b", "mullw %d,%d,%b", "subf %d,%d,%a", "b *",
        "mr %d,%a", "stw %d,72(r1)"}, {}},
      // A constant divisor other than 0 and -1 needs no guard.
      {"div 7", Op::Div, kSInt32Type, kVar, 7,
       {"divw %d,%a,%b", "stw %d,72(r1)"}, {"cmp*", "beq*"}},
      {"divu by -1", Op::Div, kUInt32Type, kVar, -1, {"divwu %d,%a,%b", "stw %d,72(r1)"}, {"cmp*"}},
      {"mod 3", Op::Mod, kSInt32Type, kVar, 3,
       {"divw %d,%a,%b", "mullw %d,%d,%b", "subf %d,%d,%a"}, {}},
      {"shl 3", Op::BitShiftLeft, kSInt32Type, kVar, 3, {"slwi %d,%a,3"}, {}},
      {"sar 3", Op::BitShiftRight, kSInt32Type, kVar, 3, {"srawi %d,%a,3"}, {}},
      {"shr 3", Op::BitShiftRight, kUInt32Type, kVar, 3, {"srwi %d,%a,3"}, {}},
      {"shl 40", Op::BitShiftLeft, kUInt32Type, kVar, 40, {"li %b,40", "slw %d,%a,%b"}, {}},
      {"sar", Op::BitShiftRight, kSInt16Type, kVar, kVar, {"sraw %d,%a,%b"}, {}},
      {"shr", Op::BitShiftRight, kUInt8Type, kVar, kVar, {"srw %d,%a,%b"}, {}},
  };
  for (ShapeCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 32);
    bool unary = c.op == Op::BitNot || c.op == Op::Neg;
    bool shift = c.op == Op::BitShiftLeft || c.op == Op::BitShiftRight;
    SimpleDataType typeB = shift ? kSInt32Type : c.type;
    TacAddr const* a = c.constA == kVar ? t.Stack(c.type, 0) : t.Const(c.type, c.constA);
    TacAddr const* bb =
        unary ? nullptr : c.constB == kVar ? t.Stack(typeB, 8) : t.Const(typeB, c.constB);
    t.Add(c.op, a, bb, t.Stack(c.type, 16));
    t.Leave(nullptr);
    CodeListing l = CodeListing::Generated(t, "f");
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
    for (std::string const& p : c.absent) EXPECT_EQ(l.Count(p), 0) << p << "\n" << l.Text();
  }
}

}  // namespace
