// CGIA32 known-Nil variables: the reference-counted variables that the
// code since the last label that ends them is known to have left Nil (cleared,
// released, or given Nil), so that releasing, clearing, locking or giving
// them Nil again needs no code. A fact ends where the variable may change:
// at any line that writes it, at a label or a handler entry (control comes
// from elsewhere; a label that only the fall-through and earlier branches
// reach keeps what all of them agree on), and at a call for every variable
// a callee could write (a static one, except the main body's own; one whose
// address was taken).
// The facts are few at a time: a long run without labels (a main body of
// thousands of initialised globals) keeps the newest, so each test stays
// short.
#include "Compiler/BackEnds/IA-32/CGIA32.h"


namespace {

// The facts are searched one by one: a long straight run of releases keeps
// the newest (forgetting one only costs a test at run time). A loop body's
// element accesses make about twenty array temporaries Nil in turn, so
// fewer would forget each before its next release.
constexpr size_t kMostKnownNil = 32;

// Only counted words in the frame or in static data are followed.
SymbolAddr const* Trackable(TacAddr const* v) {
  if (v == nilTacAddr || v->IsConstant()) return nullptr;
  SymbolAddr const* s = static_cast<SymbolAddr const*>(v);
  if (!s->mType.RefCounted() || s->mType.StorageSize() != 4) return nullptr;
  return s->mStorage == kStackDataStorage || s->mStorage == kStaticDataStorage ? s : nullptr;
}

}  // namespace

// Statics share offsets and differ by link ID, which compares without case:
// a folded hash of it is read once per fact and per look-up, so that the
// texts are compared only where the hashes agree.
uint32_t CGIA32::StaticLinkKey(SymbolAddr const* s) {
  if (s->mStorage != kStaticDataStorage) return 0;
  char const* p = s->mLinkID.CString();
  uint32_t n = uint32_t(s->mLinkID.Length());
  uint32_t h = 2166136261u ^ n;
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)p[i];
    h = (h ^ (c >= 'a' && c <= 'z' ? c - 0x20u : c)) * 16777619u;
  }
  return h;
}

namespace {

// Whether the fact f (at s's offset, in s's storage) is s's variable.
template <class Fact>
bool SameStatic(Fact const& f, SymbolAddr const* s, uint32_t* key) {
  if (*key == 0) *key = CGIA32::StaticLinkKey(s) | 1;
  return (f.link | 1) == *key && static_cast<SymbolAddr const*>(f.var)->mLinkID == s->mLinkID;
}

}  // namespace

bool CGIA32::SameVariable(TacAddr const* a, TacAddr const* b) {
  // The cheap fields first: most pairs differ there.
  return a == b || (a->StorageOffset() == b->StorageOffset() &&
                    a->mType.StorageSize() == b->mType.StorageSize() &&
                    a->GetStorageClass() == b->GetStorageClass() && CodeGenerator::StorageOverlaps(a, b));
}

bool CGIA32::KnownNil(TacAddr const* v) const {
  if (!mOptions.mSkipKnownNil || mKnownNil.empty()) return false;
  SymbolAddr const* s = Trackable(v);
  if (!s) return false;
  uint32_t key = 0;
  for (NilFact const& f : mKnownNil)
    if (f.var == v || (f.offset == s->mOffset && f.storage == s->mStorage &&
                       (f.storage == kStackDataStorage || SameStatic(f, s, &key))))
      return true;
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
  if (mKnownNil.empty() || written == nilTacAddr || written->IsConstant()) return;
  SymbolAddr const* s = static_cast<SymbolAddr const*>(written);
  StorageClass storage = s->mStorage;
  unsigned int start = s->mOffset, size = s->mType.StorageSize();
  uint32_t key = 0;
  for (size_t i = mKnownNil.size(); i-- > 0;) {
    NilFact const& f = mKnownNil[i];
    if (f.storage != storage) continue;
    // An operand of no size is the variable at its offset.
    bool overlaps = f.var == written ||
                    (size == 0 ? f.offset == start : f.offset < start + size && start < f.offset + 4);
    if (overlaps && (storage != kStaticDataStorage || f.var == written || SameStatic(f, s, &key)))
      mKnownNil.erase(mKnownNil.begin() + long(i));
  }
}

