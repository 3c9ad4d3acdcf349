// Ref<T>: shared ownership of the compiler's long-lived products (modules,
// data blocks, symbol-table lists). All Refs to one object share one
// RefRep<T>. Deletion goes through a per-type pending list, so an object whose
// destructor releases further objects of its type is handled by a loop, not
// by recursion: a long chain of such releases uses constant stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Universal/ObjectPool.h"
#include "Universal/assertToDebugStr.h"

#define QX_SMARTREF_PATH "../../../../Compiler/SmartRef"

template <typename T>
class Ref;

// The shape every holder has, whatever it holds: all of them share one pool.
struct RefRepShape {
  void* mObject;
  int32_t mRefCount;
  void* mDestroyLink;
};

template <typename T>
class RefRep {
 public:
  explicit RefRep(T* object) : mObject(object) {}

  // A compile makes a holder for each method list it looks up.
  static void* operator new(size_t bytes) {
    QX_ASSERT(bytes == sizeof(RefRepShape));
    return PoolOf<RefRepShape>().Allocate();
  }
  static void operator delete(void* p) { PoolOf<RefRepShape>().Free(p); }

  ~RefRep() {
    QX_ASSERT_AT(mRefCount == 0, QX_SMARTREF_PATH, 127, "not mRefCount");
    delete mObject;
  }

  RefRep(RefRep const&) = delete;
  RefRep& operator=(RefRep const&) = delete;

  // Queues the holder for deletion; the outermost call of this type drains the queue.
  void Destroy() {
    mDestroyLink = sDestroyList;
    sDestroyList = this;
    mRefCount = 1;  // held by the list while it waits
    if (sDestroyerBusy) return;
    sDestroyerBusy = true;
    while (sDestroyList) {
      RefRep* rep = sDestroyList;
      sDestroyList = rep->mDestroyLink;
      rep->mRefCount = 0;
      delete rep;
    }
    sDestroyerBusy = false;
  }

 private:
  friend class Ref<T>;

  T* mObject;
  // 32 bits: a 16-bit count wraps after 32,767 sharers and frees a live object.
  int32_t mRefCount = 0;
  RefRep* mDestroyLink = nullptr;

  static inline RefRep* sDestroyList = nullptr;
  static inline bool sDestroyerBusy = false;
};
static_assert(sizeof(RefRep<RefRepShape>) == sizeof(RefRepShape), "holders share one pool");

template <typename T>
class Ref {
 public:
  Ref() = default;

  // Only 0 is accepted, so a literal 0 converts to an empty Ref.
  Ref(int zero) { QX_ASSERT_AT(0 == zero, QX_SMARTREF_PATH, 53, "0==zero"); }

  Ref(Ref<T> const& other) { Bind(other.mRep); }

  ~Ref() { Unbind(); }

  Ref<T>& operator=(Ref<T> const& other) {
    if (other.mRep == mRep) return *this;
    RefRep<T>* old = mRep;
    Bind(other.mRep);
    if (old) {
      Ref<T> releaser;
      releaser.mRep = old;  // released as by Unbind
    }
    return *this;
  }

  // Releases the current holder, then takes ownership of object.
  Ref<T>& BindNewObject(T* object) {
    Unbind();
    Bind(new RefRep<T>(object));
    return *this;
  }

  operator unsigned char() const { return mRep && mRep->mObject; }

  T* operator->() const { return mRep->mObject; }
  T& operator*() const { return *mRep->mObject; }

  // The holder's count (0 for an empty Ref); for diagnostics and tests.
  int32_t RefCount() const { return mRep ? mRep->mRefCount : 0; }

 private:
  void Bind(RefRep<T>* rep) {
    mRep = rep;
    if (rep) ++rep->mRefCount;
  }

  void Unbind() {
    if (!mRep) return;
    RefRep<T>* rep = mRep;
    mRep = nullptr;
    --rep->mRefCount;
    QX_ASSERT_AT(rep->mRefCount >= 0, QX_SMARTREF_PATH, 290, "mRep->mRefCount >= 0");
    if (rep->mRefCount == 0) {
      QX_ASSERT_AT((uintptr_t)rep >= 0x1000, QX_SMARTREF_PATH, 292,
                   "(unsigned long)mRep >= 0x1000");
      rep->Destroy();
    }
  }

  RefRep<T>* mRep = nullptr;
};
