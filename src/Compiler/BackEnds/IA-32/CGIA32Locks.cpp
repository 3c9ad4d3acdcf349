// CGIA32 reference counting: Lock, Unlock and SwapLocks call the runtime's
// lock and unlock entries for the operand's main type through the intrinsic
// table. A released variable is cleared so that it no longer names what it
// gave up.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

enum LockKind { kLockEntry, kUnlockEntry, kSwapEntry };

// The intrinsic for a main type, or kNoIntrinsic.
int LockIntrinsic(SimpleDataType type, LockKind kind) {
  static int const kString[3] = {kIntrinsicRuntimeLockString, kIntrinsicRuntimeUnlockString,
                                 kIntrinsicRuntimeLockUnlockStrings};
  static int const kObject[3] = {kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
                                 kIntrinsicRuntimeLockUnlockObjects};
  static int const kWString[3] = {kIntrinsicLockWString, kIntrinsicUnlockWString,
                                  kIntrinsicSwapWStringLocks};
  static int const kCFString[3] = {kIntrinsicLockCFString, kIntrinsicUnlockCFString,
                                   kIntrinsicSwapCFStringLocks};
  switch (type) {
    case kStringType: return kString[kind];
    case kVariantType: case kObjectType: case kArrayType: return kObject[kind];
    case kExternalWStringType: return kWString[kind];
    case kExternalCFStringRefType: return kCFString[kind];
    default: return kNoIntrinsic;
  }
}

}  // namespace

void CGIA32::tac_Lock(TacLine const& line) {
  QX_ASSERT(line.opA->mType.RefCounted());
  int number = LockIntrinsic(line.opA->mType.GetMainType(), kLockEntry);
  QX_ASSERT_AT(number != kNoIntrinsic, __FILE__, __LINE__, "Locking invalid data type");
  mArguments.push_back(line.opA);
  CallIntrinsic(number, nilTacAddr);
}

void CGIA32::tac_Unlock(TacLine const& line) {
  QX_ASSERT(line.opA->mType.RefCounted());
  int number = LockIntrinsic(line.opA->mType.GetMainType(), kUnlockEntry);
  QX_ASSERT_AT(number != kNoIntrinsic, __FILE__, __LINE__, "Unlocking invalid data type");
  mArguments.push_back(line.opA);
  CallIntrinsic(number, nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opA);
}

void CGIA32::tac_SwapLocks(TacLine const& line) {
  QX_ASSERT(line.opA->mType.RefCounted());
  QX_ASSERT(line.opA->mType.GetMainType() == line.opB->mType.GetMainType());
  int number = LockIntrinsic(line.opA->mType.GetMainType(), kSwapEntry);
  QX_ASSERT_AT(number != kNoIntrinsic, __FILE__, __LINE__, "Swapping locks on invalid data type");
  // The entry raises the new reference's count and lowers the old one's.
  mArguments.push_back(line.opA);
  mArguments.push_back(line.opB);
  CallIntrinsic(number, nilTacAddr);
  StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), line.opB);
}
