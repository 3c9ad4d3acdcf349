// ObjectPool<Bytes>: memory for many objects of one size that come and go.
// Freed objects are reused through a free list; when the last live one is
// freed, every chunk goes back at once, so the pool holds no more than its
// objects' peak. Sanitized builds take each object from malloc instead, so
// that late uses of a freed object are still caught. PoolOf<T>() is the
// pool a class with its own operator new and delete draws from.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "Universal/BumpArena.h"

template <size_t Bytes>
class ObjectPool {
 public:
  ObjectPool() = default;
  ObjectPool(ObjectPool const&) = delete;
  ObjectPool& operator=(ObjectPool const&) = delete;

  void* Allocate() {
    ++mLive;
    if (BumpArena::kSanitized) {
      void* p = std::malloc(kSlotBytes);
      if (!p) throw std::bad_alloc();
      return p;
    }
    if (Slot* s = mFree) {
      mFree = s->next;
      return s;
    }
    return mArena.Allocate(kSlotBytes);
  }

  // Accepts null.
  void Free(void* p) {
    if (!p) return;
    --mLive;
    if (BumpArena::kSanitized) {
      std::free(p);
      return;
    }
    Slot* s = static_cast<Slot*>(p);
    s->next = mFree;
    mFree = s;
    if (mLive == 0) {
      mFree = nullptr;
      mArena.Release();
    }
  }

  size_t Live() const { return mLive; }
  size_t ReservedBytes() const { return mArena.ReservedBytes(); }

 private:
  struct Slot {
    Slot* next;
  };
  static constexpr size_t kSlotBytes = Bytes < sizeof(Slot) ? sizeof(Slot) : Bytes;

  BumpArena mArena;
  Slot* mFree = nullptr;
  size_t mLive = 0;
};

// The one pool of objects of type T, for T's own operator new and delete:
// made on first use and never destroyed, since pooled objects may outlive
// other statics. Every pooled object passes here twice, so the common case
// is one load and a test: a plain pointer, not a guarded local static (the
// compiler, like its pools, runs on one thread at a time).
template <typename T>
struct PoolHolder {
  static ObjectPool<sizeof(T)>* sPool;
  __attribute__((noinline)) static ObjectPool<sizeof(T)>* Make() {
    if (!sPool) sPool = new ObjectPool<sizeof(T)>();
    return sPool;
  }
};
template <typename T>
ObjectPool<sizeof(T)>* PoolHolder<T>::sPool = nullptr;

template <typename T>
inline ObjectPool<sizeof(T)>& PoolOf() {
  ObjectPool<sizeof(T)>* pool = PoolHolder<T>::sPool;
  if (__builtin_expect(pool == nullptr, 0)) pool = PoolHolder<T>::Make();
  return *pool;
}
