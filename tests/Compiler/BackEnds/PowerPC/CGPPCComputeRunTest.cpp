// Generated PowerPC arithmetic, logic, shifts, comparisons, conversions and
// branches run under qemu-ppc over the edge values of every numeric type and
// checked against values computed here: one leaf function per operation and
// type applies it to every pair of values and leaves each result in a
// global of its own. 32-bit division never leaves its result to the
// processor (by 0: quotient 0, remainder the dividend; signed by -1: the
// negation, remainder 0); right shifts are arithmetic for signed and logical
// for unsigned types; 32-bit shift counts are taken modulo 64, 64-bit ones
// modulo 64 as well.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "CodeListing.h"
#include "harness/GeneratedCodeTest.h"
#include "harness/NumericValues.h"
#include "harness/PPCRun.h"
#include "harness/ReferenceArithmetic.h"

namespace {

using Op = TacOpcode;
using namespace numeric_values;

// The count of a shift comes from this list, whatever the shifted type.
std::vector<Value> const kCounts = {{0, 0},  {1, 0},  {7, 0},  {31, 0}, {32, 0},
                                    {33, 0}, {63, 0}, {64, 0}, {65, 0}};

// A constant of the operand's value: narrow integers travel as Int32 or
// UInt32 constants (there are none narrower), stored into their variable.
TacAddr const* ConstantOf(TacBuilder& b, SimpleDataType t, Value v) {
  if (t == kSingleType) return b.Sgl(float(v.d));
  if (t == kDoubleType) return b.Dbl(v.d);
  if (Size(t) < 4) return b.Const(IsSigned(t) ? kSInt32Type : kUInt32Type, Extend(t, v.i));
  return b.Const(t, v.i);
}

std::string ResultName(size_t i) { return "res" + std::to_string(i); }

// The value of global name, read big-endian, size bytes.
uint64_t GlobalValue(PPCResult const& run, PPCImage const& image, std::string const& name,
                     unsigned size) {
  auto it = image.globals.find(name);
  if (it == image.globals.end() || run.globals.size() < it->second + size) return ~uint64_t(0);
  uint64_t v = 0;
  for (unsigned k = 0; k < size; ++k) v = v << 8 | run.globals[it->second + k];
  return v;
}

class CGPPCComputeRun : public TacTest {
 protected:
  struct Case {
    Value a, b;
  };

  // Runs f: for each case opA (and opB) are stored into locals from
  // constants, or opB is used as a constant itself, then the operation
  // leaves its result in its own global of type resultType. Returns the
  // results' bits, empty after a failure.
  std::vector<uint64_t> RunCases(Op op, SimpleDataType ta, SimpleDataType tb,
                                 SimpleDataType resultType, std::vector<Case> const& cases,
                                 bool constantB) {
    TacBuilder t;
    t.Enter("f", 64);
    TacAddr const* x = t.Stack(ta, 0);
    TacAddr const* y = t.Stack(tb, 16);
    for (size_t i = 0; i < cases.size(); ++i) {
      t.Add(Op::Store, ConstantOf(t, ta, cases[i].a), nullptr, x);
      TacAddr const* opB = nullptr;
      if (tb != kNoType) {
        opB = ConstantOf(t, tb, cases[i].b);
        if (!constantB) {
          t.Add(Op::Store, opB, nullptr, y);
          opB = y;
        }
      }
      t.Add(op, x, opB, t.Static(resultType, ResultName(i).c_str()));
    }
    t.Leave(nullptr);
    return Run(t, std::vector<SimpleDataType>(cases.size(), resultType));
  }

  // Runs f of the builder and reads the globals res0, res1, ... of the
  // given types; empty after a failure.
  std::vector<uint64_t> Run(TacBuilder& t, std::vector<SimpleDataType> const& resultTypes,
                            PPCCall const& call = PPCCall(), PPCResult* result = nullptr) {
    Ref<CodeModule> m = GeneratePPC(t);
    if (!m) {
      ADD_FAILURE() << "generation failed";
      return {};
    }
    PPCImage image;
    PPCResult run = RunFunction(*m.operator->(), "f", call, &image);
    if (result) *result = run;
    if (!run.ok) {
      ADD_FAILURE() << run.error;
      return {};
    }
    std::vector<uint64_t> results;
    for (size_t i = 0; i < resultTypes.size(); ++i)
      results.push_back(GlobalValue(run, image, ResultName(i), Size(resultTypes[i])));
    return results;
  }

