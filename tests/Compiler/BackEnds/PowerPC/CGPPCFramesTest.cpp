// PowerPC functions and frames: the prolog and epilog of each register and
// linkage combination read back through the disassembler, stack offsets
// rebased past the parameter area, the frame limit, incoming parameters
// from registers and from the caller's area, the line table, the traceback
// table bytes, and functions run under qemu-ppc.
#include <gtest/gtest.h>

#include <cstring>

#include "CodeListing.h"
#include "Compiler/Intrinsics.h"
#include "harness/GeneratedCodeTest.h"
#include "harness/PPCRun.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;

class CGPPCFrames : public TacTest {
 protected:
  Ref<CodeModule> Generate(CGPPCOptions const& options = CGPPCOptions()) {
    mModule = GeneratePPC(b, options);
    return mModule;
  }
  FunctionBlock* Function(char const* name) {
    for (unsigned long i = 0; i < mModule->mFunctions.size(); ++i)
      if (mModule->mFunctions[i]->mName == string(name)) return mModule->mFunctions[i];
    return nullptr;
  }
  // The function's instructions, the test failing when they cannot be read.
  std::vector<std::string> Lines(char const* name) {
    CodeListing listing(*mModule.operator->(), name);
    EXPECT_TRUE(listing.Ok()) << listing.Error();
    return listing.Lines();
  }
  static CGPPCOptions Model1() {
    CGPPCOptions o;
    o.mLinkageModel = 1;
    return o;
  }
  static CGPPCOptions Traceback(uint32_t model = 0) {
    CGPPCOptions o;
    o.mLinkageModel = model;
    o.mTracebackTables = 1;
    return o;
  }
  Ref<CodeModule> mModule;
};

TEST_F(CGPPCFrames, LeafFunctionHasTheSmallestFrame) {
  b.Enter("f", -1);
  b.Leave(nilTacAddr);
  ASSERT_TRUE(Generate());
  // 24 bytes of linkage and 32 of parameter area, rounded to 16.
  EXPECT_EQ(Lines("f"), (std::vector<std::string>{"stwu r1,-64(r1)", "addi r1,r1,64", "blr"}));
  EXPECT_EQ(Function("f")->mDebugWord, 56u);
}

// Prolog and epilog of each combination of saved registers and linkage; the
// functions have 16 bytes of locals.
TEST_F(CGPPCFrames, PrologAndEpilogSaveWhatTheBodyUses) {
  struct Case {
    char const* name;
    uint32_t model;
    int gprs;  // distinct constants kept in registers from r30 down
    bool fpr30, compare;
    std::vector<std::string> prolog, epilog;
  };
  std::vector<Case> const cases = {
      {"r30 and f30", 0, 1, true, false,
       {"stmw r30,-8(r1)", "stfd f30,-24(r1)", "stfd f31,-16(r1)", "stwu r1,-112(r1)"},
       {"addi r1,r1,112", "lmw r30,-8(r1)", "lfd f30,-24(r1)", "lfd f31,-16(r1)", "blr"}},
      // 76 bytes of saved registers, 88 of locals, 56 fixed: 220.
      {"r13", 0, 18, false, false,
       {"stmw r13,-76(r1)", "stwu r1,-224(r1)"},
       {"addi r1,r1,224", "lmw r13,-76(r1)", "blr"}},
      {"model 1", 1, 0, false, false,
       {"mflr r0", "stw r0,8(r1)", "stwu r1,-80(r1)", "bl 0x10", "mflr r2", "lis r0,0", "nop",
        "add r2,r2,r0", "stw r2,20(r1)"},
       {"addi r1,r1,80", "lwz r0,8(r1)", "mtlr r0", "blr"}},
      {"condition register", 0, 0, false, true,
       {"stmw r29,-12(r1)", "mfcr r0", "stw r0,4(r1)", "stwu r1,-96(r1)"},
       {"addi r1,r1,96", "lwz r0,4(r1)", "mtcr r0", "lmw r29,-12(r1)", "blr"}},
      {"model 1 with everything", 1, 1, true, true,
       {"stmw r28,-16(r1)", "stfd f30,-32(r1)", "stfd f31,-24(r1)", "mflr r0", "stw r0,8(r1)",
        "mfcr r0", "stw r0,4(r1)", "stwu r1,-112(r1)", "bl 0x24", "mflr r2", "lis r0,0", "nop",
        "add r2,r2,r0", "stw r2,20(r1)"},
       {"addi r1,r1,112", "lwz r0,4(r1)", "mtcr r0", "lwz r0,8(r1)", "mtlr r0", "lmw r28,-16(r1)",
        "lfd f30,-32(r1)", "lfd f31,-24(r1)", "blr"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 16 + 4 * c.gprs);
    for (int k = 0; k < c.gprs; ++k)
      t.Add(Op::Store, t.Int(40000 + k), nilTacAddr, t.Stack(kSInt32Type, 16 + 4 * unsigned(k)));
    if (c.fpr30) t.Add(Op::Store, t.Dbl(2.5), nilTacAddr, t.Stack(kDoubleType, 8));
    if (c.compare) t.Add(Op::EQ, t.Stack(kSInt32Type, 0), t.Int(3), t.Stack(kBooleanType, 4));
    t.Leave(nilTacAddr);
    CGPPCOptions options;
    options.mLinkageModel = c.model;
    Ref<CodeModule> module = GeneratePPC(t, options);
    ASSERT_TRUE(module);
    CodeListing listing(*module.operator->(), "f");
    ASSERT_TRUE(listing.Ok()) << listing.Error();
    std::vector<std::string> const& lines = listing.Lines();
    ASSERT_GE(lines.size(), c.prolog.size() + c.epilog.size()) << listing.Text();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(c.prolog.size())), c.prolog)
        << listing.Text();
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(c.epilog.size()), lines.end()), c.epilog)
        << listing.Text();
  }
}

