// Arithmetic, logic, shifts and comparisons run as generated code over the
// edge values of every numeric type and checked against C++ results: 32-bit
// division never traps (by 0: quotient 0, remainder the dividend; signed by
// -1: the negation, remainder 0), right shifts are arithmetic for signed
// and logical for unsigned types, 64-bit and Currency multiplication,
// division and shifts go through the runtime entries.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Common/RuntimeInt64Foundation.h"
#include "Common/RuntimeMathFoundation.h"
#include "harness/GeneratedCodeTest.h"
#include "harness/NumericValues.h"
#include "harness/ReferenceArithmetic.h"
#include "harness/RuntimeEntries.h"

namespace {

using Op = TacOpcode;
using namespace numeric_values;

std::vector<Op> OpsFor(SimpleDataType t) {
  std::vector<Op> cmp = {Op::EQ, Op::NE, Op::LT, Op::LE};
  std::vector<Op> ops;
  if (IsFloatType(t)) ops = {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Pow, Op::Neg};
  else if (t == kCurrencyType) ops = {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Neg};
  else
    ops = {Op::Add,    Op::Sub,   Op::Mul,    Op::Div,          Op::Mod,          Op::BitAnd,
           Op::BitOr,  Op::BitXor, Op::Neg,   Op::BitNot,       Op::BitShiftLeft, Op::BitShiftRight};
  ops.insert(ops.end(), cmp.begin(), cmp.end());
  return ops;
}

bool SameResult(SimpleDataType t, Op op, uint64_t got, uint64_t want) {
  return got == want || (!IsComparison(op) && BothNaN(t, got, want));
}

std::string Show(SimpleDataType t, Value v) {
  return IsFloatType(t) ? std::to_string(v.d) : std::to_string(v.i);
}

struct Slots {
  uint64_t a, b, out;
};

struct Function {
  Op op;
  SimpleDataType type;
  std::string name;
  size_t slot;
};

class CGIA32Arithmetic : public GeneratedCodeTest {
 protected:
  // out = a op b, with a in a frame variable (cached from its store), b
  // read from its static and the result stored through a frame variable.
  void AddFunction(Op op, SimpleDataType t, SimpleDataType countType) {
    size_t i = mFunctions.size();
    std::string n = std::to_string(i);
    SimpleDataType bt = IsShift(op) ? countType : t;
    SimpleDataType rt = IsComparison(op) ? kBooleanType : t;
    TacAddr const* a = b.Stack(t, 0);
    TacAddr const* r = b.Stack(rt, 8);
    b.Enter(("f" + n).c_str(), 16);
    b.Add(Op::Store, b.Static(t, ("a" + n).c_str()), nullptr, a);
    b.Add(op, a, IsUnary(op) ? nullptr : b.Static(bt, ("b" + n).c_str()), r);
    b.Add(Op::Store, r, nullptr, b.Static(rt, ("o" + n).c_str()));
    b.Leave(nullptr);
    mFunctions.push_back(Function{op, t, "f" + n, i});
  }

  void BuildAll(CGIA32Options const& options = CGIA32Options()) {
    mSlots.assign(mFunctions.size(), Slots());
    for (Function const& f : mFunctions) {
      std::string n = std::to_string(f.slot);
      mLinker.AddSymbol("a" + n, &mSlots[f.slot].a);
      mLinker.AddSymbol("b" + n, &mSlots[f.slot].b);
      mLinker.AddSymbol("o" + n, &mSlots[f.slot].out);
    }
    AddRuntimeEntries(mLinker);
    Build(options);
  }

  // Every function over the edge values of its type; the number of failures.
  int CheckAll(int* checked) {
    std::vector<Value> counts;
    for (int64_t c : {0, 1, 7, 31, 32, 33, 63}) counts.push_back(Value{c, 0});
    int failures = 0;
    for (Function const& f : mFunctions) {
      std::vector<Value> values = EdgeValues(f.type);
      std::vector<Value> seconds = IsShift(f.op) ? counts : values;
      SimpleDataType bt = IsShift(f.op) ? kSInt32Type : f.type;
      for (Value x : values) {
        for (Value y : seconds) {
          uint64_t got = Run(f, bt, x, y);
          uint64_t want = Expected(f.op, f.type, x, y);
          ++*checked;
          if (!SameResult(f.type, f.op, got, want) && ++failures < 40)
            ADD_FAILURE() << IRDataType(f.type).ToString().CString() << " op " << int(f.op)
                          << " (" << Show(f.type, x) << ", " << Show(bt, y) << "): got " << got
                          << " want " << want;
          if (IsUnary(f.op)) break;
        }
      }
    }
    return failures;
  }

  // Runs f on (x, y) and returns the result bits.
  uint64_t Run(Function const& f, SimpleDataType bt, Value x, Value y) {
    Slots& s = mSlots[f.slot];
    s.a = Bits(f.type, x);
    s.b = Bits(bt, y);
    s.out = 0x5A5A5A5A5A5A5A5AULL;
    CheckedCall c = CallChecked(mLinker.Function(f.name), {});
    EXPECT_TRUE(c.calleeSavedIntact) << f.name;
    unsigned size = IsComparison(f.op) ? 1 : Size(f.type);
    uint64_t bits = 0;
    memcpy(&bits, &s.out, size);
    return bits;
  }

