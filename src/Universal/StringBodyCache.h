// StringBodyCache: keeps recently freed large string bodies for reuse while a
// script runs, so a loop that grows a long text does not hand each old body
// back to the kernel and fault the next one in again. A few blocks per size
// class, bounded in bytes, emptied when the outermost run ends. Blocks are
// plain malloc blocks throughout: one taken from the cache may be given back
// with free by anyone, and any malloc block may be offered to it.
#pragma once

#include <cstddef>

// Bodies below this many bytes are left to malloc, which keeps them itself.
constexpr size_t kSmallestCachedStringBody = 4096;
// The cache never holds more than this many bytes.
constexpr size_t kStringBodyCacheBytes = 16u << 20;
// Blocks kept per size class.
constexpr unsigned kStringBodiesPerClass = 4;

// The size to ask malloc for when `bytes` are needed: large requests are
// rounded up to their size class (at most a quarter more), so that the block
// fits the next request of its class when it comes back.
size_t StringBodyBlockSize(size_t bytes);
// A cached block of at least `bytes` (its class), or nullptr.
void* TakeCachedStringBody(size_t bytes);
// Frees a block no one references any more: kept for reuse while caching is
// on and there is room, otherwise handed to free. Accepts nullptr.
void ReleaseStringBody(void* block);
// Frees every kept block.
void EmptyStringBodyCache();
// Bytes held now (blocks' usable sizes).
size_t CachedStringBodyBytes();

// Caching is on while a scope is alive (a script run); the outermost one's
// end empties the cache. Scopes nest.
class StringBodyCacheScope {
 public:
  StringBodyCacheScope();
  ~StringBodyCacheScope();
  StringBodyCacheScope(StringBodyCacheScope const&) = delete;
  StringBodyCacheScope& operator=(StringBodyCacheScope const&) = delete;
};

// Turns caching off (false) or back on for scopes to come; the setting
// returned is the previous one. Off by default under AddressSanitizer, so
// that a stale body pointer is reported as the use after free it is; a
// test may turn it on there, and kept blocks are then poisoned.
bool SetStringBodyCaching(bool on);
