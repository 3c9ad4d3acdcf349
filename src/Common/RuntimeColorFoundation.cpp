// Color component readers and constructors (see header).
#include "Common/RuntimeColorFoundation.h"

#include <cmath>

namespace {

// Takes packed colors apart and builds them from integer RGB, fractional HSV or fractional CMY
// components. Integers go through Clamp255 and fractions through UnitToByte, so Pack receives only
// bytes. The hue, saturation and value readers each run the whole RGBtoHSV conversion and keep one
// of its three results. No state is kept between calls.
int32_t Clamp255(int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

// x truncated and clamped; tested in Double so a NaN or huge value never
// reaches an integer conversion.
int32_t UnitToByte(double x) {
  double scaled = x * 255.0;
  // Written as a negated test so that NaN, which fails the comparison, also gives 0.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return (int32_t)scaled;
}

// Nothing is masked here: a component outside 0..255 would spill into its neighbours.
uint32_t Pack(int32_t r, int32_t g, int32_t b) {
  return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

int32_t Red(uint32_t c) { return (int32_t)((c >> 16) & 0xFF); }
int32_t Green(uint32_t c) { return (int32_t)((c >> 8) & 0xFF); }
int32_t Blue(uint32_t c) { return (int32_t)(c & 0xFF); }

void ColorToHSV(uint32_t c, double* h, double* s, double* v) {
  RGBtoHSV(Red(c) / 255.0, Green(c) / 255.0, Blue(c) / 255.0, h, s, v);
}

}  // namespace

void RGBtoHSV(double r, double g, double b, double* h, double* s, double* v) {
  double max = std::fmax(r, std::fmax(g, b));
  double min = std::fmin(r, std::fmin(g, b));
  double delta = max - min;
  *v = max;
  *s = max != 0.0 ? delta / max : 0.0;
  // Grays and black leave here, before delta, which is 0 for them, becomes a divisor.
  if (*s == 0.0) {
    *h = 0.0;
    return;
  }
  double hue;
  if (r == max)
    hue = (g - b) / delta;
  else if (g == max)
    hue = (b - r) / delta + 2.0;
  else
    hue = (r - g) / delta + 4.0;
  hue /= 6.0;
  // Blue above green with red largest gives a negative hue: (1, 0, 0.5) yields -0.5, then -0.083,
  // and wraps to 0.917.
  if (hue < 0.0) hue += 1.0;
  *h = hue;
}

uint32_t fRGB(double r, double g, double b) {
  return Pack(UnitToByte(r), UnitToByte(g), UnitToByte(b));
}

extern "C" {

int32_t readColorRed(uint32_t color) { return Red(color); }
int32_t readColorGreen(uint32_t color) { return Green(color); }
int32_t readColorBlue(uint32_t color) { return Blue(color); }

double readColorHue(uint32_t color) {
  double h, s, v;
  ColorToHSV(color, &h, &s, &v);
  return h;
}
double readColorSaturation(uint32_t color) {
  double h, s, v;
  ColorToHSV(color, &h, &s, &v);
  return s;
}
double readColorValue(uint32_t color) {
  double h, s, v;
  ColorToHSV(color, &h, &s, &v);
  return v;
}

double readColorCyan(uint32_t color) { return (255 - Red(color)) / 255.0; }
double readColorMagenta(uint32_t color) { return (255 - Green(color)) / 255.0; }
double readColorYellow(uint32_t color) { return (255 - Blue(color)) / 255.0; }

uint32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue) {
  return Pack(Clamp255(red), Clamp255(green), Clamp255(blue));
}

uint32_t RuntimeHSV(double hue, double s, double v) {
  // Decided before the hue is looked at; v = 0.5 gives 127 in each byte, 0x7F7F7F.
  if (s == 0.0) return (uint32_t)UnitToByte(v) * 0x010101u;
  if (hue >= 1.0 || hue < 0.0) hue = 0.0;  // 1 is red again
  // NaN passes the range test above and must not reach the integer conversion below.
  if (std::isnan(hue)) return 0;
  double h6 = hue * 6.0;
  int sector = (int)h6;
  double f = h6 - sector;
  double p = (1.0 - s) * v;
  double q = (1.0 - s * f) * v;
  double t = (1.0 - s * (1.0 - f)) * v;
  // Hue 0.25 with s and v 1: h6 = 1.5, sector 1, f = 0.5, p = 0, q = 0.5, giving 0x7FFF00.
  switch (sector) {
    case 0: return fRGB(v, t, p);
    case 1: return fRGB(q, v, p);
    case 2: return fRGB(p, v, t);
    case 3: return fRGB(p, q, v);
    case 4: return fRGB(t, p, v);
    case 5: return fRGB(v, p, q);
    default: return 0;
  }
}

uint32_t RuntimeCMY(double cyan, double magenta, double yellow) {
  return fRGB(1.0 - cyan, 1.0 - magenta, 1.0 - yellow);
}
}