TEST_F(CGPPCFrames, ModelOneMarksTheBaseComputation) {
  b.Enter("f", -1);
  b.Leave(nilTacAddr);
  ASSERT_TRUE(Generate(Model1()));
  FunctionBlock* f = Function("f");
  ASSERT_EQ(f->mImports.size(), 3u);
  struct Want {
    Import::Type type;
    unsigned offset;
  } const want[3] = {{Import::kImportPICAnchor, 16},
                     {Import::kImportPICBaseHigh, 20},
                     {Import::kImportPICBaseLow, 24}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f->mImports[k].mType, want[k].type);
    EXPECT_EQ(f->mImports[k].mOffset, want[k].offset);
    EXPECT_EQ(f->mImports[k].mName, string("f"));
  }
}

// A local's displacement moves past the parameter area, which grows to the
// largest argument block of the function's calls (here the minimum).
TEST_F(CGPPCFrames, StackOffsetsAreRebasedAndLinesShifted) {
  b.Enter("f", 20);
  b.Add(Op::Store, b.Int(7), nilTacAddr, b.Stack(kSInt32Type, 4), 10);
  b.Add(Op::Store, b.Int(8), nilTacAddr, b.Stack(kSInt32Type, 8), 11);
  b.Leave(nilTacAddr);
  ASSERT_TRUE(Generate());
  // 12 bytes of saved r29..r31, 20 of locals, 56 fixed: 88, rounded to 96.
  EXPECT_EQ(Lines("f"), (std::vector<std::string>{"stmw r29,-12(r1)", "stwu r1,-96(r1)", "li r30,7",
                                                  "stw r30,60(r1)", "li r29,8", "stw r29,64(r1)",
                                                  "addi r1,r1,96", "lmw r29,-12(r1)", "blr"}));
}

TEST_F(CGPPCFrames, LineTableCountsThePrologLength) {
  b.Enter("f", 8);
  b.Add(Op::Store, b.Int(7), nilTacAddr, b.Stack(kSInt32Type, 0), 10);
  b.Add(Op::Store, b.Int(8), nilTacAddr, b.Stack(kSInt32Type, 4), 11);
  b.Leave(nilTacAddr);
  ASSERT_TRUE(Generate());
  CodeOffsetToLineIndex const& index = Function("f")->mLineIndex;
  // Enter (no code), the stores at 8 and 16 after stmw and stwu.
  bool seen10 = false, seen11 = false;
  for (unsigned long i = 0; i < index.Count(); ++i) {
    if (index.Item(i).line == 10) {
      EXPECT_EQ(index.Item(i).offset, 8u);
      seen10 = true;
    }
    if (index.Item(i).line == 11) {
      EXPECT_EQ(index.Item(i).offset, 16u);
      seen11 = true;
    }
  }
  EXPECT_TRUE(seen10 && seen11);
}

// Error 137 with its texts: kilobytes and the limit.
class ErrorTextDelegate : public CompilerDelegate {
 public:
  void CompilerError(CompileError error) override {
    mCodes.push_back(int(error.Type()));
    for (unsigned long i = 0; i < error.Parameters().size(); ++i)
      mTexts.push_back(error.Parameters()[i].CString());
  }
  std::vector<int> mCodes;
  std::vector<std::string> mTexts;
};

