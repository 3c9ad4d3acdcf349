// BumpArena: memory for many small objects that die together. Allocation
// moves a pointer through large chunks; nothing is freed one by one, Release
// gives every chunk back at once. The owner runs the objects' destructors
// itself before releasing. Under AddressSanitizer every object is fenced and
// released memory is poisoned, so overruns and late uses are still caught.
// An arena that has grown past a megabyte (past 256 KB while all arenas
// hold 8 MB) takes further chunks of one huge page each from the system
// (LargeMapping): a large compile then faults its memory in a few times
// instead of once per 4 KB page.
#pragma once

#include <cstddef>

#include "Universal/Sanitized.h"

class BumpArena {
 public:
  BumpArena() = default;
  ~BumpArena() { Release(); }
  BumpArena(BumpArena const&) = delete;
  BumpArena& operator=(BumpArena const&) = delete;

  // bytes of memory aligned for any object; never null (a failed chunk
  // allocation ends the process, as a failed new would).
  void* Allocate(size_t bytes) {
    size_t rounded = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (kFence == 0 && rounded <= size_t(mEnd - mNext)) {
      void* p = mNext;
      mNext += rounded;
      return p;
    }
    return AllocateSlow(rounded);
  }

  // Gives back every chunk; all memory handed out becomes invalid.
  void Release();

  // A point in the arena's filling: RollBack gives back everything handed
  // out after it (and the chunks taken for it), keeping what came before.
  struct Mark {
    void* mChunk;
    char* mNext;
    char* mEnd;
  };
  Mark CurrentMark() const { return Mark{mChunks, mNext, mEnd}; }
  void RollBack(Mark const& mark);
  // Bytes taken from the system, for checks that nothing accumulates. A
  // roll-back keeps one mapped chunk aside for the next (not counted here),
  // so that rolling back across a chunk's end again and again does not map
  // and fault in a fresh one each time; Release gives it back too.
  size_t ReservedBytes() const { return mReserved; }

  static constexpr bool kSanitized = kAddressSanitized;

 private:
  static constexpr size_t kAlign = 8;
  static constexpr size_t kChunkBytes = 64 * 1024;
  static constexpr size_t kBigAfterBytes = 1024 * 1024;
  // While all arenas together hold kLargeWorkBytes (a large compile), an
  // arena takes huge chunks past kBigAfterInLargeWorkBytes already: the
  // part of a huge page it leaves unused is small against the whole.
  static constexpr size_t kLargeWorkBytes = 8 * 1024 * 1024;
  static constexpr size_t kBigAfterInLargeWorkBytes = 256 * 1024;
  static constexpr size_t kFence = kSanitized ? 16 : 0;

  enum class Source : size_t { kMalloc, kMapped };
  struct Chunk {
    Chunk* next;
    size_t bytes;
    Source source;
  };

  void* AllocateSlow(size_t rounded);
  static void FreeChunk(Chunk* chunk);

  Chunk* mChunks = nullptr;
  Chunk* mSpare = nullptr;  // a mapped chunk a roll-back gave up
  char* mNext = nullptr;
  char* mEnd = nullptr;
  size_t mReserved = 0;
};
