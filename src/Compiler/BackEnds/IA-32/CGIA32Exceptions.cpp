// CGIA32 exception-region marks. BeginTry and EndTry plant a 9-byte block
// (jmp +4, then the mark word) that the normal path jumps over. A handler
// block is 19 bytes:
//   +0  E9 rel32        the normal path: to the continuation label, or +19
//   +5  0x411           handler mark
//   +9  0 (16 bits)
//   +11 int16           exception variable from EBP, 0 = none
//   +13 8B A5 disp32    mov esp, [ebp - StoredESPOffset()]: the runtime's entry
//   +19                 the handler's code
// Every mark is also recorded in the function block with its offset, so the
// handler search need not read code bytes.
#include <cstdio>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Universal/assertToDebugStr.h"

namespace {

constexpr int kHandlerBlockLength = 19;
constexpr int kHandlerFieldsLength = 14;  // +5 to +18, written as one unit

int32_t HandlerLabelId(TacAddr const* label) {
  QX_ASSERT(label->IsConstant());
  QX_ASSERT(kSInt32Type == label->mType.GetMainType());
  return label->GetValue().uSInt32;
}

string Decimal(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lu", value);
  return string(text);
}

}  // namespace

void CGIA32::RegionMark(ExceptionMark::Kind kind) {
  mFunc->AddExceptionMark(kind, CodeBufferLength());
  ia32_jmp_rel(4);
  ia32_Write32(int(kind));
}

void CGIA32::tac_BeginTry(TacLine const& line) {
  (void)line;
  RegionMark(ExceptionMark::kTryBeginMark);
}

void CGIA32::tac_EndTry(TacLine const& line) {
  (void)line;
  RegionMark(ExceptionMark::kTryEndMark);
}

void CGIA32::tac_HandleException(TacLine const& line) {
  int32_t slot = 0;
  if (line.opA != nilTacAddr) {
    QX_ASSERT(!line.opA->IsConstant());
    QX_ASSERT(kStackDataStorage == line.opA->GetStorageClass());
    slot = StackDisplacement(line.opA);
    if (slot < INT16_MIN) {
      // The block's field is 16 bits; a truncated offset would make the
      // runtime store the exception over some other part of the frame.
      unsigned long locals = mLocals || mFrameLaidOut
                                 ? LocalBytes()
                                 : line.opA->StorageOffset() + line.opA->mType.StorageSize();
      SimpleVector<string> parameters;
      parameters.push_back(Decimal(locals / 1024));
      parameters.push_back(string("32"));
      Error(kStackOffsetOutOfRange, parameters);
      slot = 0;
    }
  }

  uint32_t start = CodeBufferLength();
  TacLine const* test = BypassableTest(line);
  if (line.result != nilTacAddr) ia32_jmp_rel(FindLabel(HandlerLabelId(line.result), 1));
  else if (test) ia32_jmp_rel(FindLabel(HandlerLabelId(test->result), 1));
  else ia32_jmp_rel(kHandlerBlockLength - 5);
  uint32_t expectedCodeLength = CodeBufferLength() + kHandlerFieldsLength;
  ia32_Write32(ExceptionMark::kHandlerMark);
  ia32_Write16(0);
  ia32_Write16(slot);
  // Always the 32-bit displacement, so the block keeps its length.
  ia32_mov(kModDisp32, kESP, kEBP, -int(StoredESPOffset()));
  QX_ASSERT_AT(CodeBufferLength() == expectedCodeLength, __FILE__, __LINE__,
               "CodeBufferLength() == expectedCodeLength");
  mFunc->AddExceptionMark(ExceptionMark::kHandlerMark, start, slot);
  // Entered from the runtime with registers the cache cannot describe.
  InvalidateRegisters();
  // Nil facts of the path that falls into the handler say nothing of the
  // paths that raise into it.
  mKnownNil.clear();
  // A call that raised left its receiver behind.
  ReleaseReceivers();
}

// A default handler: HandleException v without a label, then at once
// IfEQI v, 0 -> L. The normal path, which always has v at 0, may jump to L.
TacLine const* CGIA32::BypassableTest(TacLine const& handler) const {
  if (!mOptions.mBypassDefaultHandlers || handler.opcode != TacOpcode::HandleException ||
      handler.result != nilTacAddr || handler.opA == nilTacAddr)
    return nullptr;
  TacLine const* test = handler.next;
  if (!test || test->opcode != TacOpcode::IfEQI || test->opA != handler.opA ||
      !test->opB->IsConstant() || test->opB->GetValue().uSInt32 != 0 ||
      test->opB->mType.StorageSize() > 4)
    return nullptr;
  return test;
}

int32_t CGIA32::ThreadedTarget(int32_t id) const {
  if (!mOptions.mThreadJumps || !mFlowValid) return id;
  FlowLabel const* label = LabelFlow(id);
  if (!label || label->position < 0 || mLoopHeads.count(id)) return id;
  TacLine const* line = mFlowLines[size_t(label->position)];
  while (line && line->opcode == TacOpcode::Label) line = line->next;
  if (line && line->opcode == TacOpcode::Store && DefaultHandlerBypassed(*line)) line = line->next;
  if (!line || line->opcode != TacOpcode::HandleException) return id;
  TacLine const* test = BypassableTest(*line);
  TacAddr const* target = line->result != nilTacAddr ? line->result : test ? test->result : nullptr;
  if (!target) return id;
  int32_t to = HandlerLabelId(target);
  // Not to a loop head, whose registers a jump from here would not bring.
  FlowLabel const* next = LabelFlow(to);
  if (!next || next->before == 0 || mLoopHeads.count(to)) return id;
  return to;
}

bool CGIA32::DefaultHandlerBypassed(TacLine const& store) const {
  TacLine const* handler = store.next;
  return handler && store.opA->IsConstant() && store.opA->GetValue().uSInt32 == 0 &&
         store.opA->mType.StorageSize() <= 4 && handler->opA == store.result &&
         BypassableTest(*handler) != nullptr;
}
