// CGPPC comparisons (EQ, NE, LT, LE into 1 or 0 for 32-bit, 64-bit,
// Currency and floating-point operands), compare-and-branch, labels and
// jumps. A branch to a label not yet placed is written with distance 0 and
// patched when the label arrives. Conditional branches reach 32 KB: one
// that comes near its limit while its label is still ahead is redirected
// to an island, an unconditional branch with the full reach, placed after
// the current line behind a jump over it.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/BackEnds/OperandTypes.h"
#include "Universal/assertToDebugStr.h"

namespace {

int32_t LabelId(TacAddr const* label) {
  QX_ASSERT(label->IsConstant());
  QX_ASSERT(kSInt32Type == label->mType.GetMainType());
  return label->GetValue().uSInt32;
}

// An unsigned immediate compare zero-extends its 16 bits.
bool UnsignedImmed(TacAddr const* addr) {
  if (!addr->IsConstant() || !addr->mType.IsInteger() || addr->mType.StorageSize() > 4)
    return false;
  int32_t v = addr->GetValue().uSInt32;
  return v >= 0 && v <= 32767;
}

// The cr0 bit that answers each comparison, moved to bit 31 by a rotation.
constexpr int kRotateLT = 1, kRotateGT = 2, kRotateEQ = 3;

}  // namespace

void CGPPC::Compare32(TacLine const& line, bool isSigned, bool symmetric) {
  mSavesCR = true;
  if (isSigned || symmetric) {
    if (ConstImmed(line.opB)) {
      ppc_cmpwi(0, LoadTacAddr(line.opA), line.opB->GetValue().uSInt32);
      return;
    }
    if (symmetric && ConstImmed(line.opA)) {
      ppc_cmpwi(0, LoadTacAddr(line.opB), line.opA->GetValue().uSInt32);
      return;
    }
    int a = LoadTacAddr(line.opA);
    ppc_cmpw(0, a, LoadTacAddr(line.opB));
    return;
  }
  int a = LoadTacAddr(line.opA);
  if (UnsignedImmed(line.opB)) ppc_cmpli(0, a, line.opB->GetValue().uSInt32);
  else ppc_cmpl(0, a, LoadTacAddr(line.opB));
}

// The answer in a register that caches nothing; cr0 stays untouched. The
// pairs may be overwritten because they cache no operand.
int CGPPC::Compare64(TacLine const& line, int op, bool isSigned) {
  int ahi, alo, bhi, blo;
  LoadPairs(line, &ahi, &alo, &bhi, &blo);
  if (op == kOpEQ || op == kOpNE) {
    // 1 exactly when both differences are zero.
    ppc_xor(blo, alo, blo);
    ppc_xor(bhi, ahi, bhi);
    ppc_or(bhi, blo, bhi);
    ppc_cntlzw(bhi, bhi);
    ppc_srwi(bhi, bhi, 5);
    if (op == kOpNE) ppc_xori(bhi, bhi, 1);
    return bhi;
  }
  // The borrow of opA - opB (LT) or opB - opA (LE) turned into 1 or 0;
  // flipping both sign bits makes the signed order an unsigned one.
  int d = NewGPR(SchemeExclude2(ahi, alo, SchemeExclude2(bhi, blo, kSchemeAny)));
  bool lt = op == kOpLT;
  int minuendLo = lt ? alo : blo, subtrahendLo = lt ? blo : alo;
  int minuendHi = lt ? ahi : bhi, subtrahendHi = lt ? bhi : ahi;
  if (isSigned) {
    ppc_xoris(kR0, minuendHi, 0x8000);
    ppc_xoris(subtrahendHi, subtrahendHi, 0x8000);
    ppc_subfc(minuendLo, subtrahendLo, minuendLo);
    ppc_subfe(subtrahendHi, subtrahendHi, kR0);
  } else {
    ppc_subfc(kR0, subtrahendLo, minuendLo);
    ppc_subfe(minuendHi, subtrahendHi, minuendHi);
  }
  ppc_subfe(d, kR0, kR0);  // -1 on a borrow, else 0
  ppc_neg(d, d);
  if (!lt) ppc_subfic(d, d, 1);
  return d;
}

void CGPPC::CompareAndSet(TacLine const& line, int op) {
  int category;
  if (!CheckedOperands(line, true, &category)) return;
  if (line.result->IsConstant() || !IsGPRType(line.result->mType.GetMainType())) {
    RejectOperands();
    return;
  }
  int d;
  if (category == kCategoryFloat || category <= kCategoryUnsigned32) {
    if (category == kCategoryFloat) {
      // Unordered: with a NaN no bit is set, so EQ and LT give 0, NE and
      // LE (not greater) give 1.
      mSavesCR = true;
      int a = LoadTacAddr(line.opA);
      ppc_fcmpu(0, a, LoadTacAddr(line.opB));
    } else {
      Compare32(line, category == kCategorySigned32, op == kOpEQ || op == kOpNE);
    }
    d = NewGPR(kSchemeAny);
    ppc_mfcr(d);
    int rotate = op == kOpLT ? kRotateLT : op == kOpLE ? kRotateGT : kRotateEQ;
    ppc_rlwinm(d, d, rotate, 31, 31);
    if (op == kOpNE || op == kOpLE) ppc_xori(d, d, 1);
  } else {
    // A 64-bit or Currency comparison.
    d = Compare64(line, op, category != kCategoryUnsigned64);
  }
  StoreTacAddr(d, line.result);
}

