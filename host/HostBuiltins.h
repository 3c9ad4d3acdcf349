// The built-in functions the host supplies to scripts (the rest are the
// engine's own), and the host-only runtime entries. String arguments and
// results are string bodies (0 = empty); every result body carries one
// reference for the caller; arguments keep theirs.
//
// Character forms read the text as UTF-8 and count characters; the B forms
// count bytes and keep the text's own tag. Positions count from 1. The
// character forms of the searches (InStr, Replace, ReplaceAll, CountFields,
// NthField, Split) ignore case, the B forms and StrComp mode 0 do not.
// Searches are linear in their input; a result too large to allocate
// raises the engine's nil-object exception and yields 0. Nothing here
// throws or longjmps out.
#pragma once

#include <cstdint>

#include "Common/RuntimeArrayFoundation.h"
#include "Universal/ZORVstring.h"

using Text = stringStorage*;

// Lengths: characters / bytes.
int32_t HostLen(Text s);
int32_t HostLenB(Text s);
// The first character's code point / first byte; 0 for the empty text.
int32_t HostAsc(Text s);
int32_t HostAscB(Text s);
// The character of a code point (empty outside Unicode or for a surrogate);
// the byte of the low 8 bits.
Text HostChr(int32_t code);
Text HostChrB(int32_t code);
Text HostUppercase(Text s);
Text HostLowercase(Text s);
// Upper case at the start and after white space, lower case elsewhere.
Text HostTitlecase(Text s);
// Spaces and tabs off both ends / the start / the end.
Text HostTrim(Text s);
Text HostLTrim(Text s);
Text HostRTrim(Text s);
// Counts below 0 give the empty text; counts past the end stop there.
Text HostLeft(Text s, int32_t count);
Text HostLeftB(Text s, int32_t count);
Text HostRight(Text s, int32_t count);
Text HostRightB(Text s, int32_t count);
// From position start (below 1 counts as 1) for count units / to the end.
Text HostMid3(Text s, int32_t start, int32_t count);
Text HostMidB3(Text s, int32_t start, int32_t count);
Text HostMid2(Text s, int32_t start);
Text HostMidB2(Text s, int32_t start);

// Position of needle at or after start (0 and below count as 1), 0 when
// absent or when the needle is empty.
int32_t HostInStr(int32_t start, Text haystack, Text needle);
int32_t HostInStrB(int32_t start, Text haystack, Text needle);
int32_t HostExtendsInStr(Text haystack, int32_t start, Text needle);
int32_t HostExtendsInStrB(Text haystack, int32_t start, Text needle);
// The first / every occurrence, left to right without overlap; an empty
// old text gives the source back.
Text HostReplace(Text source, Text oldText, Text newText);
Text HostReplaceAll(Text source, Text oldText, Text newText);
Text HostReplaceB(Text source, Text oldText, Text newText);
Text HostReplaceAllB(Text source, Text oldText, Text newText);
// Fields between delimiters: occurrences + 1 (1 for an empty delimiter).
int32_t HostCountFields(Text text, Text delimiter);
// Field index from 1; "" out of range. An empty delimiter makes the whole
// text field 1.
Text HostNthField(Text text, Text delimiter, int32_t index);
// A one-dimensional String array of CountFields elements.
RuntimeArrayObject* HostSplit(Text source, Text delimiter);
// The elements with the delimiter between them; a nil array raises nil object.
Text HostJoin(RuntimeArrayObject* fields, Text delimiter);
// -1, 0, 1 by code points: mode 0 exactly, any other mode ignoring case.
int32_t HostStrComp(Text a, Text b, int32_t mode);

// Number texts in the C locale: up to 7 significant digits, fixed notation
// from 1e-5 to 1e6, exponent form beyond.
Text HostStr(double value);
// A number at the start of the text ("&h", "&o", "&b" prefixes too), else 0.
double HostVal(Text s);
// The value laid out by the mask; an empty mask gives Str's text.
Text HostFormat(double value, Text mask);
// Digits of the value as an unsigned 32-bit number, upper case.
Text HostHex(int32_t value);
Text HostOct(int32_t value);
Text HostBin(int32_t value);
// Over val1, val2 and the elements of others (nil for none); NaN is skipped
// unless every value is NaN.
double HostMax(double val1, double val2, RuntimeArrayObject* others);
double HostMin(double val1, double val2, RuntimeArrayObject* others);
// Sixtieths of a second / microseconds since the host started.
int32_t HostTicks();
double HostMicroseconds();
// -1, 0 or 1 as a Double (the declaration's result type).
double HostSign(double value);

// Host-only runtime entries.
// The sign of the text comparison that constant folding uses (ignoring case).
int32_t HostRuntimeStringCompare(Text a, Text b);
// Libraries are never opened: always 0.
void* HostLoadFunctionPointerFromLibrary(Text functionName, Text libraryName);
// Raises the nil-object exception.
void HostRuntimeNilObject();
void HostDebuggerHook();
void HostDisableAutoWaitCursor();
void HostEnableAutoWaitCursor();
