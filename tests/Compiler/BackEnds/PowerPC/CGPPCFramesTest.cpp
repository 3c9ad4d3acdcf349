// PowerPC functions and frames: the prolog and epilog of each register and
// linkage combination read back through the disassembler, stack offsets
// rebased past the parameter area, the frame limit, incoming parameters
// from registers and from the caller's area, the line table, the traceback
// table bytes, and functions run under qemu-ppc.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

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
  // The line table: Enter (no code), then the stores at 8 and 16, after the
  // prolog's two words.
  CodeOffsetToLineIndex const& index = Function("f")->mLineIndex;
  std::map<unsigned, unsigned> offsets;
  for (unsigned long i = 0; i < index.Count(); ++i) offsets[index.Item(i).line] = index.Item(i).offset;
  EXPECT_EQ(offsets[10], 8u);
  EXPECT_EQ(offsets[11], 16u);
}

// A call of ten argument words makes the parameter area 40 bytes: the
// locals start at 64, and the link register is saved.
TEST_F(CGPPCFrames, ParameterAreaTakesTheLargestArgumentBlock) {
  b.Enter("f", 20);
  for (int i = 0; i < 10; ++i) b.Add(Op::PutParam, b.Int(i), nilTacAddr, nilTacAddr);
  b.Add(Op::Call, b.Str("g"), nilTacAddr, nilTacAddr);
  b.Add(Op::Store, b.Int(9), nilTacAddr, b.Stack(kSInt32Type, 4));
  b.Leave(nilTacAddr);
  ASSERT_TRUE(Generate());
  CodeListing listing(*mModule.operator->(), "f");
  ASSERT_TRUE(listing.Ok()) << listing.Error();
  std::vector<std::string> const& lines = listing.Lines();
  // Words 8 and 9 of the argument block in the parameter area.
  EXPECT_TRUE(listing.Has({"stw %a,56(r1)"})) << listing.Text();
  EXPECT_TRUE(listing.Has({"stw %a,60(r1)"})) << listing.Text();
  EXPECT_TRUE(listing.Has({"li %a,9", "stw %a,68(r1)"})) << listing.Text();
  // 4 x G + 20 + 40 + 24, rounded to 16, after the link register's save.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "mflr r0");
  EXPECT_EQ(lines[2], "stw r0,8(r1)");
  int saved = 0;
  EXPECT_EQ(std::sscanf(lines[0].c_str(), "stmw r%d,", &saved), 1) << lines[0];
  unsigned size = (4 * (32 - saved) + 20 + 40 + 24 + 15) / 16 * 16;
  EXPECT_EQ(lines[3], "stwu r1,-" + std::to_string(size) + "(r1)");
  EXPECT_EQ(Function("f")->mDebugWord, 64u);
}

