// IntMap<T>: a map from 32-bit signed keys to values in a fixed table of
// 1024 bins, with the entries also kept on an insertion-order list.
// Values are copied in and out; the map never resizes and has no iterator.
#pragma once

#include <cstdint>

template <typename T>
class IntMap {
 public:
  IntMap() {
    for (auto& b : mBins) b = nullptr;
  }

  virtual ~IntMap() {
    Entry* e = mFirst;
    while (e) {
      Entry* next = e->nextInOrder;
      delete e;
      e = next;
    }
  }

  IntMap(IntMap const&) = delete;
  IntMap& operator=(IntMap const&) = delete;

  uint32_t hashInteger(int key) const { return ((uint32_t)key * 13u) & 0x3FFu; }

  // Replaces the value of an existing key (keeping its place), else adds an entry.
  void AddEntry(int key, T value) {
    uint32_t bin = hashInteger(key);
    for (Entry* e = mBins[bin]; e; e = e->nextInBin)
      if (e->key == key) {
        e->value = value;
        return;
      }
    Entry* e = new Entry{mBins[bin], nullptr, key, value};
    mBins[bin] = e;
    if (mLast)
      mLast->nextInOrder = e;
    else
      mFirst = e;
    mLast = e;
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
    uint32_t bin = hashInteger(key);
    Entry* prev = nullptr;
    Entry* e = mBins[bin];
    while (e && e->key != key) {
      prev = e;
      e = e->nextInBin;
    }
    if (!e) return;
    (prev ? prev->nextInBin : mBins[bin]) = e->nextInBin;

    prev = nullptr;
    for (Entry* o = mFirst; o; prev = o, o = o->nextInOrder) {
      if (o != e) continue;
      (prev ? prev->nextInOrder : mFirst) = o->nextInOrder;
      if (mLast == o) mLast = prev;
      break;
    }
    delete e;
  }

 private:
  struct Entry {
    Entry* nextInBin;
    Entry* nextInOrder;
    int32_t key;
    T value;
  };

  Entry const* Find(int key) const {
    for (Entry const* e = mBins[hashInteger(key)]; e; e = e->nextInBin)
      if (e->key == key) return e;
    return nullptr;
  }

  Entry* mBins[1024];
  Entry* mFirst = nullptr;
  Entry* mLast = nullptr;
};
