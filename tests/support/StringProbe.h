// Test probes into a string's shared body: its identity and holder count.
#pragma once

#include <cstdint>

#include "Universal/ZORVstring.h"

// The body s holds (null for the empty string), without keeping a reference.
inline stringStorage* Body(string const& s) {
  stringStorage* b = s.ExtractStringStorage();
  stringStorage::RemoveReference(b);
  return b;
}

// Holders of s's body (0 for the empty string).
inline uint32_t Refs(string const& s) {
  stringStorage* b = s.ExtractStringStorage();
  if (!b) return 0;
  uint32_t n = b->refCount - 1;
  b->RemoveReference();
  return n;
}
