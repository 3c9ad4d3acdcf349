// How a generator makes one numeric conversion (Cvt): a register move, a
// pair move (64-bit integers, Currency), a move through the floating-point
// unit, or a call of a runtime entry, chosen from a (from, to) table each
// generator fills for its processor. For the generators' files.
#pragma once

#include "Compiler/Intrinsics.h"
#include "Compiler/InterRep.h"

enum CvtMethod { kCvtRegister, kCvtPair, kCvtFloat, kCvtEntry, kCvtNone };

struct CvtChoice {
  CvtMethod method;
  int entry;  // intrinsic number for kCvtEntry
};

// Rows (from) and columns (to) of a table: Int32, UInt32, Int64, UInt64,
// Single, Double, Currency. A zero entry with kCvtEntry never occurs.
constexpr int kCvtTypeCount = 7;
using CvtTable = CvtChoice[kCvtTypeCount][kCvtTypeCount];

inline int CvtTypeIndex(SimpleDataType t) {
  switch (t) {
    // Int8 and Int16 act as Int32, UInt8 and UInt16 as UInt32.
    case kSInt8Type: case kSInt16Type: case kSInt32Type: return 0;
    case kUInt8Type: case kUInt16Type: case kUInt32Type: return 1;
    case kSInt64Type: return 2;
    case kUInt64Type: return 3;
    case kSingleType: return 4;
    case kDoubleType: return 5;
    case kCurrencyType: return 6;
    default: return -1;
  }
}

// The table's choice for a conversion of from into to; kCvtNone when either
// is not numeric or has no row (the 16-byte numeric type).
inline CvtChoice ChooseConversion(CvtTable const& table, TacAddr const* from, TacAddr const* to) {
  if (!from->mType.IsNumeric() || !to->mType.IsNumeric()) return {kCvtNone, 0};
  int f = CvtTypeIndex(from->mType.GetMainType());
  int t = CvtTypeIndex(to->mType.GetMainType());
  if (f < 0 || t < 0) return {kCvtNone, 0};
  return table[f][t];
}

// The table's entries: register move, pair move, floating-point move, entry.
#define QX_CVT_R {kCvtRegister, 0}
#define QX_CVT_P {kCvtPair, 0}
#define QX_CVT_F {kCvtFloat, 0}
#define QX_CVT_E(name) {kCvtEntry, kIntrinsic##name}
