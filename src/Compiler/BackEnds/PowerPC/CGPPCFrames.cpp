// CGPPC functions and frames: BeginFunction resets the per-function state
// and counts the incoming parameters; GetParam copies each parameter from
// its argument register or the caller's parameter area; Leave (and Stop)
// loads the return value, rebases the stack offsets once the parameter
// area is known, builds the prolog in its own writer, appends the epilog and
// the optional traceback table and puts prolog and body into the block.
//
// Frame from the stack pointer: back chain 0, CR 4 and LR 8 of callees,
// saved r2 at 20, the outgoing parameter area at 24, the locals after it,
// then padding and, below the caller's stack pointer, the saved FPRs and GPRs.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Universal/assertToDebugStr.h"

void CGPPC::BeginFunction(string name) {
  NewFunction(name);
  Reset();
  mLabels.deleteAll();
  mPendingJumps.deleteAll();
  mPendingBranches.deleteAll();
  mFrameReferences.deleteAll();
  mLocals = nullptr;
  mArguments.deleteAll();
  mAddressTaken.deleteAll();
  mParameterAreaSize = 0;
  QX_ASSERT_AT(mOptions.mLinkageModel <= 1, __FILE__, __LINE__, "linkage model 0 or 1");
  mSavesLR = mOptions.mLinkageModel == 1;
  mSavesCR = false;
  mObjectBase = nilTacAddr;
  mObjectBaseOffset = 0;
  ResetRegisters();
  mTotalParameterSpace = 0;
  mFloatParameterCount = 0;
  if (!mCursor || !mCursor->Value()) return;
  for (TacLine const* l = mCursor->Value()->next; l; l = l->next) {
    if (l->opcode == TacOpcode::Leave || l->opcode == TacOpcode::Stop) break;
    if (l->opcode != TacOpcode::GetParam) continue;
    mTotalParameterSpace += int32_t(AlignBytes(l->result->mType.StorageSize(), 4));
    if (l->result->mType.IsFloat()) ++mFloatParameterCount;
  }
}

void CGPPC::EndFunction() {
  FinishFunction();
  mLocals = nullptr;
  if (mPendingBranches.size() || mPendingJumps.size()) {
    mPendingBranches.deleteAll();
    mPendingJumps.deleteAll();
    Error(kUnresolvedLabel);
  }
  QX_ASSERT(!mArguments.size());
}

void CGPPC::CompileLineBefore(TacLine const& line) {
  if (mFunc) mFunc->mLineIndex.AddEntry(Length(), line.lineNumber);
}
