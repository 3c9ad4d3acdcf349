// CGIA32 survey: what the generator learns from the whole TAC before its
// first line: the functions the module defines and whether each returns a
// Single or Double, so that a call whose result nobody takes pops the x87
// top exactly when its callee leaves a value there; and which variables a
// call could change behind a function's back (those whose address it takes,
// the statics other functions name), which no Nil fact survives.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Intrinsics.h"

void CGIA32::Survey(TacBlock const& source) {
  mModuleFunctions.DeleteAll();
  mEscapedIndex.DeleteAll();
  mEscapedOf.deleteAll();
  mSharedStatics.Clear();
  // The main body's lines come first, then each function from Enter to Leave.
  string const main(kMainBodyFunctionName);
  string open = main;
  bool inMain = true;  // open is the main body: asked of every static operand
  // Only functions that take an address get a list (few do); a name met
  // again starts its list over, as the last function of a name is the one
  // its name finds.
  string current = main;  // the function the lines belong to, after its Leave too
  SimpleVector<TacAddr const*>* escaped = nullptr;
  auto function = [&](string const& name) {
    current = name;
    escaped = nullptr;
    unsigned long index = 0;
    if (mEscapedIndex.GetEntry(name, index)) {
      escaped = &mEscapedOf[index];
      escaped->deleteAll();
    }
  };
  auto escape = [&](TacAddr const* v) {
    if (!escaped) {
      mEscapedIndex.AddEntry(current, mEscapedOf.size());
      mEscapedOf.push_back(SimpleVector<TacAddr const*>());
      escaped = &mEscapedOf[mEscapedOf.size() - 1];
    }
    escaped->push_back(v);
  };
  TacBlockIterator it(&source);
  while (it.Next()) {
    TacLine const& line = *it.Value();
    if (line.opcode == TacOpcode::Enter && line.opA->IsConstant()) {
      open = line.opA->GetValue().uString;
      inMain = open == main;
      function(open);
      continue;
    }
    TacAddr const* operands[3] = {line.opA, line.opB, line.result};
    for (TacAddr const* v : operands) {
      if (v == nilTacAddr || v->IsConstant()) continue;
      bool addressTaken = (line.opcode == TacOpcode::Varptr && v == line.opA) || AddrIsStruct(v);
      if (addressTaken) escape(v);
      if (v->GetStorageClass() == kStaticDataStorage && (addressTaken || !inMain))
        mSharedStatics.Add(v->LinkID());
    }
    if (line.opcode == TacOpcode::Leave || line.opcode == TacOpcode::Stop) {
      if (open.Length() && open != main)
        mModuleFunctions.AddEntry(open, line.opA != nilTacAddr && line.opA->mType.IsFloat());
      open = string();
      inMain = false;
    }
  }
}

void CGIA32::SelectSurveyOf(string const& function) {
  mEscaped.deleteAll();
  mKnownNil.clear();
  unsigned long index = 0;
  if (mEscapedIndex.GetEntry(function, index)) mEscaped = mEscapedOf[index];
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
