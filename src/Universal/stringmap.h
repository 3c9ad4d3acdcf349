// StringMap<T>: hash map from string keys to values, keys held in their
// UTF-8 form and matched without regard to ASCII case; every entry also sits
// on an insertion-order list, which is the order StringMapIterator<T> walks.
// StringMapCase<T>: the same with case- and encoding-sensitive keys.
// Iterators register with their map, so entries can be deleted (through the
// map or the iterator) while iterators are open without any losing its place.
// Entries come from blocks the map owns (EntryBlocks).
// Also the plain function interface over StringMap<unsigned long>.
// Relies on string (ZORVstring.h), ustrcmpi (utility.h) and the assertion reporter.
#pragma once

#include <cstdint>
#include <cstring>

#include "Universal/EntryBlocks.h"
#include "Universal/ZORVstring.h"
#include "Universal/assertToDebugStr.h"
#include "Universal/utility.h"

#define QX_STRINGMAP_PATH "../../../../Universal/stringmap"

template <typename T>
class StringMap;
template <typename T>
class StringMapIterator;

// Raw key hash: h = h * 31 + c over every byte taken as a signed 8-bit value;
// with foldCase, a-z count as A-Z (the same folding ustrcmpi uses, so keys
// equal ignoring case hash equally). Bins take it modulo their count.
inline uint32_t StringMapHash(char const* bytes, unsigned int length, bool foldCase) {
  uint32_t h = 0;
  for (unsigned int i = 0; i < length; ++i) {
    int c = (signed char)bytes[i];
    if (foldCase && c >= 'a' && c <= 'z') c -= 32;
    h = h * 31u + (uint32_t)c;
  }
  return h;
}

template <typename T>
struct StringMapEntry {
  StringMapEntry* mNextInBin;
  StringMapEntry* mNextInOrder;
  StringMapEntry* mPrevInOrder;  // so that removal need not walk the order
  uint32_t mHash;  // the key's raw hash: most mismatches end here, and growth needs no rehash
  string mKey;  // UTF-8 form
  T mValue;
};

template <typename T>
class StringMap {
 public:
  StringMap() { Initialize(256); }

  // The copy is a plain StringMap: keys are re-added under this map's rules.
  StringMap(StringMap<T> const& other) {
    Initialize(other.mBinCount);
    CopyEntriesFrom(other);
  }

  // Replaces every entry with a copy of other's; no iterator may be open on this map.
  StringMap<T>& operator=(StringMap<T> const& other) {
    if (this == &other) return *this;
    QX_ASSERT(NULL == mIterators);
    FreeEntries();
    delete[] mBins;
    Initialize(other.mBinCount);
    CopyEntriesFrom(other);
    return *this;
  }

  virtual ~StringMap() {
    // An iterator's destructor unlinks it from mIterators.
    while (mIterators) delete mIterators;
    QX_ASSERT_AT(NULL == mIterators, QX_STRINGMAP_PATH, 227, "NULL == mIterators");
    FreeEntries();
    delete[] mBins;
  }

  // Sets an empty state with the given bin count; allocates nothing.
  void Initialize(unsigned int bins) {
    mBinCount = bins;
    mCount = 0;
    mBins = nullptr;
    mFirst = nullptr;
    mLast = nullptr;
    mIterators = nullptr;
  }

  // Inserts the key with the value, or replaces the value of a matching key
  // (keeping its stored key text and its place in the order).
  void AddEntry(string const& key, T value) {
    if (!mBins) AllocateBins();
    // Hashed once for the search and the insertion.
    string u = key.GetUTF8String();
    uint32_t h = rawHash(u);
    if (StringMapEntry<T>* e = FindForm(u, h)) {
      e->mValue = value;
      return;
    }
    uint32_t b = h % mBinCount;
    StringMapEntry<T>* e = new (mRooms.Take()) StringMapEntry<T>{mBins[b], nullptr, mLast, h, u, value};
    mBins[b] = e;
    ++mCount;
    if (mLast)
      mLast->mNextInOrder = e;
    else
      mFirst = e;
    mLast = e;
    if (mCount > ((mBinCount * 3u) >> 2)) ResizeBinArray(mBinCount * 2u);
  }

