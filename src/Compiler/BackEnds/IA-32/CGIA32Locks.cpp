// CGIA32 reference counting: Lock, Unlock and SwapLocks call the runtime's
// lock and unlock entries for the operand's main type through the intrinsic
// table. A released variable is cleared so that it no longer names what it
// gave up. The entries do nothing for Nil (SwapLocks: for the same value on
// both sides), so a test inline spares the call there, and a variable known
// to be Nil needs no code at all.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

int CGIA32::SkipIfZero(TacAddr const* value) {
  int r = LoadTacAddr(value, kSelectAnyGPR);
  ia32_test(kModRegister, r, r);
  return ShortBranchForward(&IA32OpWriter::ia32_je8);
}

namespace {

// The count's place in every object (RuntimeObject::refCount).
constexpr int kRefCountOffset = 12;

}  // namespace

bool CGIA32::CountsInline(TacLine const& line) const {
  SimpleDataType type = line.opA->mType.GetMainType();
  return mOptions.mInlineCounts && mOptions.mInlineNilTests &&
         (type == kObjectType || type == kArrayType || type == kVariantType);
}

void CGIA32::tac_Lock(TacLine const& line) {
  int number = LockIntrinsic(line, kLockEntry);
  if (KnownNil(line.opA) || LineMarked(&line, kLockLeftOut)) return;
  if (CountsInline(line)) {
    // As the entry: an object being torn down (count 0) gains nothing.
    int skip = SkipIfZero(line.opA);
    int r = LoadTacAddr(line.opA, kSelectAnyGPR);
    int c = AllocateRegister(SchemeExclude(r, kSelectAnyGPR), kNoRegister);
    ia32_mov(ModDisp(kRefCountOffset), c, r, kRefCountOffset);
    ia32_test(kModRegister, c, c);
    int dying = ShortBranchForward(&IA32OpWriter::ia32_je8);
    ia32_add_imm8_se(kModRegister, c, 1);
    ia32_mov_store(ModDisp(kRefCountOffset), c, r, kRefCountOffset);
    TouchRegister(c);
    LandShortBranch(dying);
    LandShortBranch(skip);
    return;
  }
  int skip = mOptions.mInlineNilTests ? SkipIfZero(line.opA) : -1;
  mArguments.push_back(line.opA);
  CallIntrinsic(number, nilTacAddr);
  if (skip >= 0) LandShortBranch(skip);
}

void CGIA32::tac_Unlock(TacLine const& line) {
  int number = LockIntrinsic(line, kUnlockEntry);
  if (KnownNil(line.opA)) return;
  if (LineMarked(&line, kReleaseCleared)) {
    // It held a borrowed reference: nothing to give back. The slot is
    // read only by the Unlock right after a Store into it.
    if (mOptions.mSkipBorrowedClears) {
      ForgetStorage(line.opA);
      return;
    }
    StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opA);
    return;
  }
  int skip = mOptions.mInlineNilTests ? SkipIfZero(line.opA) : -1;
  if (CountsInline(line)) {
    // A count above 1 only goes down; the entry takes the last reference
    // (and a count of 0 or less, which it leaves alone).
    int r = LoadTacAddr(line.opA, kSelectAnyGPR);
    int c = AllocateRegister(SchemeExclude(r, kSelectAnyGPR), kNoRegister);
    ia32_mov(ModDisp(kRefCountOffset), c, r, kRefCountOffset);
    ia32_cmp_imm8_se(kModRegister, c, 1);
    int shared = ShortBranchForward(&IA32OpWriter::ia32_jg8);
    mArguments.push_back(line.opA);
    CallIntrinsic(number, nilTacAddr);
    ia32_jmp_rel(0);
    uint32_t over = CodeBufferLength();
    LandShortBranch(shared);
    // The registers are as before the branch: r holds the object still.
    ia32_dec(c);
    ia32_mov_store(ModDisp(kRefCountOffset), c, r, kRefCountOffset);
    mFunc->Set32(over - 4, CodeBufferLength() - over);
    InvalidateRegisters();
  } else {
    mArguments.push_back(line.opA);
    CallIntrinsic(number, nilTacAddr);
  }
  // Nil stays Nil: only the path that released clears.
  StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opA);
  if (skip >= 0) {
    LandShortBranch(skip);
    InvalidateRegisters();
  }
}

void CGIA32::tac_SwapLocks(TacLine const& line) {
  int number = LockIntrinsic(line, kSwapLocksEntry);
  if (NilValue(line.opA) && KnownNil(line.opB)) return;
  int skip = -1;
  if (mOptions.mInlineNilTests) {
    // Nothing changes hands when both sides hold the same reference (Nil too).
    int a = LoadTacAddr(line.opA, kSelectAnyGPR);
    int b = LoadTacAddr(line.opB, SchemeExclude(a, kSelectAnyGPR));
    ia32_cmp(kModRegister, a, b);
    skip = ShortBranchForward(&IA32OpWriter::ia32_je8);
  }
  // The entry raises the new reference's count and lowers the old one's.
  mArguments.push_back(line.opA);
  mArguments.push_back(line.opB);
  CallIntrinsic(number, nilTacAddr);
  if (skip >= 0) LandShortBranch(skip);
  StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opB);
}
