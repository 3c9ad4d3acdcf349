// The engine only makes sense as 32-bit x86 code: generated machine code and
// the runtime share pointer-sized fields with it.
#include <gtest/gtest.h>

TEST(Platform, BuildIs32BitX86) {
  EXPECT_EQ(sizeof(void*), 4u);
  EXPECT_EQ(sizeof(long), 4u);
#if !defined(__i386__)
  FAIL() << "not an IA-32 build";
#endif
}

TEST(Platform, FloatingPointUsesSse) {
#if !defined(__SSE2_MATH__)
  FAIL() << "floating point is not done in SSE registers";
#endif
}