  // True and the value copied out when a matching key exists; value untouched otherwise.
  bool GetEntry(string const& key, T& value) const {
    StringMapEntry<T> const* e = Find(key);
    if (!e) return false;
    value = e->mValue;
    return true;
  }

  bool HasEntry(string const& key) const { return Find(key) != nullptr; }

  // Removes the matching entry, if any; iterators standing on it move to its successor.
  void DeleteEntry(string const& key) {
    if (!mBins) return;
    string u = key.GetUTF8String();
    uint32_t h = rawHash(u);
    uint32_t b = h % mBinCount;
    StringMapEntry<T>* prev = nullptr;
    StringMapEntry<T>* e = mBins[b];
    while (e && !(e->mHash == h && StringsMatch(e->mKey, u))) {
      prev = e;
      e = e->mNextInBin;
    }
    if (!e) return;
    (prev ? prev->mNextInBin : mBins[b]) = e->mNextInBin;

    // Not started again, so that the next step delivers the successor.
    for (StringMapIterator<T>* it = mIterators; it; it = it->mNextIterator)
      if (it->mCurrent == e) {
        it->mCurrent = e->mNextInOrder;
        it->mStarted = false;
      }

    (e->mPrevInOrder ? e->mPrevInOrder->mNextInOrder : mFirst) = e->mNextInOrder;
    (e->mNextInOrder ? e->mNextInOrder->mPrevInOrder : mLast) = e->mPrevInOrder;
    e->~StringMapEntry<T>();
    mRooms.Give(e);
    --mCount;
  }

  // Removes every entry; keeps the bin count and the (cleared) bin array.
  // No iterator may be open.
  void DeleteAll() {
    if (!mBins) return;
    QX_ASSERT_AT(NULL == mIterators, QX_STRINGMAP_PATH, 520, "NULL == mIterators");
    FreeEntries();
    mFirst = nullptr;
    mLast = nullptr;
    for (unsigned int i = 0; i < mBinCount; ++i) mBins[i] = nullptr;
    mCount = 0;
  }

  unsigned int Count() const { return mCount; }

  // A new iterator registered with this map; the caller deletes it (or the map does).
  StringMapIterator<T>* NewIterator() { return new StringMapIterator<T>(this); }

  // Rebuilds the bins at a new count; insertion order and iterators are untouched.
  void ResizeBinArray(unsigned int bins) {
    if (bins == mBinCount) return;
    QX_ASSERT_AT(bins > 0, QX_STRINGMAP_PATH, 586, "newSize > 0");
    delete[] mBins;
    mBinCount = bins;
    AllocateBins();
    for (StringMapEntry<T>* e = mFirst; e; e = e->mNextInOrder) {
      uint32_t b = e->mHash % mBinCount;
      e->mNextInBin = mBins[b];
      mBins[b] = e;
    }
  }

  // Bin index of a key in UTF-8 form (text tagged ASCII is: its bytes are).
  uint32_t hashString(string const& key) const { return rawHash(key) % mBinCount; }

  // The key's hash before it is taken modulo the bins; keys that match hash alike.
  virtual uint32_t rawHash(string const& key) const {
    return StringMapHash(key.CString(), (unsigned int)key.Length(), true);
  }

  // Whether two keys in UTF-8 form are the same key: equal length and equal
  // bytes under a-z folding, embedded zero bytes included (the rule the hash
  // folds by, so a match never hides in another bin).
  virtual bool StringsMatch(string const& a, string const& b) const {
    char const* pa = a.CString();
    char const* pb = b.CString();
    if (pa == pb) return true;
    unsigned int la = (unsigned int)a.Length(), lb = (unsigned int)b.Length();
    return la == lb && ustrcmpi(pa, la, pb, lb) == 0;
  }

