// Byte-order conversions between the host's little-endian order and
// big-endian order (four-character codes, big-endian structure fields).
// On this target every conversion reverses the bytes.
#pragma once

void swapBytes(char* p, int n);

unsigned long uhtonl(unsigned long v);
unsigned long SwapEndianULong(unsigned long v);
long SwapEndianLong(long v);
short uhtons(short v);
short SwapEndianShort(short v);
long long SwapEndianLongLong(long long v);
double SwapEndianDouble(double v);
double uhtond(double v);

// Big-endian stores and loads.
void nstoreshort(void* p, short v);
void nstorelong(void* p, long v);
void nloadshort(short* out, void* p);
short nloadshort(void* p);
void nloadlong(long* out, void* p);
long nloadlong(void* p);
// dst[0] = src[n - 1] ...; the areas must not overlap.
void nstorebytes(void* dst, void* src, int n);

// Host-order store of a double, and the reversed load of eight bytes.
void hstoredouble8(void* p, double v);
double hloaddouble8(void* p);
