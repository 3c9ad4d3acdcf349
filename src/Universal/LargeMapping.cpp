// LargeMapping (see LargeMapping.h): aligned mappings and their huge-page advice.
#include "Universal/LargeMapping.h"

#include <sys/mman.h>

#include <cstdint>

namespace large_mapping {

void* Map(size_t bytes) {
  size_t length = Rounded(bytes);
  if (length == 0 || length < bytes) return nullptr;
  // Mapped a huge page longer than asked, then trimmed to the boundary.
  size_t span = length + kHugePageBytes;
  if (span < length) return nullptr;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
  if (aligned != start) munmap(raw, aligned - start);
  uintptr_t tail = aligned + length;
  if (tail != start + span) munmap(reinterpret_cast<void*>(tail), start + span - tail);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Advice only: a system without huge pages refuses it, and the mapping
  // serves as it is.
  madvise(p, length, MADV_HUGEPAGE);
#endif
  return p;
}

void Unmap(void* p, size_t bytes) {
  if (p) munmap(p, Rounded(bytes));
}

}  // namespace large_mapping
