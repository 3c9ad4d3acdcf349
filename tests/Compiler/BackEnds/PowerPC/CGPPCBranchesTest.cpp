// PowerPC comparisons and branches read back through the disassembler: the
// compare forms (immediate, unsigned, floating, 64-bit), branch patching in
// both directions, branches out of reach behind, islands for branches whose
// label lies more than 28 KB ahead, and the labels' end of register caching.
#include <gtest/gtest.h>

#include "CodeListing.h"
#include "DisasmOracle.h"
#include "harness/GeneratedCodeTest.h"
#include "support/AssertCapture.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;

class CGPPCBranches : public TacTest {
 protected:
  CodeListing Listing() {
    b.Leave(nullptr);
    return CodeListing::Generated(b, "f");
  }
  void Nops(int n) {
    for (int i = 0; i < n; ++i) b.Add(Op::Noop, nullptr, nullptr, nullptr);
  }
  // The branch target objdump prints for line i ("beq 0x74" gives 0x74).
  static long Target(CodeListing const& l, long i) {
    std::string const& s = l.Lines()[size_t(i)];
    size_t x = s.rfind("0x");
    return x == std::string::npos ? -1 : std::stol(s.substr(x + 2), nullptr, 16);
  }
};

struct CompareCase {
  char const* name;
  Op op;
  SimpleDataType type;
  long long constA, constB;
  Patterns expected;
};
constexpr long long kVar = 0x7FFFFFFFFFFFLL;

TEST_F(CGPPCBranches, ComparisonForms) {
  std::vector<CompareCase> const cases = {
      {"eq 5", Op::EQ, kSInt32Type, kVar, 5,
       {"lwz %a,56(r1)", "cmpwi %a,5", "mfcr %d", "rlwinm %d,%d,3,31,31", "stb %d,72(r1)"}},
      {"5 eq", Op::EQ, kSInt32Type, 5, kVar, {"lwz %b,64(r1)", "cmpwi %b,5", "mfcr %d"}},
      {"ne", Op::NE, kUInt32Type, kVar, kVar,
       {"cmpw %a,%b", "mfcr %d", "rlwinm %d,%d,3,31,31", "xori %d,%d,1", "stb %d,72(r1)"}},
      {"lt", Op::LT, kSInt32Type, kVar, kVar, {"cmpw %a,%b", "mfcr %d", "srwi %d,%d,31"}},
      // Only opB is tried as an immediate for an order.
      {"5 lt", Op::LT, kSInt32Type, 5, kVar, {"li %a,5", "lwz %b,64(r1)", "cmpw %a,%b"}},
      {"le", Op::LE, kSInt16Type, kVar, kVar,
       {"cmpw %a,%b", "mfcr %d", "rlwinm %d,%d,2,31,31", "xori %d,%d,1"}},
      {"ltu 100", Op::LT, kUInt32Type, kVar, 100, {"lwz %a,56(r1)", "cmplwi %a,100"}},
      {"ltu max", Op::LT, kUInt32Type, kVar, 0xFFFFFFFFLL, {"li %c,-1", "cmplw %a,%c"}},
      {"leu", Op::LE, kUInt8Type, kVar, kVar, {"cmplw %a,%b", "mfcr %d"}},
      {"feq", Op::EQ, kDoubleType, kVar, kVar,
       {"lfd %a,56(r1)", "lfd %b,64(r1)", "fcmpu cr0,%a,%b", "mfcr %d", "rlwinm %d,%d,3,31,31"}},
      {"fle", Op::LE, kSingleType, kVar, kVar,
       {"fcmpu cr0,%a,%b", "mfcr %d", "rlwinm %d,%d,2,31,31", "xori %d,%d,1"}},
      {"eq64", Op::EQ, kSInt64Type, kVar, kVar,
       {"xor %bl,%al,%bl", "xor %bh,%ah,%bh", "or %bh,%bl,%bh", "cntlzw %bh,%bh",
        "srwi %bh,%bh,5", "stb %bh,72(r1)"}},
      {"lt64", Op::LT, kSInt64Type, kVar, kVar,
       {"xoris r0,%ah,32768", "xoris %bh,%bh,32768", "subfc %al,%bl,%al", "subfe %bh,%bh,r0",
        "subfe %d,r0,r0", "neg %d,%d"}},
      {"leu64", Op::LE, kUInt64Type, kVar, kVar,
       {"subfc r0,%al,%bl", "subfe %bh,%ah,%bh", "subfe %d,r0,r0", "neg %d,%d",
        "subfic %d,%d,1"}},
  };
  for (CompareCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 32);
    TacAddr const* a = c.constA == kVar ? t.Stack(c.type, 0) : t.Const(c.type, c.constA);
    TacAddr const* bb = c.constB == kVar ? t.Stack(c.type, 8) : t.Const(c.type, c.constB);
    t.Add(c.op, a, bb, t.Stack(kBooleanType, 16));
    t.Leave(nullptr);
    CodeListing l = CodeListing::Generated(t, "f");
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
  }
}

