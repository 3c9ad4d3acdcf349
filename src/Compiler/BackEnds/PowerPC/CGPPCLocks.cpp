// CGPPC reference counting: Lock, Unlock and SwapLocks call the runtime's
// lock and unlock entries for the operand's main type by intrinsic number.
// A released variable is cleared so that it no longer names what it gave up.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

void CGPPC::tac_Lock(TacLine const& line) {
  unsigned number = unsigned(LockIntrinsic(line, kLockEntry));
  mArguments.push_back(line.opA);
  CallIntrinsic(number, line.result);
}

void CGPPC::tac_Unlock(TacLine const& line) {
  unsigned number = unsigned(LockIntrinsic(line, kUnlockEntry));
  mArguments.push_back(line.opA);
  CallIntrinsic(number, nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero), line.opA);
}

void CGPPC::tac_SwapLocks(TacLine const& line) {
  unsigned number = unsigned(LockIntrinsic(line, kSwapLocksEntry));
  // opA is the new reference, whose count goes up; opB's goes down.
  mArguments.push_back(line.opA);
  mArguments.push_back(line.opB);
  CallIntrinsic(number, nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero), line.opB);
}
