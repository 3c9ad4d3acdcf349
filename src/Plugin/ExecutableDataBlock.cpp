// ExecutableDataBlock: mapped memory. Each mapping starts with a 16-byte
// header holding its length, which MakeExecutable and FreeMemory change and
// unmap whole; the block's bytes follow, 16-byte aligned. A block of a
// megabyte or more is mapped in huge pages (LargeMapping).
#include "Plugin/ExecutableDataBlock.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "Universal/LargeMapping.h"

namespace {
constexpr size_t kHeader = 16;
long sLiveMappings = 0;
long sMappingLimit = -1;

size_t MappingLength(unsigned char* p) { return *reinterpret_cast<size_t*>(p - kHeader); }
}  // namespace

ExecutableDataBlock::~ExecutableDataBlock() { ReleaseBuffer(); }

long ExecutableDataBlock::LiveMappings() { return sLiveMappings; }

long ExecutableDataBlock::SetMappingLimit(long limit) {
  long previous = sMappingLimit;
  sMappingLimit = limit;
  return previous;
}

unsigned char* ExecutableDataBlock::AllocMemory(unsigned int n) {
  if (sMappingLimit >= 0 && sLiveMappings >= sMappingLimit) return nullptr;
  if (n > SIZE_MAX - kHeader) return nullptr;
  size_t length = kHeader + n;
  void* base;
  if (length >= large_mapping::kWorthBytes) {
    base = large_mapping::Map(length);
    if (!base) return nullptr;
    length = large_mapping::Rounded(length);
  } else {
    base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  }
  *static_cast<size_t*>(base) = length;
  ++sLiveMappings;
  return static_cast<unsigned char*>(base) + kHeader;
}

void ExecutableDataBlock::FreeMemory(unsigned char* p, unsigned int) {
  if (!p) return;
  munmap(p - kHeader, MappingLength(p));
  --sLiveMappings;
}

bool ExecutableDataBlock::MakeExecutable() {
  unsigned char* p = Buffer();
  if (!p) return false;
  // The header shares the first page, so the whole mapping changes.
  if (mprotect(p - kHeader, MappingLength(p), PROT_READ | PROT_EXEC) != 0) return false;
  mExecutable = true;
  return true;
}
