// CGIA32 output inspected without running it: the line table after the
// prolog is put in front, fix-up offsets, branch patching, and the errors
// and invariants of the frame operations.
#include <gtest/gtest.h>

#include "support/AssertCapture.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;

class CGIA32Code : public TacTest {};

TEST_F(CGIA32Code, LineTableMapsTheBodyBehindTheProlog) {
  TacAddr const* p = b.Stack(kSInt32Type, 0);
  TacAddr const* g = b.Static(kSInt32Type, "g");
  b.Add(Op::Enter, b.Str("f"), nullptr, nullptr, 10);
  b.Add(Op::GetParam, nullptr, nullptr, p, 11);
  b.Add(Op::Store, p, nullptr, g, 12);
  b.Add(Op::Label, b.Label(), nullptr, nullptr, 13);  // g is reloaded after it
  b.Add(Op::Store, g, nullptr, p, 14);
  b.Add(Op::Leave, p, nullptr, nullptr, 15);
  Ref<CodeModule> m = b.Generate();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->mFunctions.size(), 1u);
  FunctionBlock* f = m->mFunctions[0];
  unsigned char const* code = f->Buffer();
  // push ebp; mov ebp, esp; sub esp, 4; mov [ebp-4], esp (disp32); then the
  // parameter copy: mov eax, ebp; mov eax, [eax+8]; mov [ebp-4], eax.
  ASSERT_EQ(code[0], 0x55);
  ASSERT_EQ(code[15], 0x8B);  // mov eax, ebp
  unsigned prolog = 15 + 2 + 3 + 3;
  int line = 0;
  EXPECT_FALSE(f->mLineIndex.LookupLine(prolog - 1, &line));
  ASSERT_TRUE(f->mLineIndex.LookupLine(prolog, &line));
  EXPECT_EQ(line, 12);
  // The body's first instruction is the reload of p (the cache was reset).
  EXPECT_EQ(code[prolog], 0x8B);
  unsigned offset = 0;
  ASSERT_TRUE(f->mLineIndex.LookupOffset(14, &offset));
  EXPECT_GT(offset, prolog);
  // The store to g and the load after the label address it absolutely.
  ASSERT_EQ(f->mImports.size(), 2u);
  for (unsigned long i = 0; i < f->mImports.size(); ++i) {
    Import const& imp = f->mImports[i];
    EXPECT_EQ(imp.mType, Import::kImportDataAddress);
    EXPECT_EQ(string("g"), imp.mName);
    EXPECT_GE(imp.mOffset, prolog);
    EXPECT_EQ(f->Get32(imp.mOffset), 0u);
  }
  // mov [disp32], r (89 /r, mod 0 rm 5) before the first; mov r, [disp32]
  // (8B /r, mod 0 rm 5) before the second.
  EXPECT_EQ(code[f->mImports[0].mOffset - 2], 0x89);
  EXPECT_EQ(code[f->mImports[0].mOffset - 1] & 0xC7, 0x05);
  EXPECT_EQ(code[f->mImports[1].mOffset - 2], 0x8B);
  EXPECT_EQ(code[f->mImports[1].mOffset - 1] & 0xC7, 0x05);
  EXPECT_EQ(code[f->Length() - 1], 0xC3);
}

TEST_F(CGIA32Code, BranchesArePatchedWhenTheirLabelIsPlaced) {
  TacAddr const* later = b.Label();
  TacAddr const* other = b.Label();
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  b.Enter("f", 4);
  b.Add(Op::Label, other, nullptr, nullptr);
  b.Add(Op::Jump, nullptr, nullptr, later);
  b.Add(Op::IfEQI, x, b.Int(3), later);
  b.Add(Op::Jump, nullptr, nullptr, other);
  b.Add(Op::Label, later, nullptr, nullptr);
  b.Leave(nullptr);
  Ref<CodeModule> m = b.Generate();
  ASSERT_TRUE(m);
  FunctionBlock* f = m->mFunctions[0];
  unsigned char const* code = f->Buffer();
  // Find the jumps in the body: E9 (Jump), 0F 84 (je), E9 (back).
  unsigned body = 0;
  while (code[body] != 0xE9) ++body;
  unsigned firstJump = body;
  unsigned je = firstJump + 5;
  while (!(code[je] == 0x0F && code[je + 1] == 0x84)) ++je;
  unsigned back = je + 6;
  ASSERT_EQ(code[back], 0xE9);
  unsigned labelAt = back + 5;
  EXPECT_EQ(int32_t(f->Get32(firstJump + 1)), int32_t(labelAt - (firstJump + 5)));
  EXPECT_EQ(int32_t(f->Get32(je + 2)), int32_t(labelAt - (je + 6)));
  EXPECT_EQ(int32_t(f->Get32(back + 1)), int32_t(firstJump - (back + 5)));
}

