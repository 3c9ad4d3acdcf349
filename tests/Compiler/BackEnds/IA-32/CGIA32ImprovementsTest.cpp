// The code of the generator's improvements, run against the plain code's
// results and read back in disassembly: a comparison that only the next
// branch reads is a cmp and a jump; division and remainder by a constant
// make no division (and no tests) where a shift or a multiplication does;
// clears and stores of temporaries nobody reads are left out; a loop keeps
// its counter and its sum in registers across its head.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DisasmOracle.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;

// With the generator's improvements on (true) or off.
class CGIA32Improvements : public GeneratedCodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Build() {
    CGIA32Options options;
    options.SetImprovements(GetParam());
    GeneratedCodeTest::Build(options);
  }
  // The instructions of a function, as objdump writes them.
  std::vector<std::string> Listing(char const* name) {
    std::vector<std::string> out;
    for (DisasmLine const& l : Lines(name)) out.push_back(l.text);
    return out;
  }
  std::vector<DisasmLine> Lines(char const* name) {
    std::vector<DisasmLine> out;
    for (unsigned long i = 0; i < mModule->mFunctions.size(); ++i) {
      FunctionBlock* f = mModule->mFunctions[i];
      if (string(name) != f->mName) continue;
      std::vector<uint8_t> bytes(f->Buffer(), f->Buffer() + f->Length());
      std::string error;
      EXPECT_TRUE(RunDisassembler(FindOnPath("objdump"), "-D -b binary -mi386 -M intel -w", bytes,
                                  &out, &error))
          << error;
    }
    return out;
  }
  // The instructions from a backward jump's target up to the jump.
  std::vector<std::string> LoopPass(char const* name) {
    std::vector<DisasmLine> lines = Lines(name);
    std::vector<std::string> pass;
    for (DisasmLine const& l : lines) {
      if (l.text.rfind("jmp 0x", 0) != 0) continue;
      unsigned target = unsigned(std::stoul(l.text.substr(4), nullptr, 16));
      if (target > l.offset) continue;
      pass.clear();
      for (DisasmLine const& m : lines)
        if (m.offset >= target && m.offset <= l.offset) pass.push_back(m.text);
    }
    return pass;
  }
  int Count(char const* name, std::string const& text) {
    int n = 0;
    for (std::string const& line : Listing(name)) n += line.find(text) != std::string::npos;
    return n;
  }
};

// f(x): t = x < 5; if t = False goto big; return 1; big: return 2
TEST_P(CGIA32Improvements, AComparisonOnlyItsBranchReadsIsACompareAndAJump) {
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  TacAddr const* t = b.Stack(kBooleanType, 4);
  TacAddr const* r = b.Stack(kSInt32Type, 8);
  TacAddr const* big = b.Label();
  TacAddr const* done = b.Label();
  b.Enter("f", 12);
  b.Add(Op::GetParam, nullptr, nullptr, x);
  b.Add(Op::Zero, nullptr, nullptr, t);
  b.Add(Op::LT, x, b.Int(5), t);
  b.Add(Op::IfEQI, t, b.Const(kBooleanType, 0), big);
  b.Add(Op::Store, b.Int(1), nullptr, r);
  b.Add(Op::Jump, nullptr, nullptr, done);
  b.Add(Op::Label, big, nullptr, nullptr);
  b.Add(Op::Store, b.Int(2), nullptr, r);
  b.Add(Op::Label, done, nullptr, nullptr);
  b.Leave(r);
  ASSERT_NO_FATAL_FAILURE(Build());
  for (int32_t v : {-2147483647 - 1, -1, 0, 4, 5, 6, 2147483647})
    EXPECT_EQ(CallChecked(Fn("f"), {uint32_t(v)}).eax, v < 5 ? 1u : 2u) << v;
  EXPECT_EQ(Count("f", "set"), GetParam() ? 0 : 1);
  // The Boolean is neither cleared nor stored: no byte store at all.
  EXPECT_EQ(Count("f", "BYTE PTR"), GetParam() ? 0 : 2);
}

struct DivisorCase {
  int32_t divisor;
  bool isSigned;
  bool divides;  // the improved code still divides (a negative divisor)
};

