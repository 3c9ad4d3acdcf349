// CGPPC numeric conversion (Cvt): register moves among the integers of 4
// bytes or fewer and between Single and Double (the load extends or widens
// by the source's type, the store truncates or rounds to the result's), pair
// moves wherever a 64-bit integer or Currency representation stays the same,
// runtime entries wherever a conversion crosses the integer, floating-point
// and Currency boundaries.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

enum CvtMethod { kCvtRegister, kCvtPair, kCvtEntry, kCvtNone };

struct CvtChoice {
  CvtMethod method;
  int entry;  // intrinsic number for kCvtEntry
};

// Int8 and Int16 act as Int32, UInt8 and UInt16 as UInt32, Single as Double:
// a floating register holds both and the entries take and give Doubles.
SimpleDataType Normalised(SimpleDataType t) {
  switch (t) {
    case kSInt8Type: case kSInt16Type: return kSInt32Type;
    case kUInt8Type: case kUInt16Type: return kUInt32Type;
    case kSingleType: return kDoubleType;
    default: return t;
  }
}

// Rows: from Int32, UInt32, Int64, UInt64, Double, Currency; columns: to the
// same six. A zero entry with kCvtEntry never occurs.
constexpr int kTypeCount = 6;

int TypeIndex(SimpleDataType t) {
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
#define E(name) {kCvtEntry, kIntrinsic##name}
constexpr CvtChoice kConversions[kTypeCount][kTypeCount] = {
    {R, R, P, P, E(RuntimeCvtSInt32ToReal64), E(RuntimeCvtSInt32ToCurrency)},
    {R, R, P, P, E(RuntimeCvtUInt32ToReal64), E(RuntimeCvtUInt32ToCurrency)},
    {P, P, P, P, E(RuntimeCvtSInt64ToReal64), E(RuntimeCvtSInt64ToCurrency)},
    {P, P, P, P, E(RuntimeCvtUInt64ToReal64), E(RuntimeCvtUInt64ToCurrency)},
    {E(RuntimeCvtReal64ToSInt32), E(RuntimeCvtReal64ToUInt32), E(RuntimeCvtReal64ToSInt64),
     E(RuntimeCvtReal64ToUInt64), R, E(RuntimeCvtReal64ToCurrency)},
    // Currency to Currency keeps its representation.
    {E(RuntimeCvtCurrencyToSInt32), E(RuntimeCvtCurrencyToUInt32), E(RuntimeCvtCurrencyToSInt64),
     E(RuntimeCvtCurrencyToUInt64), E(RuntimeCvtCurrencyToReal64), P},
};
#undef R
#undef P
#undef E

CvtChoice ChooseConversion(TacAddr const* from, TacAddr const* to) {
  if (!from->mType.IsNumeric() || !to->mType.IsNumeric()) return {kCvtNone, 0};
  int f = TypeIndex(Normalised(from->mType.GetMainType()));
  int t = TypeIndex(Normalised(to->mType.GetMainType()));
  if (f < 0 || t < 0) return {kCvtNone, 0};  // the 16-byte numeric type
  return kConversions[f][t];
}

}  // namespace

void CGPPC::tac_Cvt(TacLine const& line) {
  QX_ASSERT_AT(!line.result->IsConstant(), __FILE__, __LINE__, "not line.result->IsConstant()");
  CvtChoice choice = ChooseConversion(line.opA, line.result);
  switch (choice.method) {
    case kCvtRegister:
      StoreTacAddr(LoadTacAddr(line.opA), line.result);
      break;
    case kCvtPair: {
      int hi, lo;
      LoadInt64TacAddr(line.opA, &hi, &lo);
      StoreInt64TacAddr(hi, lo, line.result);
      break;
    }
    case kCvtEntry:
      mArguments.push_back(line.opA);
      CallIntrinsic(unsigned(choice.entry), line.result);
      break;
    default:
      RejectOperands();
      break;
  }
}
