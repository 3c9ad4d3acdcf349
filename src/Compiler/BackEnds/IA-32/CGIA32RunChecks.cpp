// CGIA32 run checks inline: the yield at a loop's end counts the run's
// countdown word down and calls the yield entry only when the word runs
// out; the stack check compares ESP with the run's bound and calls its entry
// only below it or when the countdown (which calls share with loops, for
// recursion without loops) runs out. The words are reached through kind-7
// fix-ups named like their rows of the runtime function table. Also the
// short forward branches these checks use to skip their calls.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"


int CGIA32::ShortBranchForward(void (IA32OpWriter::*branch)(int)) {
  (this->*branch)(0);
  return int(CodeBufferLength());
}

void CGIA32::LandShortBranch(int from) {
  int distance = int(CodeBufferLength()) - from;
  QX_ASSERT(distance >= 0 && distance <= 127);
  mFunc->Set8(unsigned(from - 1), uint32_t(distance));
}

void CGIA32::CountDownRunWord() {
  // dec dword [countdown], the countdown's address in the displacement.
  ia32_dec(kModIndirect, kEBP, 0);
  // One name body for every fix-up of the word.
  static string const sCountdown(kRunYieldCountdownName);
  MarkDisplacement(Import::kImportCodeAddress, sCountdown);
}

void CGIA32::InlineYield() {
  CountDownRunWord();
  int over = ShortBranchForward(&IA32OpWriter::ia32_jg8);
  if (mOptions.mLoopRegisters && mFlowValid) {
    // The cache survives both paths: the entry keeps EBX, ESI and EDI, and
    // the path through it loads the other registers again from memory,
    // which holds every value they keep (written back before the line).
    LoopHead kept = KeepReloadable(true);
    CallIntrinsic(kIntrinsicZORVYieldToQX, nilTacAddr);
    Reconcile(kept, kSelectCallerSaved);
    LandShortBranch(over);
    for (int r = 0; r < kRegisterCount; ++r)
      if (kept.expected[r]) mRegisters[r].Record(kept.expected[r]);
    return;
  }
  // The entry sets the next count; the registers are forgotten as after any
  // call, which is also what the path that skips it may assume.
  CallIntrinsic(kIntrinsicZORVYieldToQX, nilTacAddr);
  LandShortBranch(over);
}

void CGIA32::InlineStackCheck() {
  // cmp esp, [bound], the bound's address in the displacement.
  ia32_cmp(kModIndirect, kESP, kEBP, 0);
  static string const sStackBound(kRunStackBoundName);
  MarkDisplacement(Import::kImportCodeAddress, sStackBound);
  int below = ShortBranchForward(&IA32OpWriter::ia32_jb8);
  CountDownRunWord();
  int over = ShortBranchForward(&IA32OpWriter::ia32_jg8);
  // Below the bound the entry raises from its own frame, as it always did.
  LandShortBranch(below);
  CallIntrinsic(kIntrinsicRuntimeCheckStack, nilTacAddr);
  LandShortBranch(over);
}

void CGIA32::EmitWaitingStackCheck() {
  mFunc->mLineIndex.AddEntry(mFunc->Length(), mStackCheckLine);
  InlineStackCheck();
}

bool CGIA32::EndsWithoutCall(int32_t id) const {
  FlowLabel const* label = LabelFlow(id);
  if (!label || label->position < 0) return false;
  TacLine const* line = mFlowLines[size_t(label->position)];
  for (int steps = 0; line && steps < 64; ++steps) {
    TacOpcode op = line->opcode;
    if (op == TacOpcode::Leave || op == TacOpcode::Stop) return true;
    if (op == TacOpcode::HandleException) {
      // The normal path jumps past a default handler to its test's label.
      TacLine const* test = BypassableTest(*line);
      if (!test) return false;
      FlowLabel const* to = LabelFlow(LabelOf(test->result));
      if (!to || to->position < 0) return false;
      line = mFlowLines[size_t(to->position)];
      continue;
    }
    bool store = op == TacOpcode::Store && DefaultHandlerBypassed(*line);
    bool branch = op == TacOpcode::Jump || (op >= TacOpcode::IfEQI && op <= TacOpcode::IfLTU);
    if (!store && (branch || !PlainLine(*line))) return false;
    line = line->next;
  }
  return false;
}

void CGIA32::SettleStackCheck(TacLine const& line, bool plain) {
  TacOpcode op = line.opcode;
  // Without the flow nothing can be known about what comes.
  if (!mFlowValid) {
    FlushDirty(true);
    EmitWaitingStackCheck();
    mWaitingStackCheck = nullptr;
    return;
  }
  // A branch (or a comparison whose branch it makes at once) to a label
  // ahead that is no loop head: the check may wait there.
  auto branchWaits = [&](TacLine const& branch) {
    int32_t id = LabelOf(branch.result);
    if (branch.opcode == TacOpcode::Jump) id = ThreadedTarget(id);
    if (EndsWithoutCall(id)) return true;
    FlowLabel const* label = LabelFlow(id);
    if (!label || label->position <= mLinePosition || label->after > 0)
      return false;
    mStackCheckAtLabel.insert(id);
    return true;
  };
  bool isBranch = op == TacOpcode::Jump || (op >= TacOpcode::IfEQI && op <= TacOpcode::IfLTU);
  bool waits;
  if (op == TacOpcode::Leave || op == TacOpcode::Stop) {
    mWaitingStackCheck = nullptr;
    return;
  } else if (isBranch) {
    waits = branchWaits(line);
  } else if (op == TacOpcode::Label) {
    waits = EndsWithoutCall(LabelOf(line.opA));
  } else if (op == TacOpcode::EQ || op == TacOpcode::NE || op == TacOpcode::LT || op == TacOpcode::LE) {
    TacLine const* next = line.next;
    bool nextBranches = next && next->opcode >= TacOpcode::IfEQI && next->opcode <= TacOpcode::IfLTU;
    waits = plain && (!nextBranches || branchWaits(*next));
  } else {
    waits = plain && op != TacOpcode::PutParam;
  }
  if (!waits) {
    FlushDirty(true);
    EmitWaitingStackCheck();
    mWaitingStackCheck = nullptr;
    return;
  }
  // Past a jump nothing falls through: what comes next is reached by
  // branches, each of which saw to the check.
  if (op == TacOpcode::Jump) mWaitingStackCheck = nullptr;
}