void CGPPC::tac_EQ(TacLine const& line) { CompareAndSet(line, kOpEQ); }
void CGPPC::tac_NE(TacLine const& line) { CompareAndSet(line, kOpNE); }
void CGPPC::tac_LT(TacLine const& line) { CompareAndSet(line, kOpLT); }
void CGPPC::tac_LE(TacLine const& line) { CompareAndSet(line, kOpLE); }

int CGPPC::FindLabel(int32_t id, bool conditional) {
  uint32_t here = Length();
  for (unsigned long i = 0; i < mLabels.size(); ++i) {
    if (mLabels[i].mLabel == id) {
      int distance = int(mLabels[i].mOffset) - int(here);
      QX_ASSERT(distance < 32768);
      return distance;
    }
  }
  LabelPosition pending;
  pending.mLabel = id;
  pending.mOffset = here;
  (conditional ? mPendingBranches : mPendingJumps).push_back(pending);
  return 0;
}

void CGPPC::ConditionalBranch(TacAddr const* label, bool branchIfSet, int crBit) {
  int distance = FindLabel(LabelId(label), true);
  if (distance < -32768) {
    // Out of reach behind: the opposite condition skips a full branch.
    ppc_bc(branchIfSet ? kBranchIfClear : kBranchIfSet, crBit, 8);
    ppc_b(distance - 4);
    return;
  }
  ppc_bc(branchIfSet ? kBranchIfSet : kBranchIfClear, crBit, distance);
}

void CGPPC::BranchIf(TacLine const& line, bool isSigned, bool branchIfSet, int crBit) {
  int category;
  if (!CheckedOperands(line, true, &category)) return;
  if (category > kCategoryUnsigned32) {
    // Compare and branch is for 32-bit operands only.
    RejectOperands();
    return;
  }
  Compare32(line, isSigned, false);
  ConditionalBranch(line.result, branchIfSet, crBit);
}

void CGPPC::tac_IfEQI(TacLine const& line) { BranchIf(line, true, true, kCRBitEQ); }
void CGPPC::tac_IfNEI(TacLine const& line) { BranchIf(line, true, false, kCRBitEQ); }
void CGPPC::tac_IfLTI(TacLine const& line) { BranchIf(line, true, true, kCRBitLT); }
void CGPPC::tac_IfLTU(TacLine const& line) { BranchIf(line, false, true, kCRBitLT); }

void CGPPC::tac_Jump(TacLine const& line) { ppc_b(FindLabel(LabelId(line.result), false)); }

void CGPPC::tac_Label(TacLine const& line) {
  int32_t id = LabelId(line.opA);
  // Control may arrive from elsewhere.
  InvalidateRegisters(false);
  uint32_t here = Length();
  LabelPosition placed;
  placed.mLabel = id;
  placed.mOffset = here;
  mLabels.push_back(placed);
  for (int conditional = 1; conditional >= 0; --conditional) {
    SimpleVector<LabelPosition>& pending = conditional ? mPendingBranches : mPendingJumps;
    for (long i = long(pending.size()) - 1; i >= 0; --i) {
      if (pending[i].mLabel != id) continue;
      uint32_t distance = here - pending[i].mOffset;
      QX_ASSERT(distance < (conditional ? 32768u : 33554431u));
      QX_ASSERT(0 == (distance & 0x00000003));
      PatchBranch(pending[i].mOffset, here);
      pending.deleteIdx(i);
    }
  }
}

void CGPPC::CompileLineAfter(TacLine const& line) {
  (void)line;
  KeepBranchesInReach();
}

void CGPPC::KeepBranchesInReach() {
  // After Leave the body has gone into its block; after error 135 nothing
  // more is written.
  if (mFunc && !mAbort && Length() > kIslandThreshold) CheckForLongJumps();
}

// All branches past the threshold get their islands together, oldest first,
// behind one jump that carries the flow over them.
void CGPPC::CheckForLongJumps() {
  uint32_t here = Length();
  SimpleVector<long> far;
  for (unsigned long i = 0; i < mPendingBranches.size(); ++i)
    if (here - mPendingBranches[i].mOffset > kIslandThreshold) far.push_back(long(i));
  if (!far.size()) return;
  ppc_b(int(4 + 4 * far.size()));
  for (unsigned long k = 0; k < far.size(); ++k) {
    LabelPosition branch = mPendingBranches[far[k]];
    uint32_t island = Length();
    QX_ASSERT(island - branch.mOffset < 32768);
    PatchBranch(branch.mOffset, island);
    LabelPosition jump;
    jump.mLabel = branch.mLabel;
    jump.mOffset = island;
    mPendingJumps.push_back(jump);
    ppc_b(0);
  }
  for (long k = long(far.size()) - 1; k >= 0; --k) mPendingBranches.deleteIdx(far[k]);
}
