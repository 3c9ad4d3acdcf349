/*
 * Checks byte-order helpers against fixed values and raw bytes: swaps by value, swaps in place,
 * and stores and loads through unaligned-style byte buffers. The last test covers a separate scan
 * for bytes below 0x80.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Universal/VectorStuff.h"
#include "Universal/zorv_endian.h"

TEST(Endian, ScalarSwaps) {
  EXPECT_EQ(uhtonl(0x11223344ul), 0x44332211ul);
  EXPECT_EQ(SwapEndianULong(0x11223344ul), 0x44332211ul);
  // The swap covers four bytes even where long has eight; there the result must stay positive, not
  // be sign-extended.
  EXPECT_EQ(SwapEndianLong(0x000000FFl), (long)0xFF000000ul);
  // 0x0180 swaps to 0x8001, which is -32767 as a signed 16-bit value.
  EXPECT_EQ(uhtons(0x0180), -32767);
  EXPECT_EQ(SwapEndianShort(0x1234), 0x3412);
  EXPECT_EQ(SwapEndianLongLong(0x0102030405060708ll), 0x0807060504030201ll);
  double d = 1.5, r = SwapEndianDouble(d);
  EXPECT_EQ(SwapEndianDouble(r), d);
  EXPECT_EQ(uhtond(uhtond(d)), d);
  unsigned char rb[8];
  std::memcpy(rb, &r, 8);
  unsigned char db[8];
  std::memcpy(db, &d, 8);
  // Comparing bytes shows the reversal itself; the round trips above would also pass if nothing
  // were swapped.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rb[i], db[7 - i]);
}

TEST(Endian, SwapBytesInPlace) {
  char odd[3] = {'a', 'b', 'c'};
  swapBytes(odd, 3);
  EXPECT_EQ(std::memcmp(odd, "cba", 3), 0);
  char even[4] = {'a', 'b', 'c', 'd'};
  swapBytes(even, 4);
  EXPECT_EQ(std::memcmp(even, "dcba", 4), 0);
}

TEST(Endian, BigEndianStoresAndLoads) {
  unsigned char p[8] = {};
  nstorelong(p, 1);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[3], 1);
  EXPECT_EQ(nloadlong(p), 1);
  long out = 0;
  nloadlong(&out, p);
  EXPECT_EQ(out, 1);

  nstoreshort(p, (short)0x8001);
  EXPECT_EQ(p[0], 0x80);
  EXPECT_EQ(p[1], 0x01);
  EXPECT_EQ(nloadshort(p), (short)0x8001);
  short s = 0;
  nloadshort(&s, p);
  EXPECT_EQ(s, (short)0x8001);

  // Despite its plain copy signature, nstorebytes reverses: 1, 2, 3 arrives as 3, 2, 1.
  unsigned char src[3] = {1, 2, 3}, dst[3] = {};
  nstorebytes(dst, src, 3);
  EXPECT_EQ(dst[0], 3);
  EXPECT_EQ(dst[2], 1);

  double v = 2.75;
  hstoredouble8(p, v);
  EXPECT_EQ(std::memcmp(p, &v, 8), 0);
  // The load reverses the bytes and the store does not, so this pair does not round-trip.
  EXPECT_EQ(hloaddouble8(p), SwapEndianDouble(v));
}

TEST(VectorStuff, LowBytes) {
  unsigned char const bytes[] = {0x00, 0x41, 0x7F, 0x80};
  EXPECT_TRUE(VectorStuff()->ContainsOnlyLowBytes(bytes, 0));
  EXPECT_TRUE(VectorStuff()->ContainsOnlyLowBytes(bytes, 3));
  EXPECT_FALSE(VectorStuff()->ContainsOnlyLowBytes(bytes, 4));
  EXPECT_EQ(VectorStuff(), VectorStuff());
}
