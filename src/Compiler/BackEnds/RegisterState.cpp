// RegisterState: the per-register operand cache record.
#include "Compiler/BackEnds/RegisterState.h"

#include "Universal/assertToDebugStr.h"

RegisterState::RegisterState() : mCachedTacAddrs(new TacAddr const*[kMaxCachedTacAddrs]()) {}

RegisterState::~RegisterState() { delete[] mCachedTacAddrs; }

RegisterState::RegisterState(RegisterState const& other)
    : mCachedTacAddrs(new TacAddr const*[kMaxCachedTacAddrs]()) {
  *this = other;
}

RegisterState& RegisterState::operator=(RegisterState const& other) {
  if (this == &other) return *this;
  mInUse = other.mInUse;
  mUseStamp = other.mUseStamp;
  mRecordedTacAddrs = other.mRecordedTacAddrs;
  for (int32_t i = 0; i < kMaxCachedTacAddrs; ++i) mCachedTacAddrs[i] = other.mCachedTacAddrs[i];
  return *this;
}

void RegisterState::Record(TacAddr const* addr) {
  QX_ASSERT(mRecordedTacAddrs < kMaxCachedTacAddrs);
  mCachedTacAddrs[mRecordedTacAddrs++] = addr;
  mInUse = 1;
  if (mRecordedTacAddrs == kMaxCachedTacAddrs) mRecordedTacAddrs = kMaxCachedTacAddrs - 1;
}

void RegisterState::Clear(TacAddr const* addr) {
  for (int32_t i = 0; i < mRecordedTacAddrs; ++i) {
    if (mCachedTacAddrs[i] != addr) continue;
    mCachedTacAddrs[i] = mCachedTacAddrs[mRecordedTacAddrs - 1];
    --mRecordedTacAddrs;
    return;
  }
}

void RegisterState::Clear() { mRecordedTacAddrs = 0; }

void RegisterState::BadItem() {
  QX_ASSERT_AT(false, __FILE__, __LINE__, "index >= 0 and index < mRecordedTacAddrs");
}