int32_t Quotient(int64_t a, int64_t d, bool isSigned, bool remainder) {
  if (!isSigned) {
    uint32_t ua = uint32_t(a), ud = uint32_t(d);
    if (ud == 0) return remainder ? int32_t(ua) : 0;
    return int32_t(remainder ? ua % ud : ua / ud);
  }
  if (d == 0) return remainder ? int32_t(a) : 0;
  int64_t q = a / d;  // truncating; the minimum divided by -1 wraps
  return int32_t(remainder ? a - q * d : q);
}

// q = x \ d and r = x Mod d for constants d, against the division's rules
// (by 0: quotient 0, remainder the dividend; the minimum by -1 stays).
TEST_P(CGIA32Improvements, DivisionByAConstantGivesWhatTheDivisionGives) {
  DivisorCase const cases[] = {
      {1, true, false},          {-1, true, false},  {2, true, false},     {8, true, false},
      {1024, true, false},       {3, true, false},   {7, true, false},     {10, true, false},
      {641, true, false},        {2147483647, true, false},                {-7, true, true},
      {-2147483647 - 1, true, true},                 {0, true, true},      {1, false, false},
      {2, false, false},         {16, false, false}, {3, false, false},    {7, false, false},
      {10, false, false},        {-1, false, false}, {-2147483647 - 1, false, false},
      {0, false, true},
  };
  int n = 0;
  for (DivisorCase const& c : cases) {
    SimpleDataType type = c.isSigned ? kSInt32Type : kUInt32Type;
    for (bool remainder : {false, true}) {
      TacAddr const* x = b.Stack(type, 0);
      TacAddr const* r = b.Stack(type, 4);
      std::string name = "f" + std::to_string(n++);
      b.Enter(name.c_str(), 8);
      b.Add(Op::GetParam, nullptr, nullptr, x);
      b.Add(remainder ? Op::Mod : Op::Div, x, b.Const(type, c.divisor), r);
      b.Leave(r);
    }
  }
  ASSERT_NO_FATAL_FAILURE(Build());
  int32_t const dividends[] = {0, 1, -1, 6, 7, -7, 13, -13, 1000, -1000, 2147483647,
                               -2147483647 - 1, 123456789, -123456789, 65535};
  n = 0;
  for (DivisorCase const& c : cases) {
    for (bool remainder : {false, true}) {
      std::string name = "f" + std::to_string(n++);
      for (int32_t a : dividends) {
        int64_t wa = c.isSigned ? int64_t(a) : int64_t(uint32_t(a));
        int64_t wd = c.isSigned ? int64_t(c.divisor) : int64_t(uint32_t(c.divisor));
        EXPECT_EQ(int32_t(CallChecked(Fn(name.c_str()), {uint32_t(a)}).eax),
                  Quotient(wa, wd, c.isSigned, remainder))
            << name << ": " << a << (remainder ? " Mod " : " \\ ") << c.divisor;
      }
      // Improved, only a negative (or zero) divisor still divides; a known
      // nonzero divisor is never tested.
      int divisions = Count(name.c_str(), "div ");
      if (GetParam()) {
        EXPECT_EQ(divisions, c.divides ? 1 : 0) << name;
        // The tests for 0 (and -1 when signed) where the divisor is 0.
        EXPECT_EQ(Count(name.c_str(), "cmp "), c.divisor != 0 ? 0 : c.isSigned ? 2 : 1) << name;
      } else {
        EXPECT_EQ(divisions, 1) << name;
      }
    }
  }
}

