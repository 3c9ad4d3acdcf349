// CGPPC reference counting: Lock, Unlock and SwapLocks call the runtime's
// lock and unlock entries for the operand's main type by intrinsic number.
// A released variable is cleared so that it no longer names what it gave up.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

struct LockEntries {
  SimpleDataType type;
  int lock, unlock, swap;
};

LockEntries const kLockEntries[] = {
    {kStringType, kIntrinsicRuntimeLockString, kIntrinsicRuntimeUnlockString,
     kIntrinsicRuntimeLockUnlockStrings},
    {kVariantType, kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
     kIntrinsicRuntimeLockUnlockObjects},
    {kObjectType, kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
     kIntrinsicRuntimeLockUnlockObjects},
    {kArrayType, kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
     kIntrinsicRuntimeLockUnlockObjects},
    {kExternalWStringType, kIntrinsicLockWString, kIntrinsicUnlockWString,
     kIntrinsicSwapWStringLocks},
    {kExternalCFStringRefType, kIntrinsicLockCFString, kIntrinsicUnlockCFString,
     kIntrinsicSwapCFStringLocks},
};

LockEntries const* EntriesFor(TacAddr const* operand) {
  QX_ASSERT(operand->mType.RefCounted());
  for (LockEntries const& row : kLockEntries)
    if (row.type == operand->mType.GetMainType()) return &row;
  return nullptr;
}

}  // namespace

void CGPPC::tac_Lock(TacLine const& line) {
  LockEntries const* entries = EntriesFor(line.opA);
  QX_ASSERT_AT(entries, __FILE__, __LINE__, "Locking invalid data type");
  mArguments.push_back(line.opA);
  CallIntrinsic(unsigned(entries->lock), line.result);
}

void CGPPC::tac_Unlock(TacLine const& line) {
  LockEntries const* entries = EntriesFor(line.opA);
  QX_ASSERT_AT(entries, __FILE__, __LINE__, "Unlocking invalid data type");
  mArguments.push_back(line.opA);
  CallIntrinsic(unsigned(entries->unlock), nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero), line.opA);
}

void CGPPC::tac_SwapLocks(TacLine const& line) {
  LockEntries const* entries = EntriesFor(line.opA);
  QX_ASSERT(line.opA->mType.GetMainType() == line.opB->mType.GetMainType());
  QX_ASSERT_AT(entries, __FILE__, __LINE__, "Swapping locks on invalid data type");
  // The entry raises the new reference's count (opA) and lowers the old one's.
  mArguments.push_back(line.opA);
  mArguments.push_back(line.opB);
  CallIntrinsic(unsigned(entries->swap), nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero), line.opB);
}
