// Number formatting: doubles to text, either by significant digits
// (doubleStr) or laid out after a picture mask (FormatNumber). Always in the
// C locale's conventions, whatever locale the host has set; the process
// locale is never changed. Relies on string (ZORVstring.h).
#pragma once

#include "Universal/ZORVstring.h"

// mode 1: fixed, with digits minus the integer digits as decimals and
// trailing zeros dropped; mode 0: exponent form with `digits` significant
// digits; mode -1: fixed for 1e-5 <= |value| <= 1e6 or zero, else exponent.
// NaN gives "NaN", infinities "inf"/"-inf". Tag kEncodingASCII.
string doubleStr(double value, long mode, unsigned long digits);

// The value laid out by the mask: sections "positive;negative;zero",
// placeholders 0 and #, grouping ",", ".", "%", "+"/"-" signs, "E"/"e"
// exponent marks, "\" escapes; any other mask character is dropped, and a
// "\" at the very end writes nothing. The result carries the mask's tag.
string FormatNumber(double value, string mask);

// Each non-null argument receives its separator: "," thousands, "."
// decimal, "/" date, ":" time (the C locale's), tagged kEncodingUTF8.
void GetDigitSeparators(string* thousands, string* decimal, string* date, string* time);

// The common conversion: fixed != 0 writes "%.<digits>f", else
// "%.<digits-1>e" with the exponent's leading zeros dropped (e+05 -> e+5);
// -0 and negative values that round to zero print unsigned, NaN as "NaN".
// Precision is clamped to 0 .. 1100 and the text is never truncated.
string StandardNumToStr(double value, int fixed, int digits);
