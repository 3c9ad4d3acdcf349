// SimpleVector<T>: the growable array of the whole system. Elements are held
// by value in one buffer made by array new, so every slot always holds a
// constructed T; removal only lowers the count, and destructors run when a
// buffer is released. Grows by its capacity (at least 16) at a time.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "assertToDebugStr.h"

#define QX_VECTOR_PATH "../../../../Universal/SimpleVector"

template <typename T>
class SimpleVector {
 public:
  SimpleVector() = default;

  explicit SimpleVector(unsigned long n) : mQtyItems(n), mBufItems(n) {
    if (n > 0) {
      mBuf = NewItems(n);
      QX_ASSERT_AT(mBuf, QX_VECTOR_PATH, 158, "mBuf");
    }
  }

  SimpleVector(SimpleVector<T> const& other) { *this = other; }

  ~SimpleVector() { delete[] mBuf; }

  SimpleVector<T>& operator=(SimpleVector<T> const& other) {
    if (this == &other) return *this;
    delete[] mBuf;
    mBuf = nullptr;
    mGrowthStep = other.mGrowthStep;
    mBufItems = other.mBufItems;
    mQtyItems = other.mQtyItems;
    if (mBufItems != 0) {
      mBuf = NewItems(mBufItems);
      QX_ASSERT_AT(mBuf, QX_VECTOR_PATH, 188, "mBuf");
    }
    if (mBuf)
      for (unsigned long i = 0; i < mQtyItems; ++i) mBuf[i] = other.mBuf[i];
    return *this;
  }

  unsigned long size() const { return mQtyItems; }

  // Exchanges the contents, buffers and all: a hand-over that copies nothing.
  void swap(SimpleVector<T>& other) {
    std::swap(mGrowthStep, other.mGrowthStep);
    std::swap(mBuf, other.mBuf);
    std::swap(mQtyItems, other.mQtyItems);
    std::swap(mBufItems, other.mBufItems);
  }

  // Writable access; an index at or past the count raises the count to i + 1.
  // The index must lie below the capacity.
  T& operator[](unsigned long i) {
    if (i >= mQtyItems) mQtyItems = i + 1;
    return mBuf[i];
  }

  T const& operator[](unsigned long i) const {
    QX_ASSERT_AT(i < mBufItems, QX_VECTOR_PATH, 244, "0");
    return mBuf[i];
  }

  void push_back(T const& v) {
    if (mQtyItems >= mBufItems && IsOwnElement(v)) {
      T copy(v);  // growth releases the old buffer
      push_back(copy);
      return;
    }
    Grow();
    mBuf[mQtyItems++] = v;
  }

  // Puts a copy of v at index i (i <= count).
  void insert(T const& v, unsigned long i) {
    if (IsOwnElement(v)) {
      T copy(v);  // growth and the shift below would both disturb v
      insert(copy, i);
      return;
    }
    Grow();
    for (unsigned long k = mQtyItems; k > i; --k) mBuf[k] = mBuf[k - 1];
    mBuf[i] = v;
    ++mQtyItems;
  }

  // Removes element i, then may give memory back. Does nothing on an index
  // outside the count.
  void deleteIdx(unsigned long i) {
    if (i >= mQtyItems) return;
    for (unsigned long k = i + 1; k < mQtyItems; ++k) mBuf[k - 1] = mBuf[k];
    --mQtyItems;
    unsigned long free = mBufItems - mQtyItems;
    if (mGrowthStep == 0) {
      if (2 * mQtyItems < free) resize((mQtyItems / 16) * 16 + 16);
    } else if (2 * mGrowthStep < free) {
      resize(mGrowthStep * (mQtyItems / mGrowthStep + 1));
    }
  }

  T pop_back() {
    QX_ASSERT_AT(mQtyItems != 0 && mQtyItems <= mBufItems, QX_VECTOR_PATH, 271, "0");
    --mQtyItems;
    return mBuf[mQtyItems];
  }

  T peek_back() const {
    QX_ASSERT_AT(mQtyItems <= mBufItems && mQtyItems > 0, QX_VECTOR_PATH, 283,
                 "mQtyItems <= mBufItems and mQtyItems > 0");
    return mBuf[mQtyItems - 1];
  }

  // Sets the capacity to n; the count only follows downward.
  void resize(unsigned long n) {
    if (n == mBufItems) return;
    Adopt(n ? NewItems(n) : nullptr, n);
  }

  // resize for a size the input decides: false, the vector as it was, when
  // the memory cannot be had.
  bool TryResize(unsigned long n) {
    if (n == mBufItems) return true;
    T* fresh = nullptr;
    if (n) {
      fresh = new (std::nothrow) T[n]();
      if (!fresh) return false;
    }
    Adopt(fresh, n);
    return true;
  }

  void deleteAll() {
    delete[] mBuf;
    mBuf = nullptr;
    mQtyItems = 0;
    mBufItems = 0;
  }

  unsigned long capacity() const { return mBufItems; }

 private:
  // Array new of n elements. A count past any object's size throws here, as
  // array new itself would, so the compiler sees the size it allocates stay
  // in range.
  static T* NewItems(unsigned long n) {
    if (n > (static_cast<unsigned long>(PTRDIFF_MAX) - 16) / sizeof(T))
      throw std::bad_array_new_length();
    return new T[n]();
  }

  // Moves the kept elements into fresh, a buffer of n elements.
  void Adopt(T* fresh, unsigned long n) {
    if (mBuf) {
      unsigned long keep = mQtyItems < n ? mQtyItems : n;
      for (unsigned long i = 0; i < keep; ++i) fresh[i] = mBuf[i];
      delete[] mBuf;
    }
    mBuf = fresh;
    mBufItems = n;
    if (mQtyItems > n) mQtyItems = n;
  }

  void Grow() {
    while (mQtyItems >= mBufItems) {
      unsigned long inc = mGrowthStep ? mGrowthStep : mBufItems;
      if (inc < 16) inc = 16;
      resize(mBufItems + inc);
    }
  }

  bool IsOwnElement(T const& v) const {
    return mBuf && &v >= mBuf && &v < mBuf + mBufItems;
  }

  unsigned long mGrowthStep = 0;
  T* mBuf = nullptr;
  unsigned long mQtyItems = 0;
  unsigned long mBufItems = 0;
};
