// The run's checks generated inline and run against stand-ins of the
// runtime's words and entries: a loop's yield counts the countdown word down
// and calls the entry only when the word runs out; the stack check calls its
// entry only below the bound or when the countdown runs out (with the
// improvements off, both call their entries every time).
#include <gtest/gtest.h>

#include "Compiler/Intrinsics.h"
#include "harness/GeneratedCodeTest.h"

namespace {

extern "C" void CallsNothing() {}


using Op = TacOpcode;

int32_t gCountdown = 0;
int gYieldCalls = 0;
extern "C" void CountingYield() {
  ++gYieldCalls;
  gCountdown = 10;
}
uintptr_t gStackBound = 0;
int gCheckCalls = 0;
extern "C" void CountingCheck() {
  ++gCheckCalls;
  if (gCountdown <= 0) gCountdown = 10;
}

// With the generator's improvements on (true) or off.
class CGIA32RunChecks : public GeneratedCodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Build() {
    mLinker.AddSymbol(kRunYieldCountdownName, &gCountdown);
    mLinker.AddSymbol("ZORVYieldToQX", reinterpret_cast<void*>(&CountingYield));
    mLinker.AddSymbol(kRunStackBoundName, &gStackBound);
    mLinker.AddSymbol("RuntimeCheckStack", reinterpret_cast<void*>(&CountingCheck));
    CGIA32Options options;
    options.SetImprovements(GetParam());
    GeneratedCodeTest::Build(options);
  }
};

// i = 0; top: if 999 < i goto out; yield; i = i + 1; goto top; out: return i
TEST_P(CGIA32RunChecks, ALoopsYieldCallsTheEntryOnlyWhenTheCountdownRunsOut) {
  TacAddr const* i = b.Stack(kSInt32Type, 0);
  TacAddr const* top = b.Label();
  TacAddr const* out = b.Label();
  b.Enter("loop", 4);
  b.Add(Op::Store, b.Int(0), nullptr, i);
  b.Add(Op::Label, top, nullptr, nullptr);
  b.Add(Op::IfLTI, b.Int(999), i, out);
  b.Add(Op::Intrinsic, IntrinsicTacAddr(kIntrinsicZORVYieldToQX), nullptr, nullptr);
  b.Add(Op::Add, i, b.Int(1), i);
  b.Add(Op::Jump, nullptr, nullptr, top);
  b.Add(Op::Label, out, nullptr, nullptr);
  b.Leave(i);
  ASSERT_NO_FATAL_FAILURE(Build());
  gCountdown = 10;
  gYieldCalls = 0;
  CheckedCall c = CallChecked(Fn("loop"), {});
  EXPECT_EQ(c.eax, 1000u);
  EXPECT_TRUE(c.calleeSavedIntact);
  EXPECT_EQ(gYieldCalls, GetParam() ? 100 : 1000);
}

// A function that checks the stack and then calls, called 100 times: with
// room on the stack only every tenth call reaches the entry (the countdown
// ran out); below the bound every call does.
TEST_P(CGIA32RunChecks, TheStackCheckCallsTheEntryOnlyBelowTheBoundOrWhenTheCountdownRunsOut) {
  TacAddr const* v = b.Stack(kSInt32Type, 0);
  b.Enter("checked", 4);
  b.Add(Op::Store, b.Int(7), nullptr, v);
  b.Add(Op::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeCheckStack), nullptr, nullptr);
  b.Add(Op::Add, v, b.Int(1), v);
  b.Add(Op::Call, b.Str("CallsNothing"), b.Str(""), nullptr);
  b.Leave(v);
  mLinker.AddSymbol("CallsNothing", reinterpret_cast<void*>(&CallsNothing));
  ASSERT_NO_FATAL_FAILURE(Build());
  for (uintptr_t bound : {uintptr_t(0), ~uintptr_t(0)}) {
    gStackBound = bound;
    gCountdown = 10;
    gCheckCalls = 0;
    for (int i = 0; i < 100; ++i) {
      CheckedCall c = CallChecked(Fn("checked"), {});
      ASSERT_EQ(c.eax, 8u);
      ASSERT_TRUE(c.calleeSavedIntact);
    }
    EXPECT_EQ(gCheckCalls, GetParam() && bound == 0 ? 10 : 100) << bound;
  }
}

// if n < 2 return n; yield; return n + 1: the check waits for the path that
// calls, so the path that returns at once runs none, also below the bound.
TEST_P(CGIA32RunChecks, APathToTheEndWithoutACallRunsNoStackCheck) {
  TacAddr const* r = b.Stack(kSInt32Type, 4);
  TacAddr const* flag = b.Stack(kBooleanType, 8);
  TacAddr const* big = b.Label();
  TacAddr const* end = b.Label();
  b.Enter("leafy", 12);
  TacAddr const* n = b.Parameters({IRDataType(kSInt32Type)}, 4)[0];
  b.Add(Op::Zero, nullptr, nullptr, r);
  b.Add(Op::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeCheckStack), nullptr, nullptr);
  b.Add(Op::LT, n, b.Int(2), flag);
  b.Add(Op::IfEQI, flag, b.Const(kBooleanType, 0), big);
  b.Add(Op::Store, n, nullptr, r);
  b.Add(Op::Jump, nullptr, nullptr, end);
  b.Add(Op::Label, big, nullptr, nullptr);
  b.Add(Op::Intrinsic, IntrinsicTacAddr(kIntrinsicZORVYieldToQX), nullptr, nullptr);
  b.Add(Op::Add, n, b.Int(1), r);
  b.Add(Op::Label, end, nullptr, nullptr);
  b.Leave(r);
  ASSERT_NO_FATAL_FAILURE(Build());
  gStackBound = ~uintptr_t(0);
  for (uint32_t arg : {1u, 5u}) {
    gCheckCalls = 0;
    gCountdown = 1000;
    CheckedCall c = CallChecked(Fn("leafy"), {arg});
    EXPECT_EQ(c.eax, arg < 2 ? arg : arg + 1);
    EXPECT_TRUE(c.calleeSavedIntact);
    EXPECT_EQ(gCheckCalls, GetParam() && arg < 2 ? 0 : 1) << arg;
  }
  gStackBound = 0;
}

INSTANTIATE_TEST_SUITE_P(ImprovementsOnAndOff, CGIA32RunChecks, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           return std::string(info.param ? "Improved" : "Plain");
                         });

}  // namespace
