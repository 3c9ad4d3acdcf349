// CGIA32 output inspected without running it, decoded by objdump where
// instructions matter: the line table after the prolog is put in front,
// fix-up offsets, branch patching, and the errors and invariants of the
// frame operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DisasmOracle.h"
#include "support/AssertCapture.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;

class CGIA32Code : public TacTest {};

// The function's instructions as objdump decodes them.
std::vector<DisasmLine> Decoded(FunctionBlock const* f) {
  std::vector<DisasmLine> lines;
  std::string error;
  bool decoded = RunDisassembler(FindOnPath("objdump"), "-D -b binary -mi386 -M intel -w",
                                 std::vector<uint8_t>(f->Buffer(), f->Buffer() + f->Length()), &lines, &error);
  EXPECT_TRUE(decoded) << error;
  return lines;
}

// The decoded instruction that holds the byte at offset, or null.
DisasmLine const* Holding(std::vector<DisasmLine> const& lines, unsigned offset) {
  for (DisasmLine const& l : lines)
    if (offset >= l.offset && offset < l.offset + l.length) return &l;
  return nullptr;
}

// The target of a decoded jump ("jmp 0x1c"), or -1.
long Target(DisasmLine const& l) {
  size_t at = l.text.rfind(" 0x");
  return at == std::string::npos ? -1 : std::stol(l.text.substr(at + 1), nullptr, 16);
}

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
  std::vector<DisasmLine> lines = Decoded(f);
  ASSERT_FALSE(lines.empty());
  // The prolog (frame, saved stack pointer, the parameter's copy from
  // [ebp+8]) is in front of the body, which starts at line 12.
  unsigned body = 0;
  ASSERT_TRUE(f->mLineIndex.LookupOffset(12, &body));
  DisasmLine const* first = Holding(lines, body);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->offset, body) << "the body starts inside an instruction";
  EXPECT_EQ(lines[0].text, "push ebp");
  bool parameterRead = false;
  for (DisasmLine const& l : lines)
    if (l.offset < body && l.text.find("+0x8]") != std::string::npos) parameterRead = true;
  EXPECT_TRUE(parameterRead);
  int line = 0;
  EXPECT_FALSE(f->mLineIndex.LookupLine(body - 1, &line));
  ASSERT_TRUE(f->mLineIndex.LookupLine(body, &line));
  EXPECT_EQ(line, 12);
  unsigned later = 0;
  ASSERT_TRUE(f->mLineIndex.LookupOffset(14, &later));
  EXPECT_GT(later, body);
  // The store to g and the load after the label each carry a fix-up: the
  // last four bytes of their instruction, zeros until linked, in the body.
  ASSERT_EQ(f->mImports.size(), 2u);
  for (unsigned long i = 0; i < f->mImports.size(); ++i) {
    Import const& imp = f->mImports[i];
    EXPECT_EQ(imp.mType, Import::kImportDataAddress);
    EXPECT_EQ(string("g"), imp.mName);
    EXPECT_GE(imp.mOffset, body);
    EXPECT_EQ(f->Get32(imp.mOffset), 0u);
    DisasmLine const* holder = Holding(lines, imp.mOffset);
    ASSERT_TRUE(holder) << imp.mOffset;
    EXPECT_EQ(imp.mOffset + 4, holder->offset + holder->length) << holder->text;
    EXPECT_NE(holder->text.find("0x0"), std::string::npos) << holder->text;
  }
  EXPECT_EQ(lines.back().text, "ret");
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
  std::vector<DisasmLine> lines = Decoded(m->mFunctions[0]);
  // The body's three branches: the jump forward, the conditional one to the
  // same label, and the jump back to the first.
  std::vector<size_t> branches;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text.rfind("jmp ", 0) == 0 || lines[i].text.rfind("je ", 0) == 0) branches.push_back(i);
  ASSERT_EQ(branches.size(), 3u);
  DisasmLine const& forward = lines[branches[0]];
  DisasmLine const& conditional = lines[branches[1]];
  DisasmLine const& back = lines[branches[2]];
  ASSERT_LT(branches[2] + 1, lines.size());
  long placed = long(lines[branches[2] + 1].offset);
  EXPECT_EQ(forward.text.rfind("jmp ", 0), 0u) << forward.text;
  EXPECT_EQ(conditional.text.rfind("je ", 0), 0u) << conditional.text;
  EXPECT_EQ(Target(forward), placed) << forward.text;
  EXPECT_EQ(Target(conditional), placed) << conditional.text;
  EXPECT_EQ(Target(back), long(forward.offset)) << back.text;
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