// s = 0; i = 0; top: t = 999 < i; if t goto out; s = s + i; i = i + 1;
// goto top; out: return s. The pass reads neither i nor s from memory.
TEST_P(CGIA32Improvements, ALoopKeepsItsCounterAndItsSumInRegisters) {
  TacAddr const* s = b.Stack(kSInt32Type, 0);
  TacAddr const* i = b.Stack(kSInt32Type, 4);
  TacAddr const* t = b.Stack(kBooleanType, 8);
  TacAddr const* u = b.Stack(kSInt32Type, 12);
  TacAddr const* w = b.Stack(kSInt32Type, 16);
  TacAddr const* top = b.Label();
  TacAddr const* out = b.Label();
  b.Enter("sum", 20);
  b.Add(Op::Zero, nullptr, nullptr, t);
  b.Add(Op::Zero, nullptr, nullptr, u);
  b.Add(Op::Zero, nullptr, nullptr, w);
  b.Add(Op::Store, b.Int(0), nullptr, s);
  b.Add(Op::Store, b.Int(0), nullptr, i);
  b.Add(Op::Label, top, nullptr, nullptr);
  b.Add(Op::LT, b.Int(999), i, t);
  b.Add(Op::IfNEI, t, b.Const(kBooleanType, 0), out);
  b.Add(Op::Add, s, i, u);
  b.Add(Op::Store, u, nullptr, s);
  b.Add(Op::Add, i, b.Int(1), w);
  b.Add(Op::Store, w, nullptr, i);
  b.Add(Op::Jump, nullptr, nullptr, top);
  b.Add(Op::Label, out, nullptr, nullptr);
  b.Leave(s);
  ASSERT_NO_FATAL_FAILURE(Build());
  CheckedCall c = CallChecked(Fn("sum"), {});
  EXPECT_EQ(c.eax, 499500u);
  EXPECT_TRUE(c.calleeSavedIntact);
  // Loads of s ([ebp-0x4]) and i ([ebp-0x8]) in a pass: the plain code
  // reloads both after the loop's head; the improved code loads them once
  // before the loop.
  int loads = 0;
  std::vector<std::string> pass = LoopPass("sum");
  ASSERT_FALSE(pass.empty());
  for (std::string const& line : pass)
    loads += line.find(",DWORD PTR [ebp-0x4]") != std::string::npos ||
             line.find(",DWORD PTR [ebp-0x8]") != std::string::npos;
  EXPECT_EQ(loads, GetParam() ? 0 : 2);
  // Nor are the temporaries cleared or stored: the plain code clears and
  // stores u at [ebp-0x10]; the improved frame holds s and i, and the
  // temporaries' shared slot below them is never written.
  if (!GetParam()) {
    EXPECT_EQ(Count("sum", "PTR [ebp-0x10],"), 2);
  } else {
    int stores = 0;
    for (std::string const& line : Listing("sum")) {
      bool frame = line.find("PTR [ebp-0x") != std::string::npos && line.find("],") != std::string::npos;
      bool kept = line.find("[ebp-0x4],") != std::string::npos || line.find("[ebp-0x8],") != std::string::npos;
      bool savedESP = line.find("],esp") != std::string::npos;
      stores += frame && !kept && !savedESP;
    }
    EXPECT_EQ(stores, 0);
  }
}

