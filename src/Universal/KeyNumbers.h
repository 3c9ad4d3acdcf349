// KeyNumbers: gives the distinct word-sized keys (addresses, ids, offsets) it meets the numbers 0, 1, 2,
// ... in the order first met, so that what a pass knows of each key can live
// in flat arrays indexed by that number. The table is open-addressed in one
// block that doubles as it fills; Clear costs nothing whatever was numbered
// (a generation stamp), so a pass run once per function pays for the keys
// of that function only, and the block a large function grew is reused.
#pragma once

#include <cstdint>
#include <vector>

class KeyNumbers {
 public:
  // The key's number, or -1 when it was not numbered since the last Clear.
  // Both run for every operand of every line: the mask and the limit are
  // kept, not derived from the block's size.
  int Find(uintptr_t key) const {
    if (mLimit == 0) return -1;
    Slot const* slots = mSlots.data();
    for (uint32_t i = Home(key);; i = (i + 1) & mMask) {
      Slot const& s = slots[i];
      if (s.stamp != mStamp) return -1;
      if (s.key == key) return s.number;
    }
  }
  // The key's number; the next free one when the key is met first.
  int Number(uintptr_t key) {
    if (uint32_t(mCount) >= mLimit) Grow();
    Slot* slots = mSlots.data();
    for (uint32_t i = Home(key);; i = (i + 1) & mMask) {
      Slot& s = slots[i];
      if (s.stamp != mStamp) {
        s.key = key;
        s.stamp = mStamp;
        s.number = mCount;
        return mCount++;
      }
      if (s.key == key) return s.number;
    }
  }
  int Count() const { return mCount; }
  // Forgets every number; the next key met gets 0 again.
  void Clear() {
    mCount = 0;
    if (++mStamp == 0) {
      // After 2^32 clears a stale stamp could look current: wipe them.
      for (Slot& s : mSlots) s.stamp = 0;
      mStamp = 1;
    }
  }

 private:
  struct Slot {
    uintptr_t key;
    uint32_t stamp;  // current only when it equals mStamp
    int number;
  };
  // The high bits of a multiplicative hash: keys that share their low bits
  // (aligned addresses) spread as well as any.
  uint32_t Home(uintptr_t key) const {
    uint32_t folded = uint32_t(key) ^ uint32_t(uint64_t(key) >> 32);
    return (folded * 0x9E3779B1u) >> mShift;
  }
  // Out of line: the look-ups stay small enough to inline and need no
  // set-up of their own.
  __attribute__((noinline)) void Grow() {
    std::vector<Slot> old;
    old.swap(mSlots);
    mSlots.assign(old.empty() ? 64 : 2 * old.size(), Slot{0, 0, 0});
    mShift = old.empty() ? 26 : mShift - 1;
    mMask = uint32_t(mSlots.size() - 1);
    mLimit = uint32_t(mSlots.size() / 2);
    for (Slot const& s : old) {
      if (s.stamp != mStamp) continue;
      uint32_t i = Home(s.key);
      while (mSlots[i].stamp == mStamp) i = (i + 1) & mMask;
      mSlots[i] = s;
    }
  }

  std::vector<Slot> mSlots;  // a power of two, at most half of it current
  uint32_t mStamp = 1;
  uint32_t mShift = 32;  // 32 - log2 of the slot count
  uint32_t mMask = 0;    // the slot count - 1
  uint32_t mLimit = 0;   // the count that makes the block grow: half of it
  int mCount = 0;
};

// The key of an object by its address.
inline uintptr_t AddressKey(void const* p) { return reinterpret_cast<uintptr_t>(p); }
