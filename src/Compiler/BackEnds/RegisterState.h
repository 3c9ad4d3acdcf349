// RegisterState: what one machine register currently holds, for the back
// ends' register caches: an in-use flag, a use stamp and up to 63 operands
// known to be in the register (compared by pointer identity).
#pragma once

#include <cstdint>

class TacAddr;

class RegisterState {
 public:
  static constexpr int32_t kMaxCachedTacAddrs = 64;

  RegisterState();
  ~RegisterState();
  RegisterState(RegisterState const& other);
  RegisterState& operator=(RegisterState const& other);

  // Adds addr and sets the in-use flag; 64 held entries are a broken
  // invariant. The 64th slot is never counted: a record made while 63 are
  // held is dropped.
  void Record(TacAddr const* addr);
  bool Contains(TacAddr const* addr) const {
    for (int32_t i = 0; i < mRecordedTacAddrs; ++i)
      if (mCachedTacAddrs[i] == addr) return true;
    return false;
  }
  // Removes the first entry equal to addr (the last entry takes its place).
  void Clear(TacAddr const* addr);
  // Forgets every entry; the in-use flag stays.
  void Clear();
  bool Valid() const { return mRecordedTacAddrs > 0; }
  int32_t Count() const { return mRecordedTacAddrs; }
  // Entry index (0 <= index < Count(), else a broken invariant).
  TacAddr const* Item(int index) const {
    if (index < 0 || index >= mRecordedTacAddrs) BadItem();
    return mCachedTacAddrs[index];
  }

  uint8_t mInUse = 0;
  uint32_t mUseStamp = 0;
  TacAddr const** mCachedTacAddrs;
  int32_t mRecordedTacAddrs = 0;

 private:
  // Reports an index outside the count (a broken invariant).
  static void BadItem();
};
