// CGIA32 survey: what the generator learns from the whole TAC before its
// first line: the functions the module defines and whether each returns a
// Single or Double, so that a call whose result nobody takes pops the x87
// top exactly when its callee leaves a value there.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"

void CGIA32::Survey(TacBlock const& source) {
  mModuleFunctions.DeleteAll();
  string open;
  TacBlockIterator it(&source);
  while (it.Next()) {
    TacLine const& line = *it.Value();
    if (line.opcode == TacOpcode::Enter && line.opA->IsConstant()) {
      open = line.opA->GetValue().uString;
    } else if ((line.opcode == TacOpcode::Leave || line.opcode == TacOpcode::Stop) && open.Length()) {
      mModuleFunctions.AddEntry(open, line.opA != nilTacAddr && line.opA->mType.IsFloat());
      open = string();
    }
  }
}

CGIA32::CalleeFloat CGIA32::FloatOfFunction(TacLine const& call) const {
  bool returnsFloat = false;
  // Another library's function of the same name is not this module's.
  if (call.opB != nilTacAddr || !call.opA->IsConstant() ||
      !mModuleFunctions.GetEntry(call.opA->GetValue().uString, returnsFloat))
    return CalleeFloat::kUnknown;
  return returnsFloat ? CalleeFloat::kOne : CalleeFloat::kNone;
}

CGIA32::CalleeFloat CGIA32::FloatOfIntrinsic(int number) {
  if (HostEntrySignature const* host = HostSuppliedEntry(number))
    return host->result == kSingleType || host->result == kDoubleType ? CalleeFloat::kOne : CalleeFloat::kNone;
  switch (number) {
    case kIntrinsicRuntimePow:
    case kIntrinsicRuntimeCvtSInt32ToReal64:
    case kIntrinsicRuntimeCvtUInt32ToReal64:
    case kIntrinsicRuntimeCvtSInt64ToReal64:
    case kIntrinsicRuntimeCvtUInt64ToReal64:
    case kIntrinsicRuntimeCvtCurrencyToReal64:
      return CalleeFloat::kOne;
    default:
      return CalleeFloat::kNone;
  }
}