  // Calls fn(key, value, refcon) for every entry in bin order (not insertion
  // order); stops and returns false at the first false. For value types that
  // convert to unsigned long.
  bool Iterate(bool (*fn)(string, unsigned long, long), long refcon) {
    if (!mBins) return true;
    for (unsigned int i = 0; i < mBinCount; ++i)
      for (StringMapEntry<T>* e = mBins[i]; e; e = e->mNextInBin)
        if (!fn(e->mKey, e->mValue, refcon)) return false;
    return true;
  }

 private:
  friend class StringMapIterator<T>;

  // Text tagged ASCII or UTF-8 is searched as it is: its UTF-8 form has the
  // same bytes, and StringsMatch takes the ASCII tag for UTF-8 (stored keys
  // are never tagged ASCII), so no converted copy is needed for a look-up.
  StringMapEntry<T>* Find(string const& key) const {
    if (!mBins) return nullptr;
    if (key.Encoding() == kEncodingASCII || key.Encoding() == kEncodingUTF8) return FindForm(key);
    return FindForm(key.GetUTF8String());
  }

  StringMapEntry<T>* FindForm(string const& u) const { return FindForm(u, rawHash(u)); }

  StringMapEntry<T>* FindForm(string const& u, uint32_t h) const {
    for (StringMapEntry<T>* e = mBins[h % mBinCount]; e; e = e->mNextInBin)
      if (e->mHash == h && StringsMatch(e->mKey, u)) return e;
    return nullptr;
  }

  void AllocateBins() {
    mBins = new StringMapEntry<T>*[mBinCount];
    for (unsigned int i = 0; i < mBinCount; ++i) mBins[i] = nullptr;
  }

  // Every entry's key and value released; the rooms go back all at once.
  void FreeEntries() {
    StringMapEntry<T>* e = mFirst;
    while (e) {
      StringMapEntry<T>* next = e->mNextInOrder;
      e->~StringMapEntry<T>();
      if (EntryBlocks<StringMapEntry<T> >::kOwnRooms) mRooms.Give(e);
      e = next;
    }
    mRooms.ReleaseAll();
  }

 protected:
  // Adds other's entries in its insertion order, by this object's own
  // hashString/StringsMatch (call only once those are the final ones).
  void CopyEntriesFrom(StringMap<T> const& other) {
    for (StringMapEntry<T> const* e = other.mFirst; e; e = e->mNextInOrder)
      AddEntry(e->mKey, e->mValue);
  }

  uint32_t mBinCount;
  uint32_t mCount;
  StringMapEntry<T>** mBins;
  StringMapEntry<T>* mFirst;
  StringMapEntry<T>* mLast;
  StringMapIterator<T>* mIterators;
  EntryBlocks<StringMapEntry<T> > mRooms;
};

template <typename T>
class StringMapCase : public StringMap<T> {
 public:
  StringMapCase() = default;

  // The base copy would place the keys by the case-insensitive rules (its
  // constructor cannot reach these overrides), so copy after construction.
  StringMapCase(StringMapCase<T> const& other) : StringMap<T>() {
    this->Initialize(other.mBinCount);
    this->CopyEntriesFrom(other);
  }

  StringMapCase<T>& operator=(StringMapCase<T> const& other) {
    StringMap<T>::operator=(other);
    return *this;
  }

  uint32_t rawHash(string const& key) const override {
    return StringMapHash(key.CString(), (unsigned int)key.Length(), false);
  }

  // Same body, or same length, same tag and the same bytes; a look-up key
  // tagged ASCII stands for its UTF-8 form (the same bytes tagged UTF-8).
  bool StringsMatch(string const& a, string const& b) const override {
    char const* pa = a.CString();
    char const* pb = b.CString();
    if (pa == pb) return true;
    if (a.Length() != b.Length() || UTF8Tag(a) != UTF8Tag(b)) return false;
    return std::memcmp(pa, pb, (size_t)a.Length()) == 0;
  }

