// CGIA32 reference counting: Lock, Unlock and SwapLocks call the runtime's
// lock and unlock entries for the operand's main type through the intrinsic
// table. A released variable is cleared so that it no longer names what it
// gave up.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

void CGIA32::tac_Lock(TacLine const& line) {
  int number = LockIntrinsic(line, kLockEntry);
  mArguments.push_back(line.opA);
  CallIntrinsic(number, nilTacAddr);
}

void CGIA32::tac_Unlock(TacLine const& line) {
  int number = LockIntrinsic(line, kUnlockEntry);
  mArguments.push_back(line.opA);
  CallIntrinsic(number, nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opA);
}

void CGIA32::tac_SwapLocks(TacLine const& line) {
  int number = LockIntrinsic(line, kSwapLocksEntry);
  // The entry raises the new reference's count and lowers the old one's.
  mArguments.push_back(line.opA);
  mArguments.push_back(line.opB);
  CallIntrinsic(number, nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opB);
}
