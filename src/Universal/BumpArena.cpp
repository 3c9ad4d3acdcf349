// BumpArena (see BumpArena.h): chunks, oversized objects and the fences of
// sanitized builds.
#include "Universal/BumpArena.h"

#include <cstdlib>
#include <new>

#include "Universal/assertToDebugStr.h"

#if defined(__SANITIZE_ADDRESS__)
#define QX_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_ARENA_ASAN 1
#endif
#endif

#ifdef QX_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define QX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QX_POISON(p, n) ((void)(p), (void)(n))
#define QX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

void* BumpArena::AllocateSlow(size_t rounded) {
  size_t need = rounded + kFence;
  if (need > size_t(mEnd - mNext)) {
    // An object too big for a chunk of its own size class gets a chunk to
    // itself, so the current chunk's room is not wasted.
    size_t body = need > kChunkBytes / 4 ? need : kChunkBytes;
    size_t header = (sizeof(Chunk) + kAlign - 1) & ~(kAlign - 1);
    Chunk* chunk = static_cast<Chunk*>(std::malloc(header + body));
    if (!chunk) throw std::bad_alloc();
    chunk->next = mChunks;
    chunk->bytes = header + body;
    mChunks = chunk;
    mReserved += chunk->bytes;
    char* start = reinterpret_cast<char*>(chunk) + header;
    QX_POISON(start, body);
    if (body != kChunkBytes) {
      QX_UNPOISON(start, rounded);
      return start;
    }
    mNext = start;
    mEnd = start + body;
  }
  char* p = mNext;
  mNext += need;
  QX_UNPOISON(p, rounded);
  return p;
}

void BumpArena::RollBack(Mark const& mark) {
  while (mChunks && mChunks != mark.mChunk) {
    Chunk* next = mChunks->next;
    mReserved -= mChunks->bytes;
    QX_UNPOISON(mChunks, mChunks->bytes);
    std::free(mChunks);
    mChunks = next;
  }
  // A mark from before a Release names a chunk no longer held.
  QX_ASSERT(mChunks == mark.mChunk);
  mNext = mark.mNext;
  mEnd = mark.mEnd;
  if (mNext) QX_POISON(mNext, size_t(mEnd - mNext));
}

void BumpArena::Release() {
  while (mChunks) {
    Chunk* next = mChunks->next;
    QX_UNPOISON(mChunks, mChunks->bytes);
    std::free(mChunks);
    mChunks = next;
  }
  mNext = mEnd = nullptr;
  mReserved = 0;
}
