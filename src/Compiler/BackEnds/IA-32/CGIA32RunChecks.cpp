// CGIA32 run checks inline: the yield at a loop's end counts the run's
// countdown word down and calls the yield entry only when the word runs
// out; the stack check compares ESP with the run's bound and calls its entry
// only below it or when the countdown (which calls share with loops, for
// recursion without loops) runs out. The words are reached through kind-7
// fix-ups named like their rows of the runtime function table. Also the
// short forward branches these checks use to skip their calls.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Frontend/SrcContext.h"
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
  // dec dword [countdown]: the absolute address goes after FF and ModRM.
  MarkImport(Import::kImportCodeAddress, string(kRunYieldCountdownName), 2);
  ia32_dec(kModIndirect, kEBP, 0);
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
    Reconcile(kept, (1 << kEAX) | (1 << kECX) | (1 << kEDX));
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
  // cmp esp, [bound]: the absolute address goes after 3B and ModRM.
  MarkImport(Import::kImportCodeAddress, string(kRunStackBoundName), 2);
  ia32_cmp(kModIndirect, kESP, kEBP, 0);
  int below = ShortBranchForward(&IA32OpWriter::ia32_jb8);
  CountDownRunWord();
  int over = ShortBranchForward(&IA32OpWriter::ia32_jg8);
  // Below the bound the entry raises from its own frame, as it always did.
  LandShortBranch(below);
  CallIntrinsic(kIntrinsicRuntimeCheckStack, nilTacAddr);
  LandShortBranch(over);
}
