// Exception-region marks of CGIA32: the bytes of the BeginTry, EndTry and
// handler blocks against the marks recorded in the function block, the
// 16-bit limit of the exception variable's offset, and generated functions
// run with their recorded marks registered, raising through the runtime's
// real handler search.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/ScriptCodeRegistry.h"
#include "Compiler/Frontend/ParserError.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;

uint32_t Word(uint8_t const* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

int16_t Half(uint8_t const* p) {
  int16_t h;
  std::memcpy(&h, p, 2);
  return h;
}

class CGIA32Marks : public TacTest {
 protected:
  // The frame as the tables lay it out, whose offsets these tests name.
  static CGIA32Options TableFrames() {
    CGIA32Options options;
    options.mReuseFrameSlots = 0;
    return options;
  }
};

// Two handlers in one region: a default one (no variable, no label) and one
// with a variable at frame offset 8 of size 4 and a continuation label.
TEST_F(CGIA32Marks, MarkBytesMatchTheRecordedMarks) {
  TacAddr const* e = b.Stack(kObjectType, 8);
  TacAddr const* done = b.Label();
  b.Enter("f", 16);
  b.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  b.Add(Op::HandleException, nullptr, nullptr, nullptr);
  b.Add(Op::HandleException, e, nullptr, done);
  b.Add(Op::Zero, nullptr, nullptr, e);
  b.Add(Op::Label, done, nullptr, nullptr);
  b.Add(Op::EndTry, nullptr, nullptr, nullptr);
  b.Leave(nullptr);
  Ref<CodeModule> m = b.Generate(TableFrames());
  ASSERT_TRUE(m);
  FunctionBlock* f = m->mFunctions[0];
  uint8_t const* code = f->Buffer();
  ASSERT_EQ(f->mExceptionMarks.size(), 4u);
  ExceptionMark const* marks = &f->mExceptionMarks[0];
  EXPECT_EQ(marks[0].kind, ExceptionMark::kTryBeginMark);
  EXPECT_EQ(marks[1].kind, ExceptionMark::kHandlerMark);
  EXPECT_EQ(marks[2].kind, ExceptionMark::kHandlerMark);
  EXPECT_EQ(marks[3].kind, ExceptionMark::kTryEndMark);

  // Region marks: jmp +4 over the mark word; nothing between them here but
  // the handlers.
  for (int k : {0, 3}) {
    uint8_t const* at = code + marks[k].offset;
    EXPECT_EQ(at[0], 0xE9);
    EXPECT_EQ(Word(at + 1), 4u);
    EXPECT_EQ(Word(at + 5), uint32_t(marks[k].kind));
  }
  EXPECT_EQ(marks[1].offset, marks[0].offset + 9);
  EXPECT_EQ(marks[2].offset, marks[1].offset + 19);

  // The default handler: the normal path lands on its own code at +19.
  uint8_t const* h = code + marks[1].offset;
  uint8_t const expected[19] = {0xE9, 14,   0, 0, 0, 0x11, 0x04, 0, 0, 0,
                                0,    0,    0, 0x8B, 0xA5, 0xEC, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(h[i], expected[i]) << "default handler byte " << i;
  EXPECT_EQ(marks[1].exceptionVariable, 0);

  // The second: -(8 + 4) as the 16-bit offset, the jump to the label,
  // placed right before EndTry, and the same 32-bit ESP reload.
  h = code + marks[2].offset;
  EXPECT_EQ(h[0], 0xE9);
  EXPECT_EQ(marks[2].offset + 5 + Word(h + 1), marks[3].offset);
  EXPECT_EQ(Word(h + 5), 0x411u);
  EXPECT_EQ(Half(h + 9), 0);
  EXPECT_EQ(Half(h + 11), -12);
  EXPECT_EQ(marks[2].exceptionVariable, -12);
  EXPECT_EQ(h[13], 0x8B);
  EXPECT_EQ(h[14], 0xA5);
  EXPECT_EQ(int32_t(Word(h + 15)), -20);  // the saved-ESP slot below 16 bytes of locals
}

struct FrameCase {
  unsigned offset, size;
  bool fits;
};

class CGIA32MarkFrames : public CGIA32Marks, public ::testing::WithParamInterface<FrameCase> {};

// The offset field is 16 bits: deeper frames are a compile error, not a
// truncated offset.
TEST_P(CGIA32MarkFrames, ExceptionVariableOffsetMustFitSixteenBits) {
  FrameCase c = GetParam();
  TacAddr const* e = b.StackOf(IRDataType(kObjectType), c.offset);
  b.Enter("f", long(c.offset + c.size));
  b.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  b.Add(Op::HandleException, e, nullptr, nullptr);
  b.Add(Op::EndTry, nullptr, nullptr, nullptr);
  b.Leave(nullptr);
  Ref<CodeModule> m = b.Generate(TableFrames());
  if (c.fits) {
    ASSERT_TRUE(m);
    EXPECT_TRUE(b.mDelegate.mErrors.empty());
    ExceptionMark const& h = m->mFunctions[0]->mExceptionMarks[1];
    EXPECT_EQ(h.exceptionVariable, -int32_t(c.offset + c.size));
    EXPECT_EQ(Half(m->mFunctions[0]->Buffer() + h.offset + 11), -int32_t(c.offset + c.size));
  } else {
    EXPECT_FALSE(m);
    EXPECT_EQ(b.mDelegate.mErrors, std::vector<int>{kStackOffsetOutOfRange});
  }
}

// Laid out, the frame holds what the function names: an exception
// variable far down the table's frame lies next to EBP.
TEST_F(CGIA32Marks, ALaidOutFrameBringsAFarExceptionVariableNearEBP) {
  TacAddr const* e = b.StackOf(IRDataType(kObjectType), 39996);
  b.Enter("f", 40000);
  b.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  b.Add(Op::HandleException, e, nullptr, nullptr);
  b.Add(Op::EndTry, nullptr, nullptr, nullptr);
  b.Leave(nullptr);
  Ref<CodeModule> m = b.Generate();
  ASSERT_TRUE(m);
  EXPECT_TRUE(b.mDelegate.mErrors.empty());
  // At offset 4: its offset's place within 8 bytes is kept.
  EXPECT_EQ(m->mFunctions[0]->mExceptionMarks[1].exceptionVariable, -8);
}

INSTANTIATE_TEST_SUITE_P(Limits, CGIA32MarkFrames,
                         ::testing::Values(FrameCase{0, 4, true}, FrameCase{32764, 4, true},
                                           FrameCase{32765, 4, false},
                                           FrameCase{39996, 4, false}));

// ---- running through the runtime's handler search ----

RuntimeObject* gToRaise = nullptr;
std::vector<RuntimeObject*> gUnhandled;

extern "C" __attribute__((noinline)) void RaiseStub() { RuntimeRaiseException(gToRaise); }
void RecordUnhandled(RuntimeObject* exc) { gUnhandled.push_back(exc); }

// A call for these tests only: opA names the C function. Two words are left
// on the stack as a call's arguments would be, so only the ESP reload of a
// handler's entry puts the stack pointer back.
class RaisingGenerator : public CGIA32 {
 protected:
  void tac_Call(TacLine const& line) override {
    ia32_push_imm32(0x0BADF00D);
    ia32_push_imm32(0x0BADF00D);
    MarkImport(Import::kImportIA32Call, line.opA->GetValue().uString, 1);
    ia32_call_disp32(0);
    ia32_mov(kModDisp32, kESP, kEBP, -int(StoredESPOffset()));
    InvalidateRegisters();
  }
};

class CGIA32Handlers : public GeneratedCodeTest {
 protected:
  void SetUp() override {
    mCls.instanceSize = 24;
    mSavedHook = SetUnhandledExceptionHook(RecordUnhandled);
    gUnhandled.clear();
    gToRaise = RuntimeNewObject(&mCls);
  }
  void TearDown() override {
    for (int32_t handle : mHandles) UnregisterScriptFunction(handle);
    SetUnhandledExceptionHook(mSavedHook);
    RuntimeUnlockObject(gToRaise);
    gToRaise = nullptr;
  }

  // Generates, links and registers every function with its recorded marks.
  void Build() {
    RaisingGenerator generator;
    mLinker.AddSymbol("raise", reinterpret_cast<void*>(&RaiseStub));
    GeneratedCodeTest::Build(generator, CGIA32Options());
    if (HasFatalFailure()) return;
    for (unsigned long i = 0; i < mModule->mFunctions.size(); ++i) {
      FunctionBlock* f = mModule->mFunctions[i];
      std::vector<ScriptCodeMark> marks;
      for (unsigned long k = 0; k < f->mExceptionMarks.size(); ++k) {
        ExceptionMark const& m = f->mExceptionMarks[k];
        marks.push_back({m.offset, uint32_t(m.kind), int16_t(m.exceptionVariable)});
      }
      void* code = mLinker.Function(f->mName.CString());
      mHandles.push_back(RegisterScriptFunction(code, f->Length(), marks.data(), int32_t(marks.size())));
    }
  }
  // Runs fn below a stack bound set at this frame.
  __attribute__((noinline)) CheckedCall Run(char const* name) {
    ScriptStackTopScope top(__builtin_frame_address(0));
    return CallChecked(mLinker.Function(name), {});
  }

  RuntimeClass mCls{};
  RuntimeExceptionFunction mSavedHook = nullptr;
  std::vector<int32_t> mHandles;
};

// r = 1; Try: raise; r = 2; Catch e: seen = e; r = 3; End: return r.
TEST_F(CGIA32Handlers, RaiseInsideTheRegionEntersTheHandler) {
  TacAddr const* e = b.Stack(kObjectType, 0);
  TacAddr const* r = b.Stack(kSInt32Type, 4);
  TacAddr const* seen = b.Static(kObjectType, "seen");
  TacAddr const* done = b.Label();
  b.Enter("caught", 8);
  b.Add(Op::Zero, nullptr, nullptr, e);
  b.Add(Op::Store, b.Int(1), nullptr, r);
  b.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  b.Add(Op::Call, b.Str("raise"), nullptr, nullptr);
  b.Add(Op::Store, b.Int(2), nullptr, r);
  b.Add(Op::HandleException, e, nullptr, done);
  b.Add(Op::Store, e, nullptr, seen);
  b.Add(Op::Store, b.Int(3), nullptr, r);
  b.Add(Op::Label, done, nullptr, nullptr);
  b.Add(Op::EndTry, nullptr, nullptr, nullptr);
  b.Leave(r);
  Build();
  CheckedCall out = Run("caught");
  EXPECT_EQ(out.eax, 3u);
  EXPECT_TRUE(out.calleeSavedIntact);
  EXPECT_EQ(out.argumentBytesPopped, 0u) << "ESP was not restored on handler entry";
  EXPECT_EQ(*static_cast<RuntimeObject**>(mLinker.Global("seen")), gToRaise);
  EXPECT_EQ(gToRaise->refCount, 2) << "the handler's variable holds its own reference";
  EXPECT_TRUE(gUnhandled.empty());
  RuntimeUnlockObject(gToRaise);  // the handler variable's reference
}

// With nothing raised the normal path skips the handler through its label;
// a raise before a later Try is not that Try's to catch.
TEST_F(CGIA32Handlers, NormalPathSkipsTheHandlerAndALaterTryDoesNotCatch) {
  TacAddr const* e = b.Stack(kObjectType, 0);
  TacAddr const* r = b.Stack(kSInt32Type, 4);
  TacAddr const* done = b.Label();
  b.Enter("later", 8);
  b.Add(Op::Zero, nullptr, nullptr, e);
  b.Add(Op::Store, b.Int(1), nullptr, r);
  b.Add(Op::Call, b.Str("raise"), nullptr, nullptr);
  b.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  b.Add(Op::Store, b.Int(5), nullptr, r);
  b.Add(Op::HandleException, e, nullptr, done);
  b.Add(Op::Store, b.Int(3), nullptr, r);
  b.Add(Op::Label, done, nullptr, nullptr);
  b.Add(Op::EndTry, nullptr, nullptr, nullptr);
  b.Leave(r);
  Build();
  CheckedCall out = Run("later");
  EXPECT_EQ(out.eax, 5u);
  EXPECT_TRUE(out.calleeSavedIntact);
  EXPECT_EQ(out.argumentBytesPopped, 0u);
  ASSERT_EQ(gUnhandled.size(), 1u);
  EXPECT_EQ(gUnhandled[0], gToRaise);
  EXPECT_EQ(gToRaise->refCount, 1);
}

// A default handler without a variable: entered with nothing stored, and
// its code reloads what the protected code left in registers.
TEST_F(CGIA32Handlers, DefaultHandlerWithoutVariable) {
  TacAddr const* r = b.Stack(kSInt32Type, 0);
  TacAddr const* s = b.Stack(kSInt32Type, 4);
  b.Enter("dflt", 8);
  b.Add(Op::Store, b.Int(1), nullptr, r);
  b.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  b.Add(Op::Call, b.Str("raise"), nullptr, nullptr);
  b.Add(Op::Store, b.Int(2), nullptr, r);
  b.Add(Op::HandleException, nullptr, nullptr, nullptr);
  b.Add(Op::Store, r, nullptr, s);
  b.Add(Op::EndTry, nullptr, nullptr, nullptr);
  b.Leave(s);
  Build();
  CheckedCall out = Run("dflt");
  EXPECT_EQ(out.eax, 1u);
  EXPECT_TRUE(out.calleeSavedIntact);
  EXPECT_EQ(out.argumentBytesPopped, 0u);
  EXPECT_EQ(gToRaise->refCount, 1);
  EXPECT_TRUE(gUnhandled.empty());

  // Nothing raised: the normal path falls into the handler's code.
  RuntimeObject* exc = gToRaise;
  gToRaise = nullptr;
  out = Run("dflt");
  gToRaise = exc;
  EXPECT_EQ(out.eax, 2u);
}

}  // namespace
