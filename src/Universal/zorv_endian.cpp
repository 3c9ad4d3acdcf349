// Byte-order conversions (see header).
#include "zorv_endian.h"

#include <cstdint>
#include <cstring>

namespace {

// Reverses a value's bytes through a char array, so one body serves integers and doubles without
// pointer casts. Applying it twice restores the value.
template <typename T>
T Reversed(T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  swapBytes(bytes, (int)sizeof(T));
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}

}  // namespace

void swapBytes(char* p, int n) {
  // The indices meet in the middle, so an odd n leaves its centre byte in place and an n of 0 or 1
  // changes nothing.
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

// Works on the low 32 bits only, whatever the width of long; higher bits of the argument are
// dropped.
unsigned long uhtonl(unsigned long v) { return Reversed<uint32_t>((uint32_t)v); }
unsigned long SwapEndianULong(unsigned long v) { return uhtonl(v); }
// The int32_t step carries the sign into a wider long: 0xFF reverses to 0xFF000000, which is
// returned as -16777216.
long SwapEndianLong(long v) { return (long)(int32_t)Reversed<uint32_t>((uint32_t)v); }
short uhtons(short v) { return Reversed<short>(v); }
short SwapEndianShort(short v) { return Reversed<short>(v); }
long long SwapEndianLongLong(long long v) { return Reversed<long long>(v); }
double SwapEndianDouble(double v) { return Reversed<double>(v); }
double uhtond(double v) { return Reversed<double>(v); }

void nstoreshort(void* p, short v) {
  v = Reversed<short>(v);
  std::memcpy(p, &v, 2);
}

void nstorelong(void* p, long v) {
  // Exactly four bytes are written even where long is wider, and memcpy lets p be unaligned.
  uint32_t u = Reversed<uint32_t>((uint32_t)v);
  std::memcpy(p, &u, 4);
}

void nloadshort(short* out, void* p) {
  std::memcpy(out, p, 2);
  *out = Reversed<short>(*out);
}

short nloadshort(void* p) {
  short v;
  nloadshort(&v, p);
  return v;
}

void nloadlong(long* out, void* p) {
  uint32_t u;
  std::memcpy(&u, p, 4);
  *out = (long)(int32_t)Reversed<uint32_t>(u);
}

long nloadlong(void* p) {
  long v;
  nloadlong(&v, p);
  return v;
}

void nstorebytes(void* dst, void* src, int n) {
  unsigned char* d = (unsigned char*)dst;
  unsigned char const* s = (unsigned char const*)src;
  for (int i = 0; i < n; ++i) d[i] = s[n - 1 - i];
}

void hstoredouble8(void* p, double v) { std::memcpy(p, &v, 8); }

double hloaddouble8(void* p) {
  double v;
  std::memcpy(&v, p, 8);
  return Reversed<double>(v);
}