// Offsets and the frame size are 16-bit immediates: a frame of 32 KB or more
// is refused whether or not its far locals are referenced.
TEST_F(CGPPCFrames, FramesOf32KilobytesAreRefused) {
  struct Case {
    char const* name;
    long locals;
    bool referenced;
    char const* kilobytes;  // null: accepted
  };
  std::vector<Case> const cases = {
      {"40000 referenced", 40000, true, "39"},
      {"40000 unreferenced", 40000, false, "39"},
      // Beyond 64 KB a local's truncated offset alone would look fine.
      {"70000 referenced", 70000, true, "68"},
      // With r30 and r31 saved: 8 + locals + 56, rounded to 16, below 32768.
      {"largest frame", 32752 - 8 - 56, true, nullptr},
      {"one byte more", 32752 - 8 - 56 + 1, true, "32"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", c.locals);
    TacAddr const* far = t.Stack(kSInt32Type, unsigned(c.locals - 4));
    t.Add(Op::Store, t.Int(1), nilTacAddr, c.referenced ? far : t.Stack(kSInt32Type, 0));
    t.Leave(nilTacAddr);
    CGPPC generator;
    ErrorTextDelegate delegate;
    generator.Configure(CGPPCOptions(), IntrinsicFunctionNames());
    generator.SetDelegate(&delegate);
    Ref<CodeModule> module = generator.Generate(string("unit"), &t.mBlock, t.mTables);
    if (!c.kilobytes) {
      EXPECT_TRUE(module);
      EXPECT_TRUE(delegate.mCodes.empty());
      continue;
    }
    EXPECT_FALSE(module);
    EXPECT_EQ(delegate.mCodes, std::vector<int>{int(kStackOffsetOutOfRange)});
    EXPECT_EQ(delegate.mTexts, (std::vector<std::string>{c.kilobytes, "32"}));
  }
}

TEST_F(CGPPCFrames, TracebackTableFollowsTheEpilog) {
  struct Case {
    char const* name;
    uint32_t model;
    bool gpr30, fpr30;
    std::vector<uint8_t> fixed;  // bytes 4 to 11
  };
  std::vector<Case> const cases = {
      {"leaf", 0, false, false, {0, 0, 0x20, 0x40, 0x00, 0, 0, 0}},
      {"r30, model 1", 1, true, false, {0, 0, 0x20, 0x41, 0x80, 2, 0, 0}},
      {"f30", 0, false, true, {0, 0, 0x22, 0x40, 0x02, 0, 0, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 16);
    if (c.gpr30) t.Add(Op::Store, t.Int(40000), nilTacAddr, t.Stack(kSInt32Type, 0));
    if (c.fpr30) t.Add(Op::Store, t.Dbl(2.5), nilTacAddr, t.Stack(kDoubleType, 8));
    t.Leave(nilTacAddr);
    Ref<CodeModule> module = GeneratePPC(t, Traceback(c.model));
    ASSERT_TRUE(module);
    FunctionBlock* f = module->mFunctions[0];
    unsigned length = f->Length();
    ASSERT_EQ(length % 4, 0u);
    // The table: 16 bytes, the name length, "f", a zero byte: 20 in all.
    ASSERT_GT(length, 20u);
    unsigned at = length - 20;
    unsigned char const* p = f->Buffer() + at;
    EXPECT_EQ(f->Get32(at - 4), 0x4E800020u) << "blr right before the table";
    EXPECT_EQ(f->Get32(at), 0u);
    EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 12), c.fixed);
    EXPECT_EQ(f->Get32(at + 12), at) << "distance from the function's start";
    EXPECT_EQ(f->Get32(at + 16), 0x00016600u);
  }
}

TEST_F(CGPPCFrames, TracebackNamePadsToWholeWords) {
  for (char const* name : {"ab", "abc", "abcd"}) {
    SCOPED_TRACE(name);
    TacBuilder t;
    t.Enter(name, -1);
    t.Leave(nilTacAddr);
    Ref<CodeModule> module = GeneratePPC(t, Traceback());
    ASSERT_TRUE(module);
    FunctionBlock* f = module->mFunctions[0];
    unsigned n = unsigned(std::strlen(name));
    // stwu, addi, blr, then the table.
    unsigned at = 12;
    EXPECT_EQ(f->Get16(at + 16), n);
    EXPECT_EQ(std::memcmp(f->Buffer() + at + 18, name, n), 0);
    unsigned end = at + 18 + n + 1;
    EXPECT_EQ(f->Length(), (end + 3) / 4 * 4);
    for (unsigned k = at + 18 + n; k < f->Length(); ++k) EXPECT_EQ(f->Buffer()[k], 0);
  }
}

// ---- runs under qemu-ppc

class CGPPCRun : public CGPPCFrames {
 protected:
  PPCResult Run(char const* name, PPCCall const& call, CGPPCOptions const& options = CGPPCOptions()) {
    Ref<CodeModule> module = Generate(options);
    EXPECT_TRUE(module);
    if (!module) return PPCResult();
    PPCResult r = RunFunction(*module.operator->(), name, call);
    EXPECT_TRUE(r.ok) << r.error;
    return r;
  }
};

TEST_F(CGPPCRun, LeafReturnsItsArgument) {
  b.Enter("f", 8);
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  b.Add(Op::GetParam, nilTacAddr, nilTacAddr, x);
  b.Leave(x);
  for (uint32_t v : {0u, 42u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(v);
    PPCCall call;
    call.words = {v};
    EXPECT_EQ(Run("f", call).r3, v);
  }
}

}  // namespace
