// 64-bit integer and Currency arithmetic and the conversions between 64-bit
// integers, Currency and floating point that generated code leaves to calls.
// Currency is a signed 64-bit integer holding the value times 10000.
// cdecl, C linkage: 64-bit results in EDX:EAX, Double results on the x87 top.
// Nothing here traps: overflow wraps, out-of-range float conversions give the
// integer-indefinite value (the most negative integer of the width).
#pragma once

#include <cstdint>

extern "C" {

// Low 64 bits of a x b (one operation under two names).
int64_t RuntimeMulSInt64(int64_t a, int64_t b);
uint64_t RuntimeMulUInt64(uint64_t a, uint64_t b);
// Quotient truncated toward zero; by 0 gives 0; the minimum by -1 wraps to the minimum.
int64_t RuntimeDivSInt64(int64_t a, int64_t b);
uint64_t RuntimeDivUInt64(uint64_t a, uint64_t b);
// Remainder with the sign of a; by 0 gives a; by -1 gives 0.
int64_t RuntimeModSInt64(int64_t a, int64_t b);
uint64_t RuntimeModUInt64(uint64_t a, uint64_t b);
// a shifted by the low six bits of n's low word.
int64_t RuntimeShiftLeftInt64(int64_t a, int64_t n);
// Arithmetic (sign-filling) right shift, for Int64 operands.
int64_t RuntimeShiftRightInt64(int64_t a, int64_t n);
// Logical right shift, for UInt64 operands.
uint64_t RuntimeShiftRightUInt64(uint64_t a, int64_t n);

// (a x b) / 10000, truncated; the product wraps at 64 bits.
int64_t RuntimeMulCurrency(int64_t a, int64_t b);
// (a x 10000) / b, truncated; by 0 gives 0.
int64_t RuntimeDivCurrency(int64_t a, int64_t b);

double RuntimeCvtSInt32ToReal64(int32_t v);
double RuntimeCvtUInt32ToReal64(uint32_t v);
// Nearest Double.
double RuntimeCvtSInt64ToReal64(int64_t v);
double RuntimeCvtUInt64ToReal64(uint64_t v);

// v x 10000 (wrapping at 64 bits for the 64-bit forms).
int64_t RuntimeCvtSInt32ToCurrency(int32_t v);
int64_t RuntimeCvtUInt32ToCurrency(uint32_t v);
int64_t RuntimeCvtSInt64ToCurrency(int64_t v);
int64_t RuntimeCvtUInt64ToCurrency(uint64_t v);

// Truncation toward zero. Int32: out of range or NaN gives the minimum.
// UInt32: low word of the Int64 conversion. Int64: out of range or NaN gives
// the minimum. UInt64: values from 2^63 get the top bit set.
int32_t RuntimeCvtReal32ToSInt32(float v);
uint32_t RuntimeCvtReal32ToUInt32(float v);
int64_t RuntimeCvtReal32ToSInt64(float v);
uint64_t RuntimeCvtReal32ToUInt64(float v);
int32_t RuntimeCvtReal64ToSInt32(double v);
uint32_t RuntimeCvtReal64ToUInt32(double v);
int64_t RuntimeCvtReal64ToSInt64(double v);
uint64_t RuntimeCvtReal64ToUInt64(double v);
// round(v x 10000), halves away from zero; out of range or NaN gives the minimum.
int64_t RuntimeCvtReal32ToCurrency(float v);
int64_t RuntimeCvtReal64ToCurrency(double v);

// Scaled value / 10000, truncated toward zero, cut to the width.
int32_t RuntimeCvtCurrencyToSInt32(int64_t c);
uint32_t RuntimeCvtCurrencyToUInt32(int64_t c);
int64_t RuntimeCvtCurrencyToSInt64(int64_t c);
uint64_t RuntimeCvtCurrencyToUInt64(int64_t c);
double RuntimeCvtCurrencyToReal64(int64_t c);
}
