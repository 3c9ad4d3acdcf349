// IntMap<T>: a map from 32-bit signed keys to values, hashed into bins that
// double as the map fills, with the entries also kept on an insertion-order
// list. Values are copied in and out; there is no iterator. Look-up, insertion
// and removal take constant time whatever the keys: the bin comes from the
// high bits of a multiplicative hash, so runs and multiples of a power of two
// spread as well as any other keys. Entries come from blocks the map owns,
// each twice the last, and freed entries are reused: a map of thousands of
// constants makes and frees a few blocks, not one allocation per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Universal/EntryBlocks.h"

template <typename T>
class IntMap {
 public:
  IntMap() = default;

  virtual ~IntMap() {
    // Values that need no destructor go with their blocks, unvisited.
    if (!std::is_trivially_destructible<T>::value || EntryBlocks<Entry>::kOwnRooms)
      for (Entry* e = mFirst; e;) {
        Entry* next = e->nextInOrder;
        e->~Entry();
        if (EntryBlocks<Entry>::kOwnRooms) mRooms.Give(e);
        e = next;
      }
    delete[] mBins;
  }

  IntMap(IntMap const&) = delete;
  IntMap& operator=(IntMap const&) = delete;

  // The bin of a key at the current bin count (0 before the first entry).
  uint32_t hashInteger(int key) const {
    return mBins ? ((uint32_t)key * 0x9E3779B1u) >> mShift : 0;
  }

  // Bins in use: none before the first entry, then a power of two that keeps
  // the map at most three quarters full.
  uint32_t BinCount() const { return mBins ? mBinCount : 0; }
  uint32_t Count() const { return mCount; }

  // Replaces the value of an existing key (keeping its place), else adds an entry.
  void AddEntry(int key, T value) {
    if (Entry* e = Find(key)) {
      e->value = value;
      return;
    }
    if (!mBins) Rehash(kFirstBinShift);
    Entry* e = new (mRooms.Take()) Entry{nullptr, nullptr, mLast, key, value};
    Link(e);
    if (mLast)
      mLast->nextInOrder = e;
    else
      mFirst = e;
    mLast = e;
    if (++mCount > (mBinCount >> 2) * 3) Rehash(mShift - 1);
  }

  // True and the value copied out when the key exists; value untouched otherwise.
  bool GetEntry(int key, T& value) const {
    Entry const* e = Find(key);
    if (!e) return false;
    value = e->value;
    return true;
  }

  bool HasEntry(int key) const { return Find(key) != nullptr; }

  void RemoveEntry(int key) {
    if (!mBins) return;
    Entry** link = &mBins[hashInteger(key)];
    while (*link && (*link)->key != key) link = &(*link)->nextInBin;
    Entry* e = *link;
    if (!e) return;
    *link = e->nextInBin;
    (e->prevInOrder ? e->prevInOrder->nextInOrder : mFirst) = e->nextInOrder;
    (e->nextInOrder ? e->nextInOrder->prevInOrder : mLast) = e->prevInOrder;
    --mCount;
    e->~Entry();
    mRooms.Give(e);
  }

 private:
  struct Entry {
    Entry* nextInBin;
    Entry* nextInOrder;
    Entry* prevInOrder;
    int32_t key;
    T value;
  };

  // 16 bins at first: 32 - 4.
  static constexpr uint32_t kFirstBinShift = 28;

  Entry* Find(int key) const {
    if (!mBins) return nullptr;
    for (Entry* e = mBins[hashInteger(key)]; e; e = e->nextInBin)
      if (e->key == key) return e;
    return nullptr;
  }

  void Link(Entry* e) {
    Entry*& head = mBins[hashInteger(e->key)];
    e->nextInBin = head;
    head = e;
  }

  // New bins of 2^(32 - shift) heads, refilled along the insertion order.
  void Rehash(uint32_t shift) {
    delete[] mBins;
    mShift = shift;
    mBinCount = 1u << (32 - shift);
    mBins = new Entry*[mBinCount]();
    for (Entry* e = mFirst; e; e = e->nextInOrder) Link(e);
  }

  Entry** mBins = nullptr;
  uint32_t mBinCount = 0;
  uint32_t mShift = 32;
  uint32_t mCount = 0;
  Entry* mFirst = nullptr;
  Entry* mLast = nullptr;
  EntryBlocks<Entry> mRooms;
};