void CGIA32::LearnNil(TacAddr const* v) {
  if (!mOptions.mSkipKnownNil) return;
  SymbolAddr const* s = Trackable(v);
  if (!s || KnownNil(v)) return;
  if (mKnownNil.size() >= kMostKnownNil) mKnownNil.erase(mKnownNil.begin());
  mKnownNil.push_back(NilFact{v, s->mStorage, s->mOffset, CGIA32::StaticLinkKey(s), CalleeMayWrite(v)});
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
      NilAtLabelReached(line);
      return;
    case TacOpcode::Jump:
    case TacOpcode::IfEQI:
    case TacOpcode::IfNEI:
    case TacOpcode::IfLTI:
    case TacOpcode::IfLTU:
      // They read and jump: the facts go along as they are.
      NoteNilAtBranch(LabelOf(line.result));
      return;
    case TacOpcode::HandleException:
    case TacOpcode::Enter:
      mKnownNil.clear();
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

CGIA32::NilAtLabel* CGIA32::NilAtLabelOf(int32_t id) {
  int n = id < 0 || !mFlowValid ? -1 : mLabelNumbers.Find(uintptr_t(uint32_t(id)));
  if (n < 0) return nullptr;
  if (!mNilAtLabelReady) {
    // The records of earlier functions are reused, their vectors' room kept.
    mNilAtLabelReady = true;
    if (mNilAtLabel.size() < mFlowLabels.size()) mNilAtLabel.resize(mFlowLabels.size());
    for (size_t i = 0; i < mFlowLabels.size(); ++i) {
      NilAtLabel& at = mNilAtLabel[i];
      at.branches = 0;
      at.unknownWayIn = false;
      at.facts.clear();
      at.cacheBranches = 0;
      at.cache.clear();
    }
    // A handler's normal path jumps to the handler's end, and so does a jump
    // threaded past the handler block: ways in that the flow does not count.
    auto unknown = [this](TacAddr const* label) {
      int k = LabelOf(label) < 0 ? -1 : mLabelNumbers.Find(uintptr_t(uint32_t(LabelOf(label))));
      if (k >= 0) mNilAtLabel[size_t(k)].unknownWayIn = true;
    };
    for (TacLine const* line : mFlowLines) {
      if (line->opcode != TacOpcode::HandleException) continue;
      unknown(line->result);
      if (TacLine const* test = BypassableTest(*line)) unknown(test->result);
    }
  }
  return &mNilAtLabel[size_t(n)];
}

void CGIA32::KeepKnownNil(std::vector<NilFact>& facts) const {
  for (size_t i = facts.size(); i-- > 0;)
    if (!KnownNil(facts[i].var)) facts.erase(facts.begin() + long(i));
}

void CGIA32::NoteNilAtBranch(int32_t id) {
  if (!mOptions.mKnownNilPastLabels) return;
  FlowLabel const* flow = LabelFlow(id);
  // A label behind, or one a later line or a handler reaches, keeps no facts.
  if (!flow || flow->position <= mLinePosition || flow->after != 0 || flow->handler) return;
  NilAtLabel* at = NilAtLabelOf(id);
  if (!at) return;
  if (at->branches++ == 0) at->facts = mKnownNil;
  else KeepKnownNil(at->facts);
}

void CGIA32::NilAtLabelReached(TacLine const& label) {
  int32_t id = LabelOf(label.opA);
  FlowLabel const* flow = mOptions.mKnownNilPastLabels ? LabelFlow(id) : nullptr;
  NilAtLabel* at = flow ? NilAtLabelOf(id) : nullptr;
  // Every way in: the branches from before it (all seen) and the fall-
  // through, unless an unconditional jump ends the line before.
  bool known = at && !at->unknownWayIn && flow->position == mLinePosition && flow->after == 0 &&
               !flow->handler && flow->before == at->branches;
  if (!known) {
    mKnownNil.clear();
    return;
  }
  if (at->branches == 0) return;  // the fall-through alone
  TacLine const* before = mLinePosition > 0 ? mFlowLines[size_t(mLinePosition - 1)] : nullptr;
  bool fallsThrough = !before || before->opcode != TacOpcode::Jump;
  if (fallsThrough) KeepKnownNil(at->facts);
  mKnownNil.swap(at->facts);
  at->facts.clear();
}

void CGIA32::ForgetAcrossCall() {
  for (size_t i = mKnownNil.size(); i-- > 0;)
    if (mKnownNil[i].calleeMayWrite) mKnownNil.erase(mKnownNil.begin() + long(i));
}