// f(x, y) = (x * 2.5 - y) / x, with its temporaries; g(x, y) branches on
// x < y and x = y. Improved, the work is in XMM registers: the constant is
// read from the pool after the code (never pushed through the stack), no
// value goes through the x87 but the result, and each comparison that only
// its branch reads is a ucomisd and jumps, with a NaN taking the false side.
TEST_P(CGIA32Improvements, DoubleWorkStaysInXMMRegistersWithConstantsFromThePool) {
  {
    TacAddr const* x = b.Stack(kDoubleType, 0);
    TacAddr const* y = b.Stack(kDoubleType, 8);
    TacAddr const* t1 = b.Stack(kDoubleType, 16);
    TacAddr const* t2 = b.Stack(kDoubleType, 24);
    TacAddr const* r = b.Stack(kDoubleType, 32);
    b.Enter("f", 40);
    b.Add(Op::GetParam, nullptr, nullptr, y);  // the last one collected is the first
    b.Add(Op::GetParam, nullptr, nullptr, x);
    b.Add(Op::Mul, x, b.Dbl(2.5), t1);
    b.Add(Op::Sub, t1, y, t2);
    b.Add(Op::Div, t2, x, r);
    b.Leave(r);
  }
  {
    TacAddr const* x = b.Stack(kDoubleType, 0);
    TacAddr const* y = b.Stack(kDoubleType, 8);
    TacAddr const* t = b.Stack(kBooleanType, 16);
    TacAddr const* r = b.Stack(kSInt32Type, 20);
    TacAddr const* notBelow = b.Label();
    TacAddr const* notEqual = b.Label();
    b.Enter("g", 24);
    b.Add(Op::GetParam, nullptr, nullptr, y);  // the last one collected is the first
    b.Add(Op::GetParam, nullptr, nullptr, x);
    b.Add(Op::Store, b.Int(0), nullptr, r);
    b.Add(Op::LT, x, y, t);
    b.Add(Op::IfEQI, t, b.Const(kBooleanType, 0), notBelow);
    b.Add(Op::Store, b.Int(1), nullptr, r);
    b.Add(Op::Label, notBelow, nullptr, nullptr);
    b.Add(Op::EQ, x, y, t);
    b.Add(Op::IfEQI, t, b.Const(kBooleanType, 0), notEqual);
    b.Add(Op::Add, r, b.Int(2), r);
    b.Add(Op::Label, notEqual, nullptr, nullptr);
    b.Leave(r);
  }
  ASSERT_NO_FATAL_FAILURE(Build());
  auto f = mLinker.FunctionAs<double (*)(double, double)>("f");
  for (double x : {1.0, -3.5, 0.1, 1e300})
    for (double y : {0.0, 2.25, -1e-300}) EXPECT_EQ(f(x, y), (x * 2.5 - y) / x) << x << " " << y;
  auto g = mLinker.FunctionAs<int (*)(double, double)>("g");
  double nan = std::nan("");
  EXPECT_EQ(g(1.0, 2.0), 1);
  EXPECT_EQ(g(2.0, 2.0), 2);
  EXPECT_EQ(g(3.0, 2.0), 0);
  EXPECT_EQ(g(nan, 2.0), 0);
  EXPECT_EQ(g(nan, nan), 0);
  EXPECT_EQ(g(-0.0, 0.0), 2);
  bool on = GetParam();
  EXPECT_EQ(Count("f", "push"), on ? 1 : 3);  // EBP, and the plain code's constant
  EXPECT_EQ(Count("f", "mulsd"), on ? 1 : 0);
  // The prolog's two parameter copies, and the result in ST0 as every
  // caller reads it.
  EXPECT_EQ(Count("f", "fstp"), on ? 2 : 5);
  EXPECT_EQ(Count("f", "fld"), on ? 3 : 9);
  EXPECT_EQ(Count("g", "ucomisd"), on ? 2 : 0);
  EXPECT_EQ(Count("g", "fnstsw"), on ? 0 : 2);
}

// A clear that every path overwrites before reading, in a loop with k
// labels in its body: k + 3 blocks of one word of bits each. Left out while
// the blocks fit the analysis's budget of 32768 words, kept one past it,
// with the same result either way.
TEST_P(CGIA32Improvements, ADeadClearAcrossLabelsIsLeftOutWithinTheBudget) {
  for (auto const& [name, labels] : {std::pair<char const*, int>{"at", 32765}, {"past", 32766}}) {
    TacAddr const* t = b.Stack(kDoubleType, 0);
    TacAddr const* i = b.Stack(kSInt32Type, 8);
    TacAddr const* w = b.Stack(kSInt32Type, 12);
    TacAddr const* top = b.Label();
    b.Enter(name, 16);
    b.Add(Op::Zero, nullptr, nullptr, t);
    b.Add(Op::Store, b.Int(0), nullptr, i);
    b.Add(Op::Label, top, nullptr, nullptr);
    b.Add(Op::Store, b.Dbl(2.5), nullptr, t);
    for (int k = 0; k < labels; ++k) b.Add(Op::Label, b.Label(), nullptr, nullptr);
    b.Add(Op::Add, i, b.Int(1), w);
    b.Add(Op::Store, w, nullptr, i);
    b.Add(Op::IfLTI, i, b.Int(3), top);
    b.Leave(t);
  }
  ASSERT_NO_FATAL_FAILURE(Build());
  EXPECT_EQ(mLinker.FunctionAs<double (*)()>("at")(), 2.5);
  EXPECT_EQ(mLinker.FunctionAs<double (*)()>("past")(), 2.5);
  if (GetParam()) {  // the plain code clears through the x87
    EXPECT_EQ(Count("at", "xorpd"), 0);
    EXPECT_EQ(Count("past", "xorpd"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(ImprovementsOnAndOff, CGIA32Improvements, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           return std::string(info.param ? "Improved" : "Plain");
                         });

}  // namespace
