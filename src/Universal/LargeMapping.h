// LargeMapping: memory for large buffers taken straight from the system in
// whole huge pages (2 MB, aligned to their size) and marked for huge pages,
// so that filling a buffer of megabytes faults a few times instead of once
// per 4 KB page. Where the system has no huge pages to give, the mapping is
// faulted in page by page as any other. The memory comes zeroed.
#pragma once

#include <cstddef>

namespace large_mapping {

constexpr size_t kHugePageBytes = 2 * 1024 * 1024;

// Buffers from this size on are worth a mapping of their own: at most half
// of its last huge page stays unused.
constexpr size_t kWorthBytes = kHugePageBytes / 2;

// bytes rounded up to whole huge pages: the length Map takes and Unmap wants.
inline size_t Rounded(size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

// A mapping of Rounded(bytes) bytes at a huge-page boundary; null when the
// system refuses or bytes is 0.
void* Map(size_t bytes);
// Gives back a mapping Map made for `bytes`.
void Unmap(void* p, size_t bytes);

}  // namespace large_mapping