  // Every operation of the list over every pair of t's edge values (a
  // shift over the counts), with opB a variable and, where it fits the
  // line, a constant.
  void CheckOperations(SimpleDataType t, std::vector<Op> const& ops) {
    std::vector<Value> values = EdgeValues(t);
    for (Op op : ops) {
      for (bool constantB : {false, true}) {
        if (constantB && (IsUnary(op) || IsFloatType(t))) continue;
        SCOPED_TRACE(std::string(TacOpcodeName(op)) + " " + IRDataType(t).ToString().CString() +
                     (constantB ? " by a constant" : ""));
        std::vector<Case> cases;
        for (Value const& a : values) {
          if (IsUnary(op))
            cases.push_back(Case{a, Value{0, 0}});
          else
            for (Value const& b : IsShift(op) ? kCounts : values) cases.push_back(Case{a, b});
        }
        SimpleDataType tb = IsUnary(op) ? kNoType : IsShift(op) ? kSInt32Type : t;
        SimpleDataType tr = IsComparison(op) ? kBooleanType : t;
        std::vector<uint64_t> got = RunCases(op, t, tb, tr, cases, constantB);
        if (got.empty()) return;
        for (size_t i = 0; i < cases.size(); ++i) {
          uint64_t want = Expected(op, t, cases[i].a, cases[i].b, ShiftCounts::kModulo64);
          if (!IsComparison(op) && BothNaN(t, got[i], want)) continue;
          EXPECT_EQ(got[i], want) << "case " << i << ": a " << cases[i].a.i << "/" << cases[i].a.d
                                  << " b " << cases[i].b.i << "/" << cases[i].b.d;
        }
      }
    }
  }
};

std::vector<Op> const kCompare = {Op::EQ, Op::NE, Op::LT, Op::LE};

TEST_F(CGPPCComputeRun, Int32AndNarrowerIntegers) {
  std::vector<Op> ops = {Op::Add,          Op::Sub,           Op::Mul,   Op::Div,
                         Op::Mod,          Op::BitAnd,        Op::BitOr, Op::BitXor,
                         Op::BitShiftLeft, Op::BitShiftRight, Op::Neg,   Op::BitNot};
  ops.insert(ops.end(), kCompare.begin(), kCompare.end());
  for (SimpleDataType t :
       {kSInt32Type, kUInt32Type, kSInt8Type, kUInt8Type, kSInt16Type, kUInt16Type})
    CheckOperations(t, ops);
}

TEST_F(CGPPCComputeRun, SixtyFourBitIntegersAndCurrency) {
  std::vector<Op> ops = {Op::Add,    Op::Sub, Op::Mul,    Op::BitAnd,       Op::BitOr,
                         Op::BitXor, Op::Neg, Op::BitNot, Op::BitShiftLeft, Op::BitShiftRight};
  ops.insert(ops.end(), kCompare.begin(), kCompare.end());
  CheckOperations(kSInt64Type, ops);
  CheckOperations(kUInt64Type, ops);
  std::vector<Op> currency = {Op::Add, Op::Sub, Op::Neg};
  currency.insert(currency.end(), kCompare.begin(), kCompare.end());
  CheckOperations(kCurrencyType, currency);
}

TEST_F(CGPPCComputeRun, SingleAndDouble) {
  std::vector<Op> ops = {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Neg};
  ops.insert(ops.end(), kCompare.begin(), kCompare.end());
  CheckOperations(kSingleType, ops);
  CheckOperations(kDoubleType, ops);
}

// Every conversion done without the runtime: among the integers (the
// source's signedness extends, the result's width truncates) and between
// Single and Double; one function per source type.
TEST_F(CGPPCComputeRun, ConversionsWithoutTheRuntime) {
  std::vector<SimpleDataType> const ints = {kSInt8Type,  kUInt8Type,  kSInt16Type, kUInt16Type,
                                            kSInt32Type, kUInt32Type, kSInt64Type, kUInt64Type};
  std::vector<std::pair<SimpleDataType, std::vector<SimpleDataType>>> const table = {
      {kSInt8Type, ints},
      {kUInt8Type, ints},
      {kSInt16Type, ints},
      {kUInt16Type, ints},
      {kSInt32Type, ints},
      {kUInt32Type, ints},
      {kSInt64Type, ints},
      {kUInt64Type, ints},
      {kCurrencyType, {kCurrencyType}},
      {kSingleType, {kDoubleType, kSingleType}},
      {kDoubleType, {kSingleType, kDoubleType}},
  };
  for (auto const& row : table) {
    SimpleDataType from = row.first;
    SCOPED_TRACE(IRDataType(from).ToString().CString());
    TacBuilder t;
    t.Enter("f", 32);
    TacAddr const* x = t.Stack(from, 0);
    std::vector<SimpleDataType> types;
    std::vector<uint64_t> want;
    for (Value const& v : EdgeValues(from)) {
      t.Add(Op::Store, ConstantOf(t, from, v), nullptr, x);
      for (SimpleDataType to : row.second) {
        t.Add(Op::Cvt, x, nullptr, t.Static(to, ResultName(types.size()).c_str()));
        types.push_back(to);
        if (IsFloatType(from))
          want.push_back(FloatBits(to, FloatOf(from, v.d)));
        else
          want.push_back(IntBits(to, Extend(from, v.i)));
      }
    }
    t.Leave(nullptr);
    std::vector<uint64_t> got = Run(t, types);
    if (got.empty()) continue;
    for (size_t i = 0; i < want.size(); ++i) {
      if (BothNaN(types[i], got[i], want[i])) continue;
      EXPECT_EQ(got[i], want[i]) << "case " << i << " to "
                                 << IRDataType(types[i]).ToString().CString();
    }
  }
}

// Compare and branch over every pair of Int32 and UInt32 edge values, with
// opB a variable and a constant: each result is 1 when the branch is taken.
TEST_F(CGPPCComputeRun, CompareAndBranch) {
  struct Branch {
    Op op;
    SimpleDataType type;
  };
  for (Branch c : {Branch{Op::IfEQI, kSInt32Type}, Branch{Op::IfNEI, kUInt32Type},
                   Branch{Op::IfLTI, kSInt32Type}, Branch{Op::IfLTU, kUInt32Type}}) {
    for (bool constantB : {false, true}) {
      SCOPED_TRACE(std::string(TacOpcodeName(c.op)) + (constantB ? " by a constant" : ""));
      TacBuilder t;
      t.Enter("f", 32);
      TacAddr const* x = t.Stack(c.type, 0);
      TacAddr const* y = t.Stack(c.type, 8);
      std::vector<uint64_t> want;
      std::vector<Value> values = EdgeValues(kSInt32Type);
      for (Value const& a : values) {
        for (Value const& b : values) {
          TacAddr const* r = t.Static(kSInt32Type, ResultName(want.size()).c_str());
          TacAddr const* taken = t.Label();
          t.Add(Op::Store, t.Const(c.type, a.i), nullptr, x);
          TacAddr const* opB = t.Const(c.type, b.i);
          if (!constantB) {
            t.Add(Op::Store, opB, nullptr, y);
            opB = y;
          }
          t.Add(Op::Store, t.Int(1), nullptr, r);
          t.Add(c.op, x, opB, taken);
          t.Add(Op::Store, t.Int(0), nullptr, r);
          t.Add(Op::Label, taken, nullptr, nullptr);
          int32_t sa = int32_t(a.i), sb = int32_t(b.i);
          bool branch = c.op == Op::IfEQI   ? sa == sb
                        : c.op == Op::IfNEI ? sa != sb
                        : c.op == Op::IfLTI ? sa < sb
                                            : uint32_t(sa) < uint32_t(sb);
          want.push_back(branch);
        }
      }
      t.Leave(nullptr);
      std::vector<uint64_t> got = Run(t, std::vector<SimpleDataType>(want.size(), kSInt32Type));
      if (got.empty()) continue;
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "case " << i;
    }
  }
}

// A body of more than 64 KB: two forward branches across all of it go
// through islands, the loop's backward branch is out of conditional reach.
// f(x, n): 0 when x is 0; 1000 when x is 2; else n turns of 4500 increments
// and then 1000.
TEST_F(CGPPCComputeRun, BranchesAcrossALongBody) {
  TacBuilder t;
  TacAddr const* x = t.Stack(kSInt32Type, 0);
  TacAddr const* n = t.Stack(kSInt32Type, 4);
  TacAddr const* acc = t.Stack(kSInt32Type, 8);
  TacAddr const* done = t.Label();
  TacAddr const* last = t.Label();
  TacAddr const* loop = t.Label();
  t.Enter("f", 16);
  t.Add(Op::GetParam, nullptr, nullptr, n);
  t.Add(Op::GetParam, nullptr, nullptr, x);
  t.Add(Op::Zero, nullptr, nullptr, acc);
  t.Add(Op::IfEQI, x, t.Int(0), done);
  t.Add(Op::IfEQI, x, t.Int(2), last);
  t.Add(Op::Label, loop, nullptr, nullptr);
  for (int i = 0; i < 4500; ++i) t.Add(Op::Add, acc, t.Int(1), acc);
  t.Add(Op::Sub, n, t.Int(1), n);
  t.Add(Op::IfNEI, n, t.Int(0), loop);
  t.Add(Op::Label, last, nullptr, nullptr);
  t.Add(Op::Add, acc, t.Int(1000), acc);
  t.Add(Op::Label, done, nullptr, nullptr);
  t.Leave(acc);
  Ref<CodeModule> m = GeneratePPC(t);
  ASSERT_TRUE(m);
  ASSERT_GT(m->mFunctions[0]->Length(), 32768u);
  struct Run {
    uint32_t x, n, result;
  };
  for (Run r : {Run{0, 5, 0}, Run{2, 5, 1000}, Run{1, 1, 5500}, Run{1, 3, 14500}}) {
    PPCCall call;
    call.words = {r.x, r.n};
    PPCResult run = RunFunction(*m.operator->(), "f", call);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.r3, r.result) << "x " << r.x << " n " << r.n;
  }
}

