// The quicksort behind Sort and SortWith: iterative, median-of-three pivot,
// three-way partition, ranges of at most 16 elements to an insertion sort
// (which keeps equal elements in order). A range still unsorted after
// 2 log2(n) partitions is finished by heap sort, so no input can make one
// call quadratic (a whole sort runs inside one runtime call, out of reach
// of the host's yield). The same template orders elements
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
      int32_t partitions;  // that led to this range
    } pending[64];
    if (first >= last) return;
    int32_t partitionLimit = 0;
    for (int64_t n = (int64_t)last - first + 1; n > 1; n >>= 1) partitionLimit += 2;
    int depth = 0;
    pending[depth++] = {first, last, 0};
    while (depth > 0) {
      Range r = pending[--depth];
      int32_t lo = r.lo, hi = r.hi;
      if (lo >= hi) continue;
      if (hi - lo <= 15) {
        InsertionSort(lo, hi);
        continue;
      }
      if (r.partitions >= partitionLimit) {
        HeapSort(lo, hi);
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
      Range left{lo, lt - 1, r.partitions + 1}, right{gt + 1, hi, r.partitions + 1};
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

  void HeapSort(int32_t lo, int32_t hi) {
    int64_t n = (int64_t)hi - lo + 1;
    for (int64_t root = n / 2 - 1; root >= 0; --root) SiftDown(lo, root, n);
    for (int64_t end = n - 1; end > 0; --end) {
      std::swap(mSlots[lo], mSlots[lo + end]);
      SiftDown(lo, 0, end);
    }
  }

  // Restores the max-heap below root in the n slots from lo.
  void SiftDown(int32_t lo, int64_t root, int64_t n) {
    for (;;) {
      int64_t child = 2 * root + 1;
      if (child >= n) return;
      if (child + 1 < n && After(Key((int32_t)(lo + child + 1)), Key((int32_t)(lo + child)))) ++child;
      if (!After(Key((int32_t)(lo + child)), Key((int32_t)(lo + root)))) return;
      std::swap(mSlots[lo + root], mSlots[lo + child]);
      root = child;
    }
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