TEST_F(CGIA32Code, BranchToAnUnplacedLabelIsError136) {
  b.Enter("f", -1);
  b.Add(Op::Jump, nullptr, nullptr, b.Label());
  b.Leave(nullptr);
  b.Enter("g", -1);
  b.Leave(nullptr);
  Ref<CodeModule> m = b.Generate();
  EXPECT_FALSE(m);
  ASSERT_EQ(b.mDelegate.mErrors.size(), 1u);
  EXPECT_EQ(b.mDelegate.mErrors[0], 136);
}

TEST_F(CGIA32Code, LabelPlacedInAnotherFunctionDoesNotCount) {
  TacAddr const* l = b.Label();
  b.Enter("f", -1);
  b.Add(Op::Label, l, nullptr, nullptr);
  b.Leave(nullptr);
  b.Enter("g", -1);
  b.Add(Op::Jump, nullptr, nullptr, l);
  b.Leave(nullptr);
  EXPECT_FALSE(b.Generate());
  ASSERT_EQ(b.mDelegate.mErrors.size(), 1u);
  EXPECT_EQ(b.mDelegate.mErrors[0], 136);
}

TEST_F(CGIA32Code, ParameterOutsideTheFrameIsABrokenInvariant) {
  b.Enter("f", -1);
  b.Add(Op::GetParam, nullptr, nullptr, b.Static(kSInt32Type, "g"));
  b.Leave(nullptr);
  AssertCapture capture;
  EXPECT_THROW(b.Generate(), AssertionFired);
}

TEST_F(CGIA32Code, FunctionWithoutLocalsStillHasTheSavedESPSlot) {
  b.Enter("f", -1);
  b.Leave(nullptr);
  Ref<CodeModule> m = b.Generate();
  ASSERT_TRUE(m);
  FunctionBlock* f = m->mFunctions[0];
  // 55 8B EC 81 EC 04000000 89 A5 FCFFFFFF 81 C4 04000000 5D C3
  unsigned char const expected[] = {0x55, 0x8B, 0xEC, 0x81, 0xEC, 4, 0, 0, 0, 0x89, 0xA5,
                                    0xFC, 0xFF, 0xFF, 0xFF, 0x81, 0xC4, 4, 0, 0, 0, 0x5D, 0xC3};
  ASSERT_EQ(f->Length(), sizeof expected);
  for (unsigned i = 0; i < sizeof expected; ++i) EXPECT_EQ(f->Buffer()[i], expected[i]) << i;
}

// Locals that end in a byte or a half-word: the saved-ESP slot and the
// stack pointer stay on a word, or every call the body makes runs on a
// misaligned stack.
TEST_F(CGIA32Code, FrameOfOddSizedLocalsStaysWordAligned) {
  for (long bytes : {1L, 2L, 3L, 5L, 9L, 10L}) {
    TacBuilder builder;
    builder.Enter("f", bytes);
    builder.Leave(nullptr);
    CGIA32Options options;
    options.mReuseFrameSlots = 0;  // the frame the table gives, odd size and all
    Ref<CodeModule> m = builder.Generate(options);
    ASSERT_TRUE(m);
    unsigned char const* code = m->mFunctions[0]->Buffer();
    // sub esp, imm32 (81 EC), then mov [ebp - disp32], esp (89 A5).
    ASSERT_EQ(code[3], 0x81);
    ASSERT_EQ(code[9], 0x89);
    int32_t frame = int32_t(m->mFunctions[0]->Get32(5));
    int32_t slot = -int32_t(m->mFunctions[0]->Get32(11));
    uint32_t expected = uint32_t((bytes + 3) / 4 * 4 + 4);
    EXPECT_EQ(uint32_t(frame), expected) << bytes << " bytes of locals";
    EXPECT_EQ(uint32_t(slot), expected) << bytes << " bytes of locals";
  }
}

}  // namespace
