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

// Int8 and Int16 act as Int32, UInt8 and UInt16 as UInt32; a Single target
// as Double (the x87 stack and the entries produce a Double).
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

struct CvtChoice {
  CvtMethod method;
  int entry;  // intrinsic number for kCvtEntry
};

CvtChoice ChooseConversion(SimpleDataType from, SimpleDataType to) {
  bool toInt32 = to == kSInt32Type || to == kUInt32Type;
  bool toInt64 = to == kSInt64Type || to == kUInt64Type;
  bool toSigned = to == kSInt32Type || to == kSInt64Type;
  switch (from) {
    case kSInt32Type:
    case kUInt32Type: {
      bool s = from == kSInt32Type;
      if (toInt32) return {kCvtRegister, 0};
      if (toInt64) return {kCvtPair, 0};
      if (to == kDoubleType)
        return {kCvtEntry, s ? kIntrinsicRuntimeCvtSInt32ToReal64 : kIntrinsicRuntimeCvtUInt32ToReal64};
      if (to == kCurrencyType)
        return {kCvtEntry,
                s ? kIntrinsicRuntimeCvtSInt32ToCurrency : kIntrinsicRuntimeCvtUInt32ToCurrency};
      break;
    }
    case kSInt64Type:
    case kUInt64Type: {
      bool s = from == kSInt64Type;
      if (toInt32 || toInt64) return {kCvtPair, 0};
      if (to == kDoubleType)
        return {kCvtEntry, s ? kIntrinsicRuntimeCvtSInt64ToReal64 : kIntrinsicRuntimeCvtUInt64ToReal64};
      if (to == kCurrencyType)
        return {kCvtEntry,
                s ? kIntrinsicRuntimeCvtSInt64ToCurrency : kIntrinsicRuntimeCvtUInt64ToCurrency};
      break;
    }
    case kSingleType:
      if (toInt32)
        return {kCvtEntry, toSigned ? kIntrinsicRuntimeCvtReal32ToSInt32 : kIntrinsicRuntimeCvtReal32ToUInt32};
      if (toInt64)
        return {kCvtEntry, toSigned ? kIntrinsicRuntimeCvtReal32ToSInt64 : kIntrinsicRuntimeCvtReal32ToUInt64};
      if (to == kDoubleType) return {kCvtFloat, 0};
      if (to == kCurrencyType) return {kCvtEntry, kIntrinsicRuntimeCvtReal32ToCurrency};
      break;
    case kDoubleType:
      if (toInt32)
        return {kCvtEntry, toSigned ? kIntrinsicRuntimeCvtReal64ToSInt32 : kIntrinsicRuntimeCvtReal64ToUInt32};
      if (toInt64)
        return {kCvtEntry, toSigned ? kIntrinsicRuntimeCvtReal64ToSInt64 : kIntrinsicRuntimeCvtReal64ToUInt64};
      if (to == kDoubleType) return {kCvtFloat, 0};
      if (to == kCurrencyType) return {kCvtEntry, kIntrinsicRuntimeCvtReal64ToCurrency};
      break;
    case kCurrencyType:
      if (toInt32)
        return {kCvtEntry,
                toSigned ? kIntrinsicRuntimeCvtCurrencyToSInt32 : kIntrinsicRuntimeCvtCurrencyToUInt32};
      if (toInt64)
        return {kCvtEntry,
                toSigned ? kIntrinsicRuntimeCvtCurrencyToSInt64 : kIntrinsicRuntimeCvtCurrencyToUInt64};
      if (to == kDoubleType) return {kCvtEntry, kIntrinsicRuntimeCvtCurrencyToReal64};
      // Same representation on both sides.
      if (to == kCurrencyType) return {kCvtPair, 0};
      break;
    default:
      break;
  }
  return {kCvtNone, 0};
}

}  // namespace

void CGIA32::tac_Cvt(TacLine const& line) {
  QX_ASSERT_AT(!line.result->IsConstant(), __FILE__, __LINE__, "not line.result->IsConstant()");
  CvtChoice choice{kCvtNone, 0};
  if (line.opA->mType.IsNumeric() && line.result->mType.IsNumeric())
    choice = ChooseConversion(NormalSource(line.opA->mType.GetMainType()),
                              NormalTarget(line.result->mType.GetMainType()));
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