  std::vector<Function> mFunctions;
  std::vector<Slots> mSlots;
};

TEST_F(CGIA32Arithmetic, EveryOperationOverEdgeValuesMatchesCpp) {
  SimpleDataType types[] = {kSInt8Type,  kUInt8Type,  kSInt16Type,   kUInt16Type,
                            kSInt32Type, kUInt32Type, kSInt64Type,   kUInt64Type,
                            kCurrencyType, kSingleType, kDoubleType};
  for (SimpleDataType t : types)
    for (Op op : OpsFor(t)) AddFunction(op, t, kSInt32Type);
  BuildAll();
  int checked = 0;
  EXPECT_EQ(CheckAll(&checked), 0);
  EXPECT_GT(checked, 8000);
}

// With the SSE2 option the four operations compute in XMM registers and
// give the same results.
TEST_F(CGIA32Arithmetic, SSE2FloatingPointMatchesCpp) {
  for (SimpleDataType t : {kSingleType, kDoubleType})
    for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Neg, Op::LT}) AddFunction(op, t, kSInt32Type);
  CGIA32Options options;
  options.mUseSSE2FloatingPointMath = 1;
  BuildAll(options);
  int checked = 0;
  EXPECT_EQ(CheckAll(&checked), 0);
  EXPECT_GT(checked, 500);
}

// Shift counts as constants (masked by the processor) and as narrow
// variables; an unsigned value with only bit 31 set stays a logical shift.
TEST_F(CGIA32Arithmetic, ShiftsByConstantAndNarrowCounts) {
  struct Case {
    Op op;
    SimpleDataType type;
    int64_t value;
    long count;
    int64_t expected;
  };
  Case const cases[] = {
      {Op::BitShiftLeft, kSInt32Type, 3, 33, 6},
      {Op::BitShiftLeft, kUInt8Type, 0x81, 1, 0x02},
      {Op::BitShiftRight, kSInt32Type, -8, 1, -4},
      {Op::BitShiftRight, kUInt32Type, 0x80000000LL, 1, 0x40000000LL},
      {Op::BitShiftRight, kUInt32Type, 0x80000000LL, 33, 0x40000000LL},
      {Op::BitShiftRight, kSInt8Type, -128, 7, -1},
      {Op::BitShiftRight, kUInt16Type, 0x8000, 15, 1},
      {Op::BitShiftRight, kSInt64Type, -0x100000000LL, 4, -0x10000000LL},
      {Op::BitShiftRight, kUInt64Type, INT64_MIN, 63, 1},
      {Op::BitShiftLeft, kUInt64Type, 1, 40, 0x10000000000LL},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Case const& c = cases[i];
    std::string n = std::to_string(i);
    TacAddr const* v = b.Stack(c.type, 0);
    TacAddr const* count = b.Stack(kUInt8Type, 8);
    // constant count
    b.Enter(("k" + n).c_str(), 16);
    b.Add(Op::Store, b.Const(c.type, c.value), nullptr, v);
    b.Add(c.op, v, b.Int(c.count), v);
    b.Add(Op::Store, v, nullptr, b.Static(c.type, ("ko" + n).c_str()));
    b.Leave(nullptr);
    // UInt8 variable count
    b.Enter(("v" + n).c_str(), 16);
    b.Add(Op::Store, b.Const(c.type, c.value), nullptr, v);
    b.Add(Op::Store, b.Int(c.count), nullptr, count);
    b.Add(c.op, v, count, v);
    b.Add(Op::Store, v, nullptr, b.Static(c.type, ("vo" + n).c_str()));
    b.Leave(nullptr);
  }
  AddRuntimeEntries(mLinker);
  ASSERT_NO_FATAL_FAILURE(Build());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Case const& c = cases[i];
    std::string n = std::to_string(i);
    for (char const* kind : {"k", "v"}) {
      CallChecked(mLinker.Function(kind + n), {});
      uint64_t got = 0;
      memcpy(&got, mLinker.Global(std::string(kind) + "o" + n), Size(c.type));
      EXPECT_EQ(got, Bits(c.type, Value{c.expected, 0})) << kind << i;
    }
  }
}

// Operand types that no arithmetic path handles are compile errors.
TEST_F(CGIA32Arithmetic, UnhandledOperandTypesAreCompileErrors) {
  struct Case {
    Op op;
    SimpleDataType a, b, result;
  };
  Case const cases[] = {
      {Op::Mod, kDoubleType, kDoubleType, kDoubleType},
      {Op::Mod, kCurrencyType, kCurrencyType, kCurrencyType},
      {Op::Pow, kSInt32Type, kSInt32Type, kSInt32Type},
      {Op::BitAnd, kDoubleType, kDoubleType, kDoubleType},
      {Op::Add, kSInt32Type, kSInt64Type, kSInt64Type},
      {Op::Add, kSInt32Type, kSInt32Type, kDoubleType},
      {Op::Mul, kCurrencyType, kDoubleType, kDoubleType},
  };
  for (Case const& c : cases) {
    TacBuilder t;
    t.Enter("bad", 32);
    t.Add(c.op, t.Stack(c.a, 0), t.Stack(c.b, 8), t.Stack(c.result, 16));
    t.Leave(nullptr);
    EXPECT_FALSE(t.Generate()) << int(c.op);
    EXPECT_EQ(t.mDelegate.mErrors, std::vector<int>{int(kTypeMismatchError)}) << int(c.op);
  }
}

}  // namespace