// Zero and Store of structures of every remainder of the 16- and 32-byte
// loops: the bytes of each structure change and not one byte past them.
TEST_F(CGPPCComputeRun, StructuresAreZeroedAndCopiedExactly) {
  std::vector<unsigned> const sizes = {1, 2, 3, 4, 6, 7, 16, 17, 32, 33, 36, 72, 101};
  TacBuilder t;
  t.Enter("f", 16);
  std::vector<std::string> zeroed, copied;
  for (unsigned size : sizes) {
    IRDataType type = t.StructType(size);
    std::string z = "zero" + std::to_string(size), c = "copy" + std::to_string(size);
    std::string p = "pattern" + std::to_string(size);
    t.Add(Op::Zero, nullptr, nullptr, t.StaticOf(type, z.c_str()));
    t.Add(Op::Store, t.StaticOf(type, p.c_str()), nullptr, t.StaticOf(type, c.c_str()));
  }
  t.Leave(nullptr);
  Ref<CodeModule> m = GeneratePPC(t);
  ASSERT_TRUE(m);
  PPCImage image = LayOut(*m.operator->());
  // Every global starts as 0xEE, the patterns as their own offsets.
  PPCCall call;
  call.globals.assign(image.globalBytes + 8, 0xEE);
  for (unsigned size : sizes) {
    unsigned at = image.globals["pattern" + std::to_string(size)];
    for (unsigned k = 0; k < size; ++k) call.globals[at + k] = uint8_t(k + 1);
  }
  PPCResult run = RunFunction(*m.operator->(), "f", call);
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.globals.size(), call.globals.size());
  // What each byte must hold afterwards.
  std::vector<uint8_t> want = call.globals;
  for (unsigned size : sizes) {
    unsigned z = image.globals["zero" + std::to_string(size)];
    unsigned c = image.globals["copy" + std::to_string(size)];
    for (unsigned k = 0; k < size; ++k) {
      want[z + k] = 0;
      want[c + k] = uint8_t(k + 1);
    }
  }
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(int(run.globals[i]), int(want[i])) << "byte " << i;
}

