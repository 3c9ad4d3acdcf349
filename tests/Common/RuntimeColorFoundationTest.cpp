// Color readers and constructors through the registers generated code reads.
#include "Common/RuntimeColorFoundation.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CdeclCall.h"

using namespace cdecl_call;

namespace {

// Checks the color readers and constructors against values worked out by hand, with a color held
// as 0x00RRGGBB in one word. Packed results are taken from EAX and fractional ones from the x87
// stack top. Two tests read colors apart, one builds them from components, and the last chains
// both directions. Rgb packs the values without clamping or masking, so its arguments must lie in
// 0 to 255; a larger one would spill above its own channel.
uint32_t Rgb(int r, int g, int b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

TEST(RuntimeColor, ComponentReadersIgnoreTopByte) {
  uint32_t c = 0xAB123456u;
  EXPECT_EQ(Eax((void const*)readColorRed, c), 0x12u);
  EXPECT_EQ(Eax((void const*)readColorGreen, c), 0x34u);
  EXPECT_EQ(Eax((void const*)readColorBlue, c), 0x56u);
  EXPECT_DOUBLE_EQ(X87((void const*)readColorCyan, Rgb(255, 0, 51)), 0.0);
  EXPECT_DOUBLE_EQ(X87((void const*)readColorMagenta, Rgb(255, 0, 51)), 1.0);
  EXPECT_DOUBLE_EQ(X87((void const*)readColorYellow, Rgb(255, 0, 51)), 204.0 / 255.0);
}

TEST(RuntimeColor, HueSaturationValue) {
  struct Case {
    char const* name;
    uint32_t color;
    // Hue is a fraction of a full turn, so green at 120 degrees is 1/3; saturation and value also
    // run from 0 to 1.
    double h, s, v;
  };
  // For magenta the red sector gives (0 - 255) / 255 = -1 sixth of a turn, which must come back as
  // 5/6. Gray and black have no spread between channels, so hue and saturation are expected as 0
  // instead of a 0/0 result.
  Case const cases[] = {
      {"red", Rgb(255, 0, 0), 0.0, 1.0, 1.0},
      {"green", Rgb(0, 255, 0), 1.0 / 3.0, 1.0, 1.0},
      {"blue", Rgb(0, 0, 255), 2.0 / 3.0, 1.0, 1.0},
      {"magenta wraps below 0", Rgb(255, 0, 255), 5.0 / 6.0, 1.0, 1.0},
      {"gray", Rgb(128, 128, 128), 0.0, 0.0, 128.0 / 255.0},
      {"black", 0, 0.0, 0.0, 0.0},
      {"dark yellow", Rgb(128, 128, 0), 1.0 / 6.0, 1.0, 128.0 / 255.0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(X87((void const*)readColorHue, c.color), c.h);
    EXPECT_DOUBLE_EQ(X87((void const*)readColorSaturation, c.color), c.s);
    EXPECT_DOUBLE_EQ(X87((void const*)readColorValue, c.color), c.v);
  }
}

TEST(RuntimeColor, Constructors) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    char const* name;
    uint32_t got, expected;
  };
  // The entries run while this table is being built, before the loop names a case. Fractions are
  // cut, not rounded: 0.5 * 255 = 127.5 gives 127.
  Case const cases[] = {
      {"rgb clamps", Eax((void const*)RuntimeRGB, 300, -5, 128), Rgb(255, 0, 128)},
      {"rgb plain", Eax((void const*)RuntimeRGB, 1, 2, 3), 0x010203u},
      {"hsv gray truncates", Eax((void const*)RuntimeHSV, 0.5, 0.0, 0.5), Rgb(127, 127, 127)},
      {"hsv hue 1 is red", Eax((void const*)RuntimeHSV, 1.0, 1.0, 1.0), Rgb(255, 0, 0)},
      {"hsv negative hue is red", Eax((void const*)RuntimeHSV, -0.25, 1.0, 1.0), Rgb(255, 0, 0)},
      {"hsv green", Eax((void const*)RuntimeHSV, 1.0 / 3.0, 1.0, 1.0), Rgb(0, 255, 0)},
      {"hsv blue", Eax((void const*)RuntimeHSV, 2.0 / 3.0, 1.0, 1.0), Rgb(0, 0, 255)},
      {"hsv sector 5", Eax((void const*)RuntimeHSV, 5.5 / 6.0, 1.0, 1.0), Rgb(255, 0, 127)},
      {"hsv NaN hue is black", Eax((void const*)RuntimeHSV, nan, 1.0, 1.0), 0u},
      {"hsv NaN value", Eax((void const*)RuntimeHSV, 0.2, 0.0, nan), 0u},
      {"hsv value clamps", Eax((void const*)RuntimeHSV, 0.0, 0.0, 7.0), Rgb(255, 255, 255)},
      {"cmy red", Eax((void const*)RuntimeCMY, 0.0, 1.0, 1.0), Rgb(255, 0, 0)},
      {"cmy out of range clamps", Eax((void const*)RuntimeCMY, 2.0, -1.0, 0.5), Rgb(0, 255, 127)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(RuntimeColor, HsvRoundTripsThroughReaders) {
  for (uint32_t c : {Rgb(10, 200, 30), Rgb(250, 100, 5), Rgb(40, 40, 240), Rgb(255, 255, 255)}) {
    SCOPED_TRACE(c);
    uint32_t back = RuntimeHSV(readColorHue(c), readColorSaturation(c), readColorValue(c));
    // Compares blue, green and red in turn; one step of difference is allowed because the
    // constructor truncates.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR((int)((back >> shift) & 0xFF), (int)((c >> shift) & 0xFF), 1);
  }
}

}  // namespace
