// The string body cache (see header). A block's class is read from the C
// library's own record of its usable size, never from the body's fields:
// a body the host made is an exact-size block, and filing it by what its
// capacity field suggests could hand it out too small.
#include "Universal/StringBodyCache.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>

#include "Universal/Sanitized.h"

#if QX_ADDRESS_SANITIZED
#include <sanitizer/asan_interface.h>
#define POISON_BLOCK(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON_BLOCK(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
constexpr bool kCachingByDefault = false;
#else
#define POISON_BLOCK(p, n) ((void)(p), (void)(n))
#define UNPOISON_BLOCK(p, n) ((void)(p), (void)(n))
constexpr bool kCachingByDefault = true;
#endif

namespace {

// Four classes per doubling: 4, 5, 6 and 7 quarters of a power of two.
constexpr unsigned kSmallestShift = 12;
constexpr unsigned kLargestShift = 24;
static_assert(kSmallestCachedStringBody == size_t(1) << kSmallestShift, "classes start at the smallest body");
static_assert(kStringBodyCacheBytes == size_t(1) << kLargestShift, "classes end at the bound");
constexpr unsigned kClasses = (kLargestShift - kSmallestShift + 1) * 4;

struct SizeClass {
  void* blocks[kStringBodiesPerClass];
  unsigned count;
};

SizeClass sClasses[kClasses];
size_t sHeldBytes = 0;
unsigned sScopes = 0;
bool sCachingAllowed = kCachingByDefault;

bool Caching() { return sScopes > 0 && sCachingAllowed; }

unsigned HighBit(size_t n) { return unsigned(sizeof(unsigned long) * 8 - 1) - (unsigned)__builtin_clzl(n); }

bool InClassRange(size_t bytes) {
  return bytes >= kSmallestCachedStringBody && bytes < (size_t(1) << (kLargestShift + 1));
}

// The class of the smallest class size >= bytes; sets *size to that size.
// Returns kClasses when no class holds it.
unsigned CeilClass(size_t bytes, size_t* size) {
  if (!InClassRange(bytes)) return kClasses;
  unsigned k = HighBit(bytes);
  size_t step = size_t(1) << (k - 2);
  size_t quarters = (bytes + step - 1) / step;  // 4 to 8
  if (quarters == 8) {
    if (k == kLargestShift) return kClasses;
    ++k;
    step <<= 1;
    quarters = 4;
  }
  *size = quarters * step;
  return (k - kSmallestShift) * 4 + unsigned(quarters - 4);
}

// The class of the largest class size <= usable: every block filed there
// serves any request of that class.
unsigned FloorClass(size_t usable) {
  if (!InClassRange(usable)) return kClasses;
  unsigned k = HighBit(usable);
  size_t quarters = usable >> (k - 2);  // 4 to 7
  return (k - kSmallestShift) * 4 + unsigned(quarters - 4);
}

void FreeBlock(void* block, size_t usable) {
  UNPOISON_BLOCK(block, usable);
  std::free(block);
}

// Frees kept blocks, largest classes first, until `needed` more bytes fit.
void MakeRoom(size_t needed) {
  for (unsigned c = kClasses; c-- > 0 && sHeldBytes + needed > kStringBodyCacheBytes;) {
    SizeClass& cls = sClasses[c];
    while (cls.count && sHeldBytes + needed > kStringBodyCacheBytes) {
      void* block = cls.blocks[--cls.count];
      size_t usable = malloc_usable_size(block);
      sHeldBytes -= usable;
      FreeBlock(block, usable);
    }
  }
}

}  // namespace

size_t StringBodyBlockSize(size_t bytes) {
  size_t size = bytes;
  if (Caching()) CeilClass(bytes, &size);
  return size;
}

void* TakeCachedStringBody(size_t bytes) {
  size_t size = 0;
  unsigned c = CeilClass(bytes, &size);
  if (c >= kClasses || !sClasses[c].count) return nullptr;
  void* block = sClasses[c].blocks[--sClasses[c].count];
  size_t usable = malloc_usable_size(block);
  sHeldBytes -= usable;
  UNPOISON_BLOCK(block, usable);
  return block;
}

void ReleaseStringBody(void* block) {
  if (!block) return;
  if (Caching()) {
    size_t usable = malloc_usable_size(block);
    unsigned c = FloorClass(usable);
    if (c < kClasses && usable <= kStringBodyCacheBytes && sClasses[c].count < kStringBodiesPerClass) {
      MakeRoom(usable);
      SizeClass& cls = sClasses[c];
      cls.blocks[cls.count++] = block;
      sHeldBytes += usable;
      POISON_BLOCK(block, usable);
      return;
    }
  }
  std::free(block);
}

void EmptyStringBodyCache() {
  for (SizeClass& cls : sClasses)
    while (cls.count) {
      void* block = cls.blocks[--cls.count];
      UNPOISON_BLOCK(block, malloc_usable_size(block));
      std::free(block);
    }
  sHeldBytes = 0;
}

size_t CachedStringBodyBytes() { return sHeldBytes; }

StringBodyCacheScope::StringBodyCacheScope() { ++sScopes; }

StringBodyCacheScope::~StringBodyCacheScope() {
  if (--sScopes == 0) EmptyStringBodyCache();
}

bool SetStringBodyCaching(bool on) {
  bool previous = sCachingAllowed;
  sCachingAllowed = on;
  if (!on) EmptyStringBodyCache();
  return previous;
}
