// Math entries behind the built-in functions: 64-bit bitwise operations and
// the floating-point functions. cdecl, C linkage; Doubles on the x87 top.
#pragma once

#include <cstdint>

extern "C" {

uint64_t BitwiseAnd(uint64_t a, uint64_t b);
uint64_t BitwiseOr(uint64_t a, uint64_t b);
uint64_t BitwiseXor(uint64_t a, uint64_t b);

// acos / asin for -1 <= x <= 1, a quiet NaN outside.
double RuntimeACos(double x);
double RuntimeASin(double x);
// The C library functions of the same names.
double RuntimeATan(double x);
double RuntimeATan2(double y, double x);
double RuntimeCos(double x);
double RuntimeSin(double x);
double RuntimeTan(double x);
double RuntimeExp(double x);
double RuntimeLog(double x);  // natural
double RuntimeSqrt(double x);
double RuntimeCeil(double x);
double RuntimeFloor(double x);
// Halves away from zero.
double RuntimeRound(double x);
// x with the sign cleared when below 0; -0.0 and NaN come back unchanged.
double RuntimeAbs(double x);
// base to the power exponent (also the power operator of expressions).
double RuntimePow(double base, double exponent);
// -1, 0 or 1 as an Integer; 0 for 0 and NaN.
int32_t RuntimeSign(double x);
}

// A quiet NaN.
double NaN();