// Results that overwrite an operand, an operand used twice, a narrow value
// read back from the register that stored it, and more live values than
// registers: the register cache must give each read the current value.
TEST_F(CGPPCComputeRun, OperandsSharedWithResultsAndRegisterPressure) {
  TacBuilder t;
  t.Enter("f", 512);
  TacAddr const* x = t.Stack(kSInt32Type, 0);
  TacAddr const* y = t.Stack(kSInt32Type, 4);
  TacAddr const* n8 = t.Stack(kSInt8Type, 8);
  TacAddr const* w = t.Stack(kSInt64Type, 16);
  std::vector<SimpleDataType> types;
  std::vector<uint64_t> want;
  auto result = [&](SimpleDataType type, int64_t value) {
    TacAddr const* r = t.Static(type, ResultName(types.size()).c_str());
    types.push_back(type);
    want.push_back(IntBits(type, value));
    return r;
  };
  t.Add(Op::Store, t.Int(5), nullptr, x);
  t.Add(Op::Store, t.Int(3), nullptr, y);
  t.Add(Op::Sub, x, y, x);  // x = 2
  t.Add(Op::Mul, x, x, result(kSInt32Type, 4));
  t.Add(Op::Div, x, x, x);           // x = 1
  t.Add(Op::BitShiftLeft, x, x, x);  // x = 2
  t.Add(Op::Mod, y, x, y);           // y = 1
  t.Add(Op::Add, x, y, result(kSInt32Type, 3));
  t.Add(Op::LT, x, x, result(kBooleanType, 0));
  t.Add(Op::LE, x, x, result(kBooleanType, 1));
  t.Add(Op::Store, t.Int(100), nullptr, n8);
  t.Add(Op::Add, n8, n8, n8);  // 200 wraps to -56
  t.Add(Op::Cvt, n8, nullptr, result(kSInt32Type, -56));
  t.Add(Op::BitShiftRight, n8, t.Int(1), result(kSInt32Type, -28));
  t.Add(Op::Store, t.Const(kSInt64Type, 0x100000003LL), nullptr, w);
  t.Add(Op::Mul, w, w, w);  // 0x600000009 mod 2^64
  t.Add(Op::Sub, w, t.Const(kSInt64Type, 1), result(kSInt64Type, 0x600000008LL));
  t.Add(Op::BitShiftLeft, w, x, w);  // << 2
  t.Add(Op::Neg, w, nullptr, result(kSInt64Type, -0x1800000024LL));
  // 60 live Int32 values: v_k = k, then sum them twice over.
  std::vector<TacAddr const*> v;
  for (int k = 0; k < 60; ++k) {
    v.push_back(t.Stack(kSInt32Type, 64 + 4 * k));
    t.Add(Op::Store, t.Int(k + 1), nullptr, v.back());
  }
  TacAddr const* sum = t.Stack(kSInt32Type, 12);
  t.Add(Op::Zero, nullptr, nullptr, sum);
  for (int pass = 0; pass < 2; ++pass)
    for (TacAddr const* value : v) t.Add(Op::Add, sum, value, sum);
  t.Add(Op::Store, sum, nullptr, result(kSInt32Type, 2 * 1830));
  t.Leave(nullptr);
  std::vector<uint64_t> got = Run(t, types);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "result " << i;
}

}  // namespace
