// The address-space limit of memory tests (see header).
#include "support/AddressSpaceLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

bool LimitAddressSpace(size_t marginBytes) {
  unsigned long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return false;
  bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  if (!read) return false;
  rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(marginBytes);
  struct rlimit r = {limit, limit};
  return setrlimit(RLIMIT_AS, &r) == 0;
}

// Read by the sanitizer runtime at start-up; unused in the normal build.
extern "C" __attribute__((used, visibility("default"))) char const* __asan_default_options() {
  return "allocator_may_return_null=1";
}
