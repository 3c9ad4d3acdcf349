// The quicksort behind Sort and SortWith: iterative, median-of-three pivot,
// three-way partition, ranges of at most 16 elements to an insertion sort
// (which keeps equal elements in order). The same template orders elements
// in place (quicksort) and positions into a key buffer that stays put
// (indirectQuicksort), making the same comparisons and exchanges, so both
// leave the keys in the same order. a "orders after" b when compare(a, b) > 0,
// or a > b without a comparison; floats use the ordered IEEE comparisons.
// Private to the runtime's sorting files.
#pragma once

#include <cstdint>
#include <utility>

#include "Universal/assertToDebugStr.h"

template <typename T>
using ArrayCompare = int32_t (*)(T, T);

namespace array_sorting {

// Slots are what moves: elements themselves, or positions into keys.
template <typename T>
struct DirectKeys {
  using Slot = T;
  T Key(T slot) const { return slot; }
};
template <typename T>
struct IndirectKeys {
  using Slot = int32_t;
  T const* keys;
  T Key(int32_t slot) const { return keys[slot]; }
};

template <typename T, typename K>
class RangeSorter {
 public:
  using Slot = typename K::Slot;
  RangeSorter(Slot* slots, K keys, ArrayCompare<T> compare) : mSlots(slots), mKeys(keys), mCompare(compare) {}

  void Quicksort(int32_t first, int32_t last) {
    // Pending ranges. The smaller part of a partition is pushed last and
    // so taken next, which keeps the stack within log2 of the length; the
    // order in which disjoint ranges are finished does not change the result.
    struct Range {
      int32_t lo, hi;
    } pending[64];
    int depth = 0;
    pending[depth++] = {first, last};
    while (depth > 0) {
      Range r = pending[--depth];
      int32_t lo = r.lo, hi = r.hi;
      if (lo >= hi) continue;
      if (hi - lo <= 15) {
        InsertionSort(lo, hi);
        continue;
      }
      T pivot = Key(ChoosePivot(lo, hi));
      int32_t i = lo, lt = lo, gt = hi;
      while (i <= gt) {
        if (After(Key(gt), pivot)) {
          --gt;
        } else {
          std::swap(mSlots[i], mSlots[gt]);
          if (Before(Key(i), pivot)) {
            std::swap(mSlots[lt], mSlots[i]);
            ++lt;
          }
          ++i;
        }
      }
      // [lo, lt) orders before the pivot, (gt, hi] after it, the rest is done.
      Range left{lo, lt - 1}, right{gt + 1, hi};
      bool leftSmaller = (int64_t)left.hi - left.lo <= (int64_t)right.hi - right.lo;
      QX_ASSERT(depth + 2 <= (int)(sizeof pending / sizeof pending[0]));
      pending[depth++] = leftSmaller ? right : left;
      pending[depth++] = leftSmaller ? left : right;
    }
  }

  // Median of three by positions; among equal candidates the middle wins.
  int32_t ChoosePivot(int32_t lo, int32_t hi) const {
    int32_t mid = (int32_t)(((int64_t)lo + hi) / 2);
    if (After(Key(lo), Key(mid))) std::swap(lo, mid);
    if (After(Key(lo), Key(hi))) std::swap(lo, hi);
    if (After(Key(mid), Key(hi))) std::swap(mid, hi);
    return mid;
  }

  void InsertionSort(int32_t lo, int32_t hi) {
    for (int32_t i = lo + 1; i <= hi; ++i) {
      Slot x = mSlots[i];
      T key = mKeys.Key(x);
      int32_t j = i;
      for (; j > lo && After(Key(j - 1), key); --j) mSlots[j] = mSlots[j - 1];
      mSlots[j] = x;
    }
  }

 private:
  T Key(int32_t position) const { return mKeys.Key(mSlots[position]); }
  bool After(T a, T b) const { return mCompare ? mCompare(a, b) > 0 : a > b; }
  bool Before(T a, T b) const { return mCompare ? mCompare(b, a) > 0 : a < b; }

  Slot* mSlots;
  K mKeys;
  ArrayCompare<T> mCompare;
};

}  // namespace array_sorting

// Sorts buffer[first .. last] in place.
template <typename T>
void quicksort(T* buffer, int32_t first, int32_t last, ArrayCompare<T> compare) {
  array_sorting::RangeSorter<T, array_sorting::DirectKeys<T>>(buffer, {}, compare).Quicksort(first, last);
}

// Orders index[first .. last] by keys[index[k]]; the keys do not move.
template <typename T>
void indirectQuicksort(T const* keys, int32_t* index, int32_t first, int32_t last, ArrayCompare<T> compare) {
  array_sorting::RangeSorter<T, array_sorting::IndirectKeys<T>>(index, {keys}, compare)
      .Quicksort(first, last);
}
