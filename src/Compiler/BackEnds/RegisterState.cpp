// RegisterState: the per-register operand cache record.
#include "Compiler/BackEnds/RegisterState.h"

#include "Compiler/InterRep.h"
#include "Universal/assertToDebugStr.h"

// Tracks which operands one register holds, in two parallel arrays filled up to mRecordedTacAddrs,
// and mirrors whether any are held into one bit of a mask the owner supplies. Record appends at
// the count and Clear fills the hole from the end, so the entries stay dense but lose their order
// after a removal. The arrays belong to the object; the operands are bare pointers it does not
// delete.
RegisterState::RegisterState()
    : mCachedTacAddrs(new TacAddr const*[kMaxCachedTacAddrs]()),
      mExtents(new Extent[kMaxCachedTacAddrs]()) {}

RegisterState::~RegisterState() {
  delete[] mCachedTacAddrs;
  delete[] mExtents;
}

RegisterState::RegisterState(RegisterState const& other)
    : mCachedTacAddrs(new TacAddr const*[kMaxCachedTacAddrs]()),
      mExtents(new Extent[kMaxCachedTacAddrs]()) {
  *this = other;
}

RegisterState& RegisterState::operator=(RegisterState const& other) {
  if (this == &other) return *this;
  mInUse = other.mInUse;
  mUseStamp = other.mUseStamp;
  mRecordedTacAddrs = other.mRecordedTacAddrs;
  for (int32_t i = 0; i < kMaxCachedTacAddrs; ++i) {
    mCachedTacAddrs[i] = other.mCachedTacAddrs[i];
    mExtents[i] = other.mExtents[i];
  }
  // The mask and bit are not copied, so the target's own bit has to be brought in line with its
  // new count.
  UpdateHoldingMask();
  return *this;
}

void RegisterState::Record(TacAddr const* addr) {
  QX_ASSERT(mRecordedTacAddrs < kMaxCachedTacAddrs);
  Extent& extent = mExtents[mRecordedTacAddrs];
  if (addr->IsConstant()) {
    extent = Extent{kConstantEntry, 0, 0};
  } else {
    // Not constant: a SymbolAddr.
    SymbolAddr const* s = static_cast<SymbolAddr const*>(addr);
    extent = Extent{int32_t(s->mStorage), s->mOffset, s->mType.StorageSize()};
  }
  mCachedTacAddrs[mRecordedTacAddrs++] = addr;
  if (mHoldingMask) *mHoldingMask |= mHoldingBit;
  mInUse = 1;
  if (mRecordedTacAddrs == kMaxCachedTacAddrs) mRecordedTacAddrs = kMaxCachedTacAddrs - 1;
}

void RegisterState::Clear(TacAddr const* addr) {
  for (int32_t i = 0; i < mRecordedTacAddrs; ++i) {
    if (mCachedTacAddrs[i] != addr) continue;
    // When i is the last entry this copies it onto itself, and the lower count drops it.
    mCachedTacAddrs[i] = mCachedTacAddrs[mRecordedTacAddrs - 1];
    mExtents[i] = mExtents[mRecordedTacAddrs - 1];
    --mRecordedTacAddrs;
    UpdateHoldingMask();
    return;
  }
}

void RegisterState::BadItem() {
  QX_ASSERT_AT(false, __FILE__, __LINE__, "index >= 0 and index < mRecordedTacAddrs");
}
