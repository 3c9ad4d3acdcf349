// The runtime's lock, unlock and lock-swap entries by main type, as every
// code generator's lock tests expect them.
#pragma once

#include <vector>

#include "Compiler/Intrinsics.h"
#include "Compiler/datatypes.h"

// Gives lock tests one table to loop over, tying a type to its three intrinsic numbers. Objects,
// variants and arrays share the object entries, while the string type and the two external string
// types each have their own.
struct LockCase {
  SimpleDataType type;
  int lock, unlock, swap;  // intrinsic numbers
};

// The static local is built on the first call and shared by every file that includes this header.
inline std::vector<LockCase> const& LockCases() {
  static std::vector<LockCase> const cases = {
      {kStringType, kIntrinsicRuntimeLockString, kIntrinsicRuntimeUnlockString,
       kIntrinsicRuntimeLockUnlockStrings},
      {kObjectType, kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
       kIntrinsicRuntimeLockUnlockObjects},
      {kVariantType, kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
       kIntrinsicRuntimeLockUnlockObjects},
      {kArrayType, kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
       kIntrinsicRuntimeLockUnlockObjects},
      {kExternalWStringType, kIntrinsicLockWString, kIntrinsicUnlockWString,
       kIntrinsicSwapWStringLocks},
      {kExternalCFStringRefType, kIntrinsicLockCFString, kIntrinsicUnlockCFString,
       kIntrinsicSwapCFStringLocks},
  };
  return cases;
}
