// CGIA32 numeric conversion (Cvt): inline between integers of any width
// (register or pair moves, the load extending by the source's signedness and
// the store truncating to the result's width) and between Single and Double
// (through the x87 stack); runtime entries wherever a conversion crosses
// the integer, floating-point and Currency boundaries.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/BackEnds/ConversionChoice.h"
#include "Universal/assertToDebugStr.h"

namespace {

#define R QX_CVT_R
#define P QX_CVT_P
#define F QX_CVT_F
#define E QX_CVT_E
// A Single target is made as a Double (the x87 stack and the entries produce
// a Double); a Single source has entries of its own.
constexpr CvtTable kConversions = {
    {R, R, P, P, E(RuntimeCvtSInt32ToReal64), E(RuntimeCvtSInt32ToReal64), E(RuntimeCvtSInt32ToCurrency)},
    {R, R, P, P, E(RuntimeCvtUInt32ToReal64), E(RuntimeCvtUInt32ToReal64), E(RuntimeCvtUInt32ToCurrency)},
    {P, P, P, P, E(RuntimeCvtSInt64ToReal64), E(RuntimeCvtSInt64ToReal64), E(RuntimeCvtSInt64ToCurrency)},
    {P, P, P, P, E(RuntimeCvtUInt64ToReal64), E(RuntimeCvtUInt64ToReal64), E(RuntimeCvtUInt64ToCurrency)},
    {E(RuntimeCvtReal32ToSInt32), E(RuntimeCvtReal32ToUInt32), E(RuntimeCvtReal32ToSInt64),
     E(RuntimeCvtReal32ToUInt64), F, F, E(RuntimeCvtReal32ToCurrency)},
    {E(RuntimeCvtReal64ToSInt32), E(RuntimeCvtReal64ToUInt32), E(RuntimeCvtReal64ToSInt64),
     E(RuntimeCvtReal64ToUInt64), F, F, E(RuntimeCvtReal64ToCurrency)},
    // Currency to Currency keeps its representation.
    {E(RuntimeCvtCurrencyToSInt32), E(RuntimeCvtCurrencyToUInt32), E(RuntimeCvtCurrencyToSInt64),
     E(RuntimeCvtCurrencyToUInt64), E(RuntimeCvtCurrencyToReal64), E(RuntimeCvtCurrencyToReal64), P},
};
#undef R
#undef P
#undef F
#undef E

}  // namespace

void CGIA32::tac_Cvt(TacLine const& line) {
  QX_ASSERT_AT(!line.result->IsConstant(), __FILE__, __LINE__, "not line.result->IsConstant()");
  CvtChoice choice = ChooseConversion(kConversions, line.opA, line.result);
  if ((choice.method == kCvtFloat || choice.method == kCvtEntry) && ConvertToFloatXMM(line)) return;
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