TEST_F(CGPPCBranches, CompareAndBranchForms) {
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  TacAddr const* u = b.Stack(kUInt32Type, 4);
  TacAddr const* l1 = b.Label();
  b.Enter("f", 16);
  b.Add(Op::IfEQI, x, b.Int(5), l1);
  b.Add(Op::IfNEI, x, u, l1);
  b.Add(Op::IfLTI, x, b.Int(-3), l1);
  b.Add(Op::IfLTU, u, b.Int(100), l1);
  b.Add(Op::IfLTU, u, b.Int(-1), l1);
  b.Add(Op::Label, l1, nullptr, nullptr);
  CodeListing l = Listing();
  ASSERT_TRUE(l.Ok()) << l.Error();
  std::map<std::string, std::string> r;
  long i = l.Find({"lwz %x,56(r1)", "cmpwi %x,5", "beq *"}, 0, &r);
  ASSERT_GE(i, 0) << l.Text();
  // The rest reuse the cached registers.
  long j = l.Find({"lwz %u,60(r1)", "cmpw %x,%u", "bne *", "cmpwi %x,-3", "blt *", "cmplwi %u,100",
                   "blt *", "li %c,-1", "cmplw %u,%c", "blt *"}, i + 3, &r);
  ASSERT_EQ(j, i + 3) << l.Text();
  // Every branch lands on the label, the first instruction after them.
  long label = 4 * (j + 10);
  for (long k : {i + 2, j + 2, j + 4, j + 6, j + 9}) EXPECT_EQ(Target(l, k), label) << k;
}

TEST_F(CGPPCBranches, ForwardAndBackwardBranchesArePatched) {
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  TacAddr const* ahead = b.Label();
  TacAddr const* back = b.Label();
  TacAddr const* farBack = b.Label();
  b.Enter("f", 16);
  b.Add(Op::Label, farBack, nullptr, nullptr);
  Nops(10000);
  b.Add(Op::Label, back, nullptr, nullptr);
  b.Add(Op::IfEQI, x, b.Int(5), ahead);
  Nops(24);
  b.Add(Op::Label, ahead, nullptr, nullptr);
  b.Add(Op::Jump, nullptr, nullptr, back);
  b.Add(Op::IfEQI, x, b.Int(5), farBack);
  CodeListing l = Listing();
  ASSERT_TRUE(l.Ok()) << l.Error();
  long first = l.Find({"nop"});
  ASSERT_GE(first, 0);
  long backAt = 4 * (first + 10000);
  long beq = l.Find({"beq *"});
  ASSERT_GE(beq, 0);
  // 100 bytes ahead: past the 24 nops.
  EXPECT_EQ(Target(l, beq), 4 * beq + 100);
  long jump = beq + 25;
  EXPECT_EQ(l.Lines()[size_t(jump)], "b " + Hex(uint32_t(backAt)));
  // More than 32 KB behind: the opposite condition skips a full branch.
  long far = l.Find({"cmpwi %x,5", "bne *", "b *"}, jump);
  ASSERT_GE(far, 0) << l.Text();
  EXPECT_EQ(Target(l, far + 1), 4 * (far + 3));
  EXPECT_EQ(Target(l, far + 2), 4 * first);
  EXPECT_EQ(l.Count("b *"), 2);  // no island: no branch was waiting
}

TEST_F(CGPPCBranches, BranchesFarAheadGetIslandsOldestFirst) {
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  TacAddr const* one = b.Label();
  TacAddr const* two = b.Label();
  TacAddr const* near = b.Label();
  b.Enter("f", 16);
  b.Add(Op::IfEQI, x, b.Int(1), one);  // body offset 8
  b.Add(Op::IfEQI, x, b.Int(2), two);  // 16
  b.Add(Op::IfEQI, x, b.Int(3), near);
  Nops(20);
  b.Add(Op::Label, near, nullptr, nullptr);
  // 28676 bytes: neither far branch is beyond 28671 yet; the next line of
  // 20 bytes takes both past it at once.
  Nops(7142);
  b.Add(Op::Add, x, b.Int(40000), b.Stack(kSInt32Type, 4));
  Nops(838);
  b.Add(Op::Label, two, nullptr, nullptr);
  Nops(100);
  b.Add(Op::Label, one, nullptr, nullptr);
  CodeListing l = Listing();
  ASSERT_TRUE(l.Ok()) << l.Error();
  long b1 = l.Find({"beq *"});
  long b2 = l.Find({"beq *"}, b1 + 1);
  long b3 = l.Find({"beq *"}, b2 + 1);
  ASSERT_GE(b3, 0) << l.Text();
  long first = b3 + 1;
  long over = l.Find({"b *", "b *", "b *"});
  // One jump over both islands, right after the line that crossed, the
  // older branch's island first.
  ASSERT_EQ(over, first + 7162 + 5);
  EXPECT_EQ(Target(l, over), 4 * (over + 3));
  EXPECT_EQ(Target(l, b1), 4 * (over + 1));
  EXPECT_EQ(Target(l, b2), 4 * (over + 2));
  EXPECT_EQ(Target(l, over + 1), 4 * (first + 8108));
  EXPECT_EQ(Target(l, over + 2), 4 * (first + 8008));
  EXPECT_EQ(Target(l, b3), 4 * (first + 20));
  EXPECT_EQ(l.Count("b *"), 3);
}

