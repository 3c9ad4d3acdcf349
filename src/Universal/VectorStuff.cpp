// Scalar bulk byte tests (see header).
#include "VectorStuff.h"

// Scans forward and stops at the first byte with its top bit set.
bool VectorStuffScalarImp::ContainsOnlyLowBytes(unsigned char const* bytes, long count) {
  for (long i = 0; i < count; ++i)
    if (bytes[i] >= 0x80) return false;
  return true;
}

VectorStuffImp* VectorStuff() {
  // Callers cannot delete this through the interface, whose destructor is protected.
  static VectorStuffImp* sInstance = new VectorStuffScalarImp;
  return sInstance;
}