// A variable whose address the function takes is read again after a call,
// also where the Varptr comes later in the code (the call may be in a loop
// that comes round to it).
TEST_F(CGPPCFrames, AddressTakenLaterIsReloadedAfterCalls) {
  b.Enter("f", 16);
  TacAddr const* v = b.Stack(kSInt32Type, 0);
  b.Add(Op::Store, b.Int(5), nilTacAddr, v);
  b.Add(Op::Call, b.Str("g"), nilTacAddr, nilTacAddr);
  b.Add(Op::Store, v, nilTacAddr, b.Stack(kSInt32Type, 4));
  b.Add(Op::Varptr, v, nilTacAddr, b.Stack(kPtrType, 8));
  b.Leave(nilTacAddr);
  ASSERT_TRUE(Generate());
  CodeListing listing(*mModule.operator->(), "f");
  ASSERT_TRUE(listing.Ok()) << listing.Error();
  long call = listing.Find({"bl *"});
  ASSERT_GE(call, 0) << listing.Text();
  EXPECT_GE(listing.Find({"lwz %a,56(r1)", "stw %a,60(r1)"}, call), 0) << listing.Text();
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

// A body beyond the 512 KB buffer is one error 135 and no module, also
// when the word dropped first is the return value's load, whose stack
// offset the end of the function would rebase.
TEST_F(CGPPCFrames, FullBodyBufferIsOneCompileError) {
  for (int stores : {65536, 70000}) {
    SCOPED_TRACE(stores);
    TacBuilder t;
    t.Enter("f", 8);
    TacAddr const* v = t.Stack(kSInt32Type, 0);
    // Two words each: li and stw.
    for (int i = 0; i < stores; ++i) t.Add(Op::Store, t.Int(100 + i % 1000), nilTacAddr, v);
    t.Leave(t.Stack(kSInt32Type, 4));
    EXPECT_FALSE(GeneratePPC(t));
    EXPECT_EQ(t.mDelegate.mErrors, std::vector<int>{int(kTooManyFixups)});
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
  for (bool traceback : {false, true}) {
    SCOPED_TRACE(traceback ? "with traceback table" : "plain");
    TacBuilder t;
    t.Enter("f", 8);
    TacAddr const* x = t.Stack(kSInt32Type, 0);
    t.Add(Op::GetParam, nilTacAddr, nilTacAddr, x);
    t.Leave(x);
    Ref<CodeModule> module = GeneratePPC(t, traceback ? Traceback() : CGPPCOptions());
    ASSERT_TRUE(module);
    for (uint32_t v : {0u, 42u, 0x80000000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(v);
      PPCCall call;
      call.words = {v};
      PPCResult r = RunFunction(*module.operator->(), "f", call);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.r3, v);
    }
  }
}

// Under model 1 the prolog computes r2 from the function's own address; a
// global read through it is the one the caller's r2 finds under model 0.
TEST_F(CGPPCRun, GlobalsThroughEitherLinkageModel) {
  for (uint32_t model : {0u, 1u}) {
    SCOPED_TRACE(model);
    TacBuilder t;
    t.Enter("f", 8);
    TacAddr const* x = t.Stack(kSInt32Type, 0);
    t.Add(Op::GetParam, nilTacAddr, nilTacAddr, x);
    t.Add(Op::Store, x, nilTacAddr, t.Static(kSInt32Type, "in"));
    t.Leave(t.Static(kSInt32Type, "out"));
    CGPPCOptions options;
    options.mLinkageModel = model;
    Ref<CodeModule> module = GeneratePPC(t, options);
    ASSERT_TRUE(module);
    PPCImage image = LayOut(*module.operator->());
    ASSERT_TRUE(image.unresolved.empty()) << image.unresolved.front();
    PPCCall call;
    call.words = {0x12345678u};
    call.globals.assign(image.globalBytes, 0);
    unsigned out = image.globals["out"];
    for (unsigned k = 0; k < 4; ++k) call.globals[out + k] = uint8_t(0xC1 + k);
    PPCResult r = RunFunction(*module.operator->(), "f", call);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.r3, 0xC1C2C3C4u);
    unsigned in = image.globals["in"];
    EXPECT_EQ(std::vector<uint8_t>(r.globals.begin() + in, r.globals.begin() + in + 4),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
  }
}

// Parameters in the order of the argument block; GetParam lines name them
// from the last to the first. Each case returns one parameter.
struct ParamCase {
  char const* name;
  std::vector<SimpleDataType> params;
  size_t returned;
};

uint32_t High(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return uint32_t(bits >> 32);
}
uint32_t Low(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return uint32_t(bits);
}
uint32_t SingleBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

TEST_F(CGPPCRun, ParametersFromRegistersAndTheCallersArea) {
  std::vector<SimpleDataType> const ten(10, kSInt32Type);
  std::vector<SimpleDataType> sevenThenLong(7, kSInt32Type);
  sevenThenLong.push_back(kSInt64Type);
  std::vector<SimpleDataType> eightThenLong(8, kSInt32Type);
  eightThenLong.push_back(kSInt64Type);
  std::vector<SimpleDataType> fourteenDoubles(14, kDoubleType);
  std::vector<SimpleDataType> thirteenThenSingle(13, kDoubleType);
  thirteenThenSingle.push_back(kSingleType);
  std::vector<ParamCase> const cases = {
      {"first of three", {kSInt32Type, kSInt32Type, kSInt32Type}, 0},
      {"last of three", {kSInt32Type, kSInt32Type, kSInt32Type}, 2},
      {"narrow", {kSInt8Type, kUInt16Type, kSInt16Type}, 2},
      {"word 8", ten, 8},
      {"word 9", ten, 9},
      {"Int64 in r3:r4", {kSInt64Type, kSInt32Type}, 0},
      {"Int64 at word 7", sevenThenLong, 7},
      {"Int64 at word 8", eightThenLong, 8},
      {"UInt64 after a word", {kSInt32Type, kUInt64Type}, 1},
      {"Double in f1", {kDoubleType, kSInt32Type, kDoubleType}, 0},
      {"Double in f2", {kDoubleType, kSInt32Type, kDoubleType}, 2},
      {"Single in f2", {kDoubleType, kSingleType}, 1},
      {"14th Double", fourteenDoubles, 13},
      {"13th Double", fourteenDoubles, 12},
      {"14th floating, a Single", thirteenThenSingle, 13},
  };
  for (ParamCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 8 * long(c.params.size()));
    std::vector<TacAddr const*> vars;
    for (size_t i = 0; i < c.params.size(); ++i) vars.push_back(t.Stack(c.params[i], 8 * unsigned(i)));
    for (size_t i = c.params.size(); i-- > 0;) t.Add(Op::GetParam, nilTacAddr, nilTacAddr, vars[i]);
    t.Leave(vars[c.returned]);
    Ref<CodeModule> module = GeneratePPC(t);
    ASSERT_TRUE(module);
    // The caller's argument block: each parameter at its rounded offset,
    // floating ones also in f1, f2, ...; a value per parameter that tells
    // them apart.
    PPCCall call;
    std::vector<uint32_t> block;
    uint64_t want = 0;
    double wantFloat = 0;
    for (size_t i = 0; i < c.params.size(); ++i) {
      SimpleDataType type = c.params[i];
      uint32_t tag = 0x01010101u * uint32_t(i + 1);
      if (type == kDoubleType || type == kSingleType) {
        double d = 1.5 + double(i);
        if (call.floats.size() < 13) call.floats.push_back(d);
        if (type == kDoubleType) {
          block.push_back(High(d));
          block.push_back(Low(d));
        } else {
          block.push_back(SingleBits(float(d)));
        }
        if (i == c.returned) wantFloat = d;
      } else if (type == kSInt64Type || type == kUInt64Type) {
        block.push_back(0x80000000u | tag);
        block.push_back(~tag);
        if (i == c.returned) want = uint64_t(0x80000000u | tag) << 32 | ~tag;
      } else {
        block.push_back(0xFFFF8000u | tag);
        if (i == c.returned) {
          uint32_t v = 0xFFFF8000u | tag;
          switch (type) {
            case kSInt8Type: want = uint32_t(int32_t(int8_t(v))); break;
            case kUInt16Type: want = uint16_t(v); break;
            case kSInt16Type: want = uint32_t(int32_t(int16_t(v))); break;
            default: want = v; break;
          }
        }
      }
    }
    call.words = block;
    PPCResult r = RunFunction(*module.operator->(), "f", call);
    ASSERT_TRUE(r.ok) << r.error;
    SimpleDataType type = c.params[c.returned];
    if (type == kDoubleType || type == kSingleType) {
      EXPECT_EQ(r.f1, wantFloat);
    } else if (type == kSInt64Type || type == kUInt64Type) {
      EXPECT_EQ(uint64_t(r.r3) << 32 | r.r4, want);
    } else {
      EXPECT_EQ(r.r3, uint32_t(want));
    }
  }
}

// A structure parameter is copied whole words first, its tail bytewise:
// the local after the copy keeps its value.
TEST_F(CGPPCRun, StructureParametersCopyTheirBytesOnly) {
  struct Case {
    unsigned size;
    unsigned words;  // argument words before the structure
  };
  for (Case c : {Case{6, 0}, Case{5, 1}, Case{7, 2}, Case{8, 0}, Case{7, 6}, Case{10, 8}, Case{3, 9}}) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes after " + std::to_string(c.words) + " words");
    TacBuilder t;
    t.Enter("f", 64);
    IRDataType type = t.StructType(c.size);
    TacAddr const* s = t.StackOf(type, 16);
    TacAddr const* after = t.Stack(kUInt8Type, 16 + c.size);
    TacAddr const* sum = t.Stack(kUInt32Type, 0);
    t.Add(Op::Store, t.Const(kUInt8Type, 0x5A), nilTacAddr, after);
    t.Add(Op::GetParam, nilTacAddr, nilTacAddr, s);
    for (unsigned k = 0; k < c.words; ++k)
      t.Add(Op::GetParam, nilTacAddr, nilTacAddr, t.Stack(kSInt32Type, 40 + 4 * (k % 4)));
    // From memory from here on: a label forgets what registers hold.
    t.Add(Op::Label, t.Label(), nullptr, nullptr);
    // The sentinel in the low byte, the structure's last byte above it.
    TacAddr const* last = t.Stack(kUInt8Type, 16 + c.size - 1);
    TacAddr const* shifted = t.Stack(kUInt32Type, 4);
    t.Add(Op::BitShiftLeft, last, t.Int(8), shifted);
    t.Add(Op::BitOr, shifted, after, sum);
    t.Leave(sum);
    Ref<CodeModule> module = GeneratePPC(t);
    ASSERT_TRUE(module) << (t.mDelegate.mErrors.empty() ? 0 : t.mDelegate.mErrors[0]);
    PPCCall call;
    call.words.assign(c.words, 0x11111111u);
    // The structure's bytes 0xA1, 0xA2, ... high-order first, zeros after.
    unsigned words = (c.size + 3) / 4;
    for (unsigned w = 0; w < words; ++w) {
      uint32_t word = 0;
      for (unsigned k = 0; k < 4; ++k) {
        unsigned i = 4 * w + k;
        word = word << 8 | (i < c.size ? 0xA1 + i : 0);
      }
      call.words.push_back(word);
    }
    PPCResult r = RunFunction(*module.operator->(), "f", call);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.r3, (0xA1u + c.size - 1) << 8 | 0x5A);
  }
}

}  // namespace
