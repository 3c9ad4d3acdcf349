// BumpArena (see BumpArena.h): chunks, oversized objects, mapped chunks and
// the fences of sanitized builds.
#include "Universal/BumpArena.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "Universal/LargeMapping.h"
#include "Universal/assertToDebugStr.h"

#if QX_ADDRESS_SANITIZED
#include <sanitizer/asan_interface.h>
#define QX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QX_POISON(p, n) ((void)(p), (void)(n))
#define QX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
constexpr size_t kHeaderBytes = 16;
// Bytes all arenas hold (engines may compile on several threads at once).
std::atomic<size_t> sArenaBytes{0};
}  // namespace

void BumpArena::FreeChunk(Chunk* chunk) {
  QX_UNPOISON(chunk, chunk->bytes);
  if (chunk->source == Source::kMapped) large_mapping::Unmap(chunk, chunk->bytes);
  else std::free(chunk);
}

void* BumpArena::AllocateSlow(size_t rounded) {
  static_assert(sizeof(Chunk) <= kHeaderBytes && kHeaderBytes % kAlign == 0, "chunk header");
  size_t need = rounded + kFence;
  if (need > size_t(mEnd - mNext)) {
    // An object too big for a chunk of its own size class gets a chunk to
    // itself, so the current chunk's room is not wasted.
    bool own = need > kChunkBytes / 4;
    size_t total = kHeaderBytes + (own ? need : kChunkBytes);
    Chunk* chunk = nullptr;
    Source source = Source::kMalloc;
    // Sanitized builds keep every chunk on the heap, where the leak checker
    // looks for the pointers the objects hold.
    bool large = mReserved >= kBigAfterBytes ||
                 (mReserved >= kBigAfterInLargeWorkBytes &&
                  sArenaBytes.load(std::memory_order_relaxed) >= kLargeWorkBytes);
    if (!own && !kSanitized && large) {
      chunk = mSpare ? mSpare : static_cast<Chunk*>(large_mapping::Map(large_mapping::kHugePageBytes));
      mSpare = nullptr;
      if (chunk) {
        total = large_mapping::kHugePageBytes;
        source = Source::kMapped;
      }
    }
    if (!chunk) chunk = static_cast<Chunk*>(std::malloc(total));
    if (!chunk) throw std::bad_alloc();
    chunk->next = mChunks;
    chunk->bytes = total;
    chunk->source = source;
    mChunks = chunk;
    mReserved += total;
    sArenaBytes.fetch_add(total, std::memory_order_relaxed);
    char* start = reinterpret_cast<char*>(chunk) + kHeaderBytes;
    size_t body = total - kHeaderBytes;
    QX_POISON(start, body);
    if (own) {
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
    sArenaBytes.fetch_sub(mChunks->bytes, std::memory_order_relaxed);
    if (mChunks->source == Source::kMapped && !mSpare) mSpare = mChunks;
    else FreeChunk(mChunks);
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
    FreeChunk(mChunks);
    mChunks = next;
  }
  if (mSpare) FreeChunk(mSpare);
  mSpare = nullptr;
  mNext = mEnd = nullptr;
  sArenaBytes.fetch_sub(mReserved, std::memory_order_relaxed);
  mReserved = 0;
}
