// The frame as the generator lays it out: temporaries whose values never
// cross a label share slots, so a long straight run needs a small frame;
// values that cross labels and parameters keep slots of their own, and
// both layouts compute the same.
#include <gtest/gtest.h>

#include <vector>

#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;

class CGIA32FrameSlots : public GeneratedCodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Build() {
    CGIA32Options options;
    options.mReuseFrameSlots = GetParam() ? 1 : 0;
    GeneratedCodeTest::Build(options);
  }
  // The frame the prolog makes: sub esp, imm32 after push ebp; mov ebp, esp.
  uint32_t FrameOf(unsigned function) {
    FunctionBlock* f = mModule->mFunctions[function];
    EXPECT_EQ(f->Buffer()[3], 0x81);
    return f->Get32(5);
  }
};

// f(x): 500 times t = x + k; x = t, each t a temporary of its own, cleared
// first as the translators clear them.
TEST_P(CGIA32FrameSlots, AStraightRunOfTemporariesNeedsOneSlot) {
  constexpr int kCount = 500;
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  std::vector<TacAddr const*> t;
  for (int k = 0; k < kCount; ++k) t.push_back(b.Stack(kSInt32Type, 4 + 4 * unsigned(k)));
  b.Enter("f", 4 + 4 * kCount);
  b.Add(Op::GetParam, nullptr, nullptr, x);
  for (int k = 0; k < kCount; ++k) b.Add(Op::Zero, nullptr, nullptr, t[size_t(k)]);
  for (int k = 0; k < kCount; ++k) {
    b.Add(Op::Add, x, b.Int(k), t[size_t(k)]);
    b.Add(Op::Store, t[size_t(k)], nullptr, x);
  }
  b.Leave(x);
  ASSERT_NO_FATAL_FAILURE(Build());
  CheckedCall c = CallChecked(Fn("f"), {7});
  EXPECT_EQ(c.eax, 7u + kCount * (kCount - 1) / 2);
  EXPECT_TRUE(c.calleeSavedIntact);
  // The plain frame: every variable and the saved-ESP slot; the laid-out
  // one: x, one shared slot and the saved-ESP slot.
  EXPECT_EQ(FrameOf(0), GetParam() ? 12u : 4u + 4 * kCount + 4);
}

// g(p): v = p + 5 before a loop and read after it; the loop sums with
// temporaries of its own; the values that cross the loop's labels keep
// their slots.
TEST_P(CGIA32FrameSlots, ValuesAcrossLabelsKeepTheirSlots) {
  TacAddr const* p = b.Stack(kSInt32Type, 0);
  TacAddr const* v = b.Stack(kSInt32Type, 4);
  TacAddr const* s = b.Stack(kSInt32Type, 8);
  TacAddr const* i = b.Stack(kSInt32Type, 12);
  TacAddr const* t = b.Stack(kBooleanType, 16);
  TacAddr const* u = b.Stack(kSInt32Type, 20);
  TacAddr const* w = b.Stack(kSInt32Type, 24);
  TacAddr const* d = b.Stack(kSInt32Type, 28);
  TacAddr const* r = b.Stack(kSInt32Type, 48);
  TacAddr const* top = b.Label();
  TacAddr const* out = b.Label();
  b.Enter("g", 52);
  b.Add(Op::GetParam, nullptr, nullptr, p);
  for (TacAddr const* z : {v, s, i, t, u, w, d, r}) b.Add(Op::Zero, nullptr, nullptr, z);
  b.Add(Op::Add, p, b.Int(5), v);
  b.Add(Op::Label, top, nullptr, nullptr);
  b.Add(Op::LT, b.Int(99), i, t);
  b.Add(Op::IfNEI, t, b.Const(kBooleanType, 0), out);
  b.Add(Op::Mul, i, b.Int(2), d);
  b.Add(Op::Store, d, nullptr, u);
  b.Add(Op::Add, s, u, w);
  b.Add(Op::Store, w, nullptr, s);
  b.Add(Op::Add, i, b.Int(1), u);
  b.Add(Op::Store, u, nullptr, i);
  b.Add(Op::Jump, nullptr, nullptr, top);
  b.Add(Op::Label, out, nullptr, nullptr);
  b.Add(Op::Add, s, v, r);
  b.Leave(r);
  ASSERT_NO_FATAL_FAILURE(Build());
  CheckedCall c = CallChecked(Fn("g"), {1000});
  EXPECT_EQ(c.eax, 2u * (99 * 100 / 2) + 1005u);
  EXPECT_TRUE(c.calleeSavedIntact);
  if (GetParam()) EXPECT_LT(FrameOf(0), 52u + 4);
  else EXPECT_EQ(FrameOf(0), 52u + 4);
}

INSTANTIATE_TEST_SUITE_P(ReuseOnAndOff, CGIA32FrameSlots, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           return std::string(info.param ? "Shared" : "Table");
                         });

}  // namespace
