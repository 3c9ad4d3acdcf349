// The run's checks generated inline and run against stand-ins of the
// runtime's words and entries: a loop's yield counts the countdown word down
// and calls the entry only when the word runs out (with the improvement off,
// on every pass).
#include <gtest/gtest.h>

#include "Compiler/Intrinsics.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;

int32_t gCountdown = 0;
int gYieldCalls = 0;
extern "C" void CountingYield() {
  ++gYieldCalls;
  gCountdown = 10;
}

// With the generator's improvements on (true) or off.
class CGIA32RunChecks : public GeneratedCodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Build() {
    mLinker.AddSymbol(kRunYieldCountdownName, &gCountdown);
    mLinker.AddSymbol("ZORVYieldToQX", reinterpret_cast<void*>(&CountingYield));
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

INSTANTIATE_TEST_SUITE_P(ImprovementsOnAndOff, CGIA32RunChecks, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           return std::string(info.param ? "Improved" : "Plain");
                         });

}  // namespace
