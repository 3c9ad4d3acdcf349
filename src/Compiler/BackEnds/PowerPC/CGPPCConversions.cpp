// CGPPC numeric conversion (Cvt): register moves among the integers of 4
// bytes or fewer and between Single and Double (the load extends or widens
// by the source's type, the store truncates or rounds to the result's), pair
// moves wherever a 64-bit integer or Currency representation stays the same,
// runtime entries wherever a conversion crosses the integer, floating-point
// and Currency boundaries.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/BackEnds/ConversionChoice.h"
#include "Universal/assertToDebugStr.h"

namespace {

#define R QX_CVT_R
#define P QX_CVT_P
#define E QX_CVT_E
// A floating register holds Singles and Doubles alike, and the entries take
// and give Doubles: a Single is a Double here, either side.
constexpr CvtTable kConversions = {
    {R, R, P, P, E(RuntimeCvtSInt32ToReal64), E(RuntimeCvtSInt32ToReal64), E(RuntimeCvtSInt32ToCurrency)},
    {R, R, P, P, E(RuntimeCvtUInt32ToReal64), E(RuntimeCvtUInt32ToReal64), E(RuntimeCvtUInt32ToCurrency)},
    {P, P, P, P, E(RuntimeCvtSInt64ToReal64), E(RuntimeCvtSInt64ToReal64), E(RuntimeCvtSInt64ToCurrency)},
    {P, P, P, P, E(RuntimeCvtUInt64ToReal64), E(RuntimeCvtUInt64ToReal64), E(RuntimeCvtUInt64ToCurrency)},
    {E(RuntimeCvtReal64ToSInt32), E(RuntimeCvtReal64ToUInt32), E(RuntimeCvtReal64ToSInt64),
     E(RuntimeCvtReal64ToUInt64), R, R, E(RuntimeCvtReal64ToCurrency)},
    {E(RuntimeCvtReal64ToSInt32), E(RuntimeCvtReal64ToUInt32), E(RuntimeCvtReal64ToSInt64),
     E(RuntimeCvtReal64ToUInt64), R, R, E(RuntimeCvtReal64ToCurrency)},
    // Currency to Currency keeps its representation.
    {E(RuntimeCvtCurrencyToSInt32), E(RuntimeCvtCurrencyToUInt32), E(RuntimeCvtCurrencyToSInt64),
     E(RuntimeCvtCurrencyToUInt64), E(RuntimeCvtCurrencyToReal64), E(RuntimeCvtCurrencyToReal64), P},
};
#undef R
#undef P
#undef E

}  // namespace

void CGPPC::tac_Cvt(TacLine const& line) {
  QX_ASSERT_AT(!line.result->IsConstant(), __FILE__, __LINE__, "not line.result->IsConstant()");
  CvtChoice choice = ChooseConversion(kConversions, line.opA, line.result);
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
