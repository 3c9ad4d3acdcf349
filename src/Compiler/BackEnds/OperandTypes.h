// Main-type classes of the code generators: which types one 32-bit word
// holds, which a byte, which a register pair. For the generators' files.
#pragma once

#include "Compiler/datatypes.h"

// Types held in exactly one 32-bit word: one plain mov loads or stores them.
inline bool IsWordType(SimpleDataType t) {
  switch (t) {
    case kSInt32Type: case kUInt32Type: case kStringType: case kColorType:
    case kVariantType: case kObjectType: case kReferenceType: case kArrayType:
    case kNilType: case kClassType: case kPtrType: case kExternalCStringType:
    case kExternalPStringType: case kWindowPtrType: case kExternalOSTypeType:
    case kExternalWStringType: case kExternalCFStringRefType:
      return true;
    default:
      return false;
  }
}

inline bool IsByteType(SimpleDataType t) {
  return t == kBooleanType || t == kSInt8Type || t == kUInt8Type;
}

// Types one general register holds whole: a word or anything narrower.
inline bool IsGPRType(SimpleDataType t) {
  return (t >= kBooleanType && t <= kUInt32Type) || (t >= kStringType && t <= kObjectType) ||
         (t >= kReferenceType && t <= kExternalCFStringRefType);
}

// 8-byte integers and Currency: held in a register pair (hi:lo).
inline bool IsPairType(IRDataType const& type) {
  return type.StorageSize() == 8 && (type.IsInteger() || type.GetMainType() == kCurrencyType);
}
