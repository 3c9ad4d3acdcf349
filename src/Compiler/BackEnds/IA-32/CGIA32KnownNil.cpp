// CGIA32 known-Nil variables: the reference-counted variables that the
// straight-line code since the last label is known to have left Nil (cleared,
// released, or given Nil), so that releasing, clearing, locking or giving
// them Nil again needs no code. A fact ends where the variable may change:
// at any line that writes it, at a label or a handler entry (control comes
// from elsewhere), and at a call for every variable a callee could write (a
// static one, except the main body's own; one whose address was taken).
// The facts are few at a time: a long run without labels (a main body of
// thousands of initialised globals) keeps the newest, so each test stays
// short.
#include "Compiler/BackEnds/IA-32/CGIA32.h"


namespace {

// The facts are searched one by one: a long straight run of releases keeps
// the newest (forgetting one only costs a test at run time).
constexpr unsigned long kMostKnownNil = 16;

bool Trackable(TacAddr const* v) {
  if (v == nilTacAddr || v->IsConstant() || !v->mType.RefCounted() || v->mType.StorageSize() != 4)
    return false;
  StorageClass storage = v->GetStorageClass();
  return storage == kStackDataStorage || storage == kStaticDataStorage;
}

}  // namespace

bool CGIA32::SameVariable(TacAddr const* a, TacAddr const* b) {
  // The cheap fields first: most pairs differ there.
  return a == b || (a->StorageOffset() == b->StorageOffset() &&
                    a->mType.StorageSize() == b->mType.StorageSize() &&
                    a->GetStorageClass() == b->GetStorageClass() && CodeGenerator::StorageOverlaps(a, b));
}

bool CGIA32::KnownNil(TacAddr const* v) const {
  if (!mOptions.mSkipKnownNil || !Trackable(v)) return false;
  for (unsigned long i = 0; i < mKnownNil.size(); ++i)
    if (SameVariable(mKnownNil[i], v)) return true;
  return false;
}

bool CGIA32::NilValue(TacAddr const* v) const {
  if (v != nilTacAddr && v->IsConstant()) {
    if (v->mType.GetMainType() == kStringType) return v->GetValue().uString.Length() == 0;
    return v->mType.StorageSize() <= 4 && v->GetValue().uSInt32 == 0 && !v->mType.IsFloat();
  }
  return KnownNil(v);
}

void CGIA32::ForgetKnownNil(TacAddr const* written) {
  if (written == nilTacAddr || written->IsConstant() || mKnownNil.size() == 0) return;
  StorageExtent const extent(written);  // read once for every fact
  StorageClass storage = written->GetStorageClass();
  for (unsigned long i = mKnownNil.size(); i-- > 0;)
    if (mKnownNil[i]->GetStorageClass() == storage && StorageOverlaps(mKnownNil[i], extent))
      mKnownNil.deleteIdx(i);
}

void CGIA32::LearnNil(TacAddr const* v) {
  if (!mOptions.mSkipKnownNil || !Trackable(v) || KnownNil(v)) return;
  if (mKnownNil.size() >= kMostKnownNil) mKnownNil.deleteIdx(0);
  mKnownNil.push_back(v);
}

bool CGIA32::CalleeMayWrite(TacAddr const* v) const {
  if (v->GetStorageClass() == kStaticDataStorage) {
    // Only the main body's own statics are out of every callee's reach: no
    // function names them, and the main body does not run twice at once.
    bool mainBody = mFunc && mFunc->mName.CompareWithCase(string(kMainBodyFunctionName)) == 0;
    return !mainBody || mSharedStatics.Contains(v->LinkID());
  }
  for (unsigned long i = 0; i < mEscaped.size(); ++i)
    if (StorageOverlaps(mEscaped[i], v)) return true;
  return false;
}

void CGIA32::UpdateKnownNil(TacLine const& line) {
  if (!mOptions.mSkipKnownNil) return;
  switch (line.opcode) {
    case TacOpcode::Label:
    case TacOpcode::HandleException:
    case TacOpcode::Enter:
      mKnownNil.deleteAll();
      return;
    case TacOpcode::Zero:
      // A clear left out (nobody reads the variable) teaches nothing.
      if (KnownNil(line.result)) return;
      ForgetKnownNil(line.result);
      if (!mStoreLeftOut) LearnNil(line.result);
      return;
    case TacOpcode::Store: {
      bool nil = NilValue(line.opA);
      if (nil && KnownNil(line.result)) return;
      ForgetKnownNil(line.result);
      if (nil && !mStoreLeftOut) LearnNil(line.result);
      return;
    }
    case TacOpcode::Unlock:
      // Nothing was called for a variable already known Nil.
      if (KnownNil(line.opA)) return;
      if (LineMarked(&line, kReleaseCleared)) {
        ForgetKnownNil(line.opA);
        LearnNil(line.opA);
        return;
      }
      ForgetAcrossCall();
      ForgetKnownNil(line.opA);
      LearnNil(line.opA);
      return;
    case TacOpcode::SwapLocks:
      if (NilValue(line.opA) && KnownNil(line.opB)) return;
      ForgetAcrossCall();
      ForgetKnownNil(line.opB);
      LearnNil(line.opB);
      return;
    case TacOpcode::Lock:
      if (KnownNil(line.opA) || LineMarked(&line, kLockLeftOut)) return;
      ForgetAcrossCall();
      return;
    case TacOpcode::Call:
    case TacOpcode::CallPtr:
    case TacOpcode::CallPtrVarargs:
    case TacOpcode::CallVirtual:
    case TacOpcode::Intrinsic:
    case TacOpcode::Poke:  // writes through an address a variable holds
      ForgetAcrossCall();
      break;
    default:
      break;
  }
  ForgetKnownNil(line.result);
}

void CGIA32::ForgetAcrossCall() {
  for (unsigned long i = mKnownNil.size(); i-- > 0;)
    if (CalleeMayWrite(mKnownNil[i])) mKnownNil.deleteIdx(i);
}
