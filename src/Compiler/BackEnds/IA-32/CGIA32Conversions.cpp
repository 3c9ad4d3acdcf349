// CGIA32 numeric conversion (Cvt): inline between integers of any width
// (register or pair moves, the load extending by the source's signedness and
// the store truncating to the result's width) and between Single and Double
// (through the x87 stack); runtime entries wherever a conversion crosses
// the integer, floating-point and Currency boundaries.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

enum CvtMethod { kCvtRegister, kCvtPair, kCvtFloat, kCvtEntry, kCvtNone };

struct CvtChoice {
  CvtMethod method;
  int entry;  // intrinsic number for kCvtEntry
};

// Int8 and Int16 act as Int32, UInt8 and UInt16 as UInt32; a Single target
// as Double (the x87 stack and the entries produce a Double). A Single
// source stays itself: the entries from it are the Real32 ones.
SimpleDataType NormalSource(SimpleDataType t) {
  switch (t) {
    case kSInt8Type: case kSInt16Type: return kSInt32Type;
    case kUInt8Type: case kUInt16Type: return kUInt32Type;
    default: return t;
  }
}

SimpleDataType NormalTarget(SimpleDataType t) {
  return t == kSingleType ? kDoubleType : NormalSource(t);
}

// Rows: from Int32, UInt32, Int64, UInt64, Single, Double, Currency;
// columns: to Int32, UInt32, Int64, UInt64, Double, Currency. A zero entry
// with kCvtEntry never occurs.
constexpr int kSourceCount = 7;
constexpr int kTargetCount = 6;

int SourceIndex(SimpleDataType t) {
  switch (t) {
    case kSInt32Type: return 0;
    case kUInt32Type: return 1;
    case kSInt64Type: return 2;
    case kUInt64Type: return 3;
    case kSingleType: return 4;
    case kDoubleType: return 5;
    case kCurrencyType: return 6;
    default: return -1;
  }
}

int TargetIndex(SimpleDataType t) {
  switch (t) {
    case kSInt32Type: return 0;
    case kUInt32Type: return 1;
    case kSInt64Type: return 2;
    case kUInt64Type: return 3;
    case kDoubleType: return 4;
    case kCurrencyType: return 5;
    default: return -1;
  }
}

#define R {kCvtRegister, 0}
#define P {kCvtPair, 0}
#define F {kCvtFloat, 0}
#define E(name) {kCvtEntry, kIntrinsic##name}
constexpr CvtChoice kConversions[kSourceCount][kTargetCount] = {
    {R, R, P, P, E(RuntimeCvtSInt32ToReal64), E(RuntimeCvtSInt32ToCurrency)},
    {R, R, P, P, E(RuntimeCvtUInt32ToReal64), E(RuntimeCvtUInt32ToCurrency)},
    {P, P, P, P, E(RuntimeCvtSInt64ToReal64), E(RuntimeCvtSInt64ToCurrency)},
    {P, P, P, P, E(RuntimeCvtUInt64ToReal64), E(RuntimeCvtUInt64ToCurrency)},
    {E(RuntimeCvtReal32ToSInt32), E(RuntimeCvtReal32ToUInt32), E(RuntimeCvtReal32ToSInt64),
     E(RuntimeCvtReal32ToUInt64), F, E(RuntimeCvtReal32ToCurrency)},
    {E(RuntimeCvtReal64ToSInt32), E(RuntimeCvtReal64ToUInt32), E(RuntimeCvtReal64ToSInt64),
     E(RuntimeCvtReal64ToUInt64), F, E(RuntimeCvtReal64ToCurrency)},
    // Currency to Currency keeps its representation.
    {E(RuntimeCvtCurrencyToSInt32), E(RuntimeCvtCurrencyToUInt32), E(RuntimeCvtCurrencyToSInt64),
     E(RuntimeCvtCurrencyToUInt64), E(RuntimeCvtCurrencyToReal64), P},
};
#undef R
#undef P
#undef F
#undef E

CvtChoice ChooseConversion(TacAddr const* from, TacAddr const* to) {
  if (!from->mType.IsNumeric() || !to->mType.IsNumeric()) return {kCvtNone, 0};
  int f = SourceIndex(NormalSource(from->mType.GetMainType()));
  int t = TargetIndex(NormalTarget(to->mType.GetMainType()));
  if (f < 0 || t < 0) return {kCvtNone, 0};  // the 16-byte numeric type
  return kConversions[f][t];
}

}  // namespace

void CGIA32::tac_Cvt(TacLine const& line) {
  QX_ASSERT_AT(!line.result->IsConstant(), __FILE__, __LINE__, "not line.result->IsConstant()");
  CvtChoice choice = ChooseConversion(line.opA, line.result);
  switch (choice.method) {
    case kCvtRegister:
      StoreTacAddr(LoadTacAddr(line.opA, kSelectAnyGPR), line.result);
      break;
    case kCvtPair: {
      int hi, lo;
      LoadInt64TacAddr(line.opA, &hi, &lo, kSelectAnyGPR);
      StoreInt64TacAddr(hi, lo, line.result);
      break;
    }
    case kCvtFloat:
      PushFloatTacAddr(line.opA);
      PopFloatTacAddr(line.result);
      break;
    case kCvtEntry:
      mArguments.push_back(line.opA);
      CallIntrinsic(choice.entry, line.result);
      break;
    default:
      // Not numeric on both sides, or the 16-byte numeric type.
      RejectOperands();
      break;
  }
}
