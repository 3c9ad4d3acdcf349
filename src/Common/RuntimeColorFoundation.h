// Color entries: component readers for a color's members and the RGB, HSV
// and CMY constructors. A color is 0x00RRGGBB; the readers ignore the top
// byte and the constructors leave it 0. cdecl, C linkage; Doubles on the x87 top.
#pragma once

#include <cstdint>

extern "C" {

// Component bytes, 0 to 255.
int32_t readColorRed(uint32_t color);
int32_t readColorGreen(uint32_t color);
int32_t readColorBlue(uint32_t color);
// Hue (0 red, 1/3 green, 2/3 blue), saturation and value, each 0 to 1.
double readColorHue(uint32_t color);
double readColorSaturation(uint32_t color);
double readColorValue(uint32_t color);
// (255 - component) / 255.
double readColorCyan(uint32_t color);
double readColorMagenta(uint32_t color);
double readColorYellow(uint32_t color);

// Components clamped to 0..255.
uint32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue);
// Hue outside [0, 1) counts as 0; a NaN hue gives black.
uint32_t RuntimeHSV(double hue, double saturation, double value);
// fRGB(1 - c, 1 - m, 1 - y).
uint32_t RuntimeCMY(double cyan, double magenta, double yellow);
}

// r, g, b in 0..1 to hue, saturation and value in 0..1.
void RGBtoHSV(double r, double g, double b, double* h, double* s, double* v);
// Components in 0..1: each x 255, truncated, clamped to 0..255 (NaN gives 0).
uint32_t fRGB(double r, double g, double b);