 private:
  static unsigned long UTF8Tag(string const& s) {
    return s.Encoding() == kEncodingASCII ? kEncodingUTF8 : s.Encoding();
  }
};

template <typename T>
class StringMapIterator {
 public:
  // Registers with the map and waits before its first entry.
  explicit StringMapIterator(StringMap<T>* p) : mMap(p) {
    QX_ASSERT_AT(p, QX_STRINGMAP_PATH, 619, "p");
    mStarted = false;
    mCurrent = p->mFirst;
    mNextIterator = p->mIterators;
    p->mIterators = this;
  }

  virtual ~StringMapIterator() {
    QX_ASSERT_AT(mMap, QX_STRINGMAP_PATH, 638, "map");
    for (StringMapIterator<T>** link = &mMap->mIterators; *link; link = &(*link)->mNextIterator)
      if (*link == this) {
        *link = mNextIterator;
        break;
      }
  }

  StringMapIterator(StringMapIterator const&) = delete;
  StringMapIterator& operator=(StringMapIterator const&) = delete;

  // Steps to the next entry in insertion order; true while on an entry.
  bool Next() {
    if (!mStarted)
      mStarted = true;
    else if (mCurrent)
      mCurrent = mCurrent->mNextInOrder;
    return mCurrent != nullptr;
  }

  bool Next(T& value) {
    if (!Next()) return false;
    Value(value);
    return true;
  }

  // The current entry's value; false (value untouched) when not on an entry.
  bool Value(T& value) const {
    if (!mStarted || !mCurrent) return false;
    value = mCurrent->mValue;
    return true;
  }

  // The current entry's key; empty when not on an entry.
  string Key() const {
    if (!mStarted || !mCurrent) return string();
    return mCurrent->mKey;
  }

  // Deletes the current entry from the map; the next Next() delivers its successor.
  void Delete() {
    if (!mStarted || !mCurrent) return;
    string key = mCurrent->mKey;
    mCurrent = mCurrent->mNextInOrder;
    mStarted = false;
    mMap->DeleteEntry(key);
  }

 private:
  friend class StringMap<T>;

  StringMap<T>* mMap;
  bool mStarted;
  StringMapEntry<T>* mCurrent;
  StringMapIterator<T>* mNextIterator;
};

// Plain function interface over StringMap<unsigned long> (stringmap.cpp).
// Null map or iterator pointers are allowed only for the two dispose calls.

// A new, empty map of 256 bins.
StringMap<unsigned long>* newStringMap();
// Deletes the map and its live iterators; null is ignored.
void disposeStringMap(StringMap<unsigned long>* map);
void addStringMapEntry(StringMap<unsigned long>* map, string key, unsigned long value);
// The key's value, or 0 when absent (a stored 0 looks the same).
unsigned long getStringMapEntry(StringMap<unsigned long>* map, string key);
void deleteStringMapEntry(StringMap<unsigned long>* map, string key);
// The map's Iterate: bin order, stops at the first false.
bool iterateStringMap(StringMap<unsigned long>* map, bool (*function)(string, unsigned long, long),
                      long refcon);
// A new iterator registered with the map (insertion order).
StringMapIterator<unsigned long>* getStringMapIterator(StringMap<unsigned long>* map);
bool smIteratorNext(StringMapIterator<unsigned long>* iterator);
// The current value, or 0 when not on an entry.
unsigned long smIteratorValue(StringMapIterator<unsigned long>* iterator);
// The current key, or empty when not on an entry.
string smIteratorKey(StringMapIterator<unsigned long>* iterator);
// Removes the current entry; the next step delivers its successor.
void smIteratorDelete(StringMapIterator<unsigned long>* iterator);
// Deletes the iterator; null is ignored.
void smDisposeIterator(StringMapIterator<unsigned long>* iterator);