TEST_F(CGPPCBranches, JumpToALabelNeverPlacedIsError136) {
  b.Enter("f", -1);
  b.Add(Op::Jump, nullptr, nullptr, b.Label());
  b.Leave(nullptr);
  EXPECT_FALSE(GeneratePPC(b));
  ASSERT_EQ(b.mDelegate.mErrors.size(), 1u);
  EXPECT_EQ(b.mDelegate.mErrors[0], 136);
}

// The body buffer fills in the middle of a division's guarded sequence:
// the branches it would patch were dropped, and the compile fails with 135.
TEST_F(CGPPCBranches, ABranchDroppedByAFullBufferIsNotPatched) {
  b.Enter("f", 16);
  Nops(131070);  // 8 bytes left: the two loads of the division fit
  b.Add(Op::Div, b.Stack(kSInt32Type, 0), b.Stack(kSInt32Type, 4), b.Stack(kSInt32Type, 8));
  b.Leave(nullptr);
  AssertCapture capture;
  EXPECT_FALSE(GeneratePPC(b));
  ASSERT_GE(b.mDelegate.mErrors.size(), 1u);
  EXPECT_EQ(b.mDelegate.mErrors[0], 135);
}

TEST_F(CGPPCBranches, ALabelEndsRegisterCaching) {
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  b.Enter("f", 16);
  b.Add(Op::Store, x, nullptr, b.Stack(kSInt32Type, 4));
  b.Add(Op::Store, x, nullptr, b.Stack(kSInt32Type, 8));
  b.Add(Op::Label, b.Label(), nullptr, nullptr);
  b.Add(Op::Store, x, nullptr, b.Stack(kSInt32Type, 12));
  CodeListing l = Listing();
  ASSERT_TRUE(l.Ok()) << l.Error();
  EXPECT_EQ(l.Count("lwz %r,56(r1)"), 2) << l.Text();
}

}  // namespace

// One call line can write more than the islands' margin: a large structure
// argument, or many arguments. The branch waiting across it still reaches
// its label, through an island placed inside the argument code.
TEST_F(CGPPCBranches, ABranchWaitingAcrossALongCallGetsItsIsland) {
  struct Case {
    char const* name;
    unsigned structureBytes;
    int words;
  };
  for (Case const& c : {Case{"structure", 12000, 0}, Case{"many arguments", 0, 3000}}) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    TacAddr const* x = t.Stack(kSInt32Type, 0);
    TacAddr const* after = t.Label();
    t.Enter("f", 12100);
    t.Add(Op::IfEQI, x, t.Int(1), after);
    for (int i = 0; i < 7000; ++i) t.Add(Op::Noop, nullptr, nullptr, nullptr);
    if (c.structureBytes)
      t.Add(Op::PutParam, t.StackOf(t.StructType(c.structureBytes), 16), nullptr, nullptr);
    for (int i = 0; i < c.words; ++i) t.Add(Op::PutParam, t.Stack(kSInt32Type, 4), nullptr, nullptr);
    t.Add(Op::Call, t.Str("callee"), nullptr, nullptr);
    t.Add(Op::Label, after, nullptr, nullptr);
    t.Leave(nullptr);
    AssertCapture capture;
    CodeListing l = CodeListing::Generated(t, "f");
    ASSERT_TRUE(l.Ok()) << l.Error();
    long branch = l.Find({"beq *"});
    ASSERT_GE(branch, 0);
    long island = Target(l, branch) / 4;
    ASSERT_LT(size_t(island), l.Lines().size());
    EXPECT_LT(4 * (island - branch), 32768);
    EXPECT_EQ(l.Lines()[size_t(island)].find("b "), l.Lines()[size_t(island)].find_first_not_of(' '))
        << l.Lines()[size_t(island)];
  }
}
