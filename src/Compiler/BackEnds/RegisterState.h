// RegisterState: what one machine register currently holds, for the back
// ends' register caches: an in-use flag, a use stamp and up to 63 operands
// known to be in the register (compared by pointer identity), each with the
// storage it names.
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
  void Clear() {
    mRecordedTacAddrs = 0;
    if (mHoldingMask) *mHoldingMask &= ~mHoldingBit;
  }
  bool Valid() const { return mRecordedTacAddrs > 0; }
  int32_t Count() const { return mRecordedTacAddrs; }
  // Entry index (0 <= index < Count(), else a broken invariant).
  TacAddr const* Item(int index) const {
    if (index < 0 || index >= mRecordedTacAddrs) BadItem();
    return mCachedTacAddrs[index];
  }

  // What a storage overlap test reads of an entry, read when it is
  // recorded: its storage class (kConstantEntry for a constant), offset
  // and size. Operands do not change while they are cached.
  static constexpr int32_t kConstantEntry = -1;
  struct Extent {
    int32_t storage;
    uint32_t start;
    uint32_t size;
  };

  // The owner's mask of the registers that hold anything, and this one's
  // bit in it: kept by Record and Clear. A copy belongs to no mask.
  void SetHoldingMask(uint32_t* mask, uint32_t bit) {
    mHoldingMask = mask;
    mHoldingBit = bit;
    UpdateHoldingMask();
  }

  uint8_t mInUse = 0;
  uint32_t mUseStamp = 0;
  TacAddr const** mCachedTacAddrs;
  Extent* mExtents;  // beside mCachedTacAddrs, entry for entry
  int32_t mRecordedTacAddrs = 0;

 private:
  // Reports an index outside the count (a broken invariant).
  static void BadItem();
  void UpdateHoldingMask() {
    if (!mHoldingMask) return;
    if (mRecordedTacAddrs > 0) *mHoldingMask |= mHoldingBit;
    else *mHoldingMask &= ~mHoldingBit;
  }

  uint32_t* mHoldingMask = nullptr;
  uint32_t mHoldingBit = 0;
};
