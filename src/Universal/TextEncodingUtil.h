// Text encodings: the encoding tags a string body carries, conversion
// between tags through iconv, the encoding two texts can share, and the
// system / keyboard / font encoding queries. Relies on ZORVstring.
#pragma once

class string;
struct stringStorage;

// Tags in the numbering of the Mac OS Text Encoding Converter.
constexpr unsigned long kEncodingMacRoman = 0;
constexpr unsigned long kEncodingUTF16 = 0x100;
constexpr unsigned long kEncodingASCII = 0x600;
constexpr unsigned long kEncodingUTF8 = 0x08000100;
constexpr unsigned long kEncodingUTF32 = 0x0C000100;
// Text whose encoding nobody stated; never converted.
constexpr unsigned long kEncodingUnknown = 0xFFFF;

// True for the UTF-16 family (0x100 to 0x1FF), whose bytes are not characters.
bool IsUTF16Family(unsigned long tag);
// True for tags whose bytes below 0x80 mean ASCII (not UTF-16/32, not EBCDIC).
bool IsASCIICompatibleEncoding(unsigned long tag);

// s converted to the tag to; s itself is left alone. A conversion that cannot
// be done returns s with its own tag: callers see failure in the tag.
string ConvertEncoding(string s, unsigned long to);
// Converts the text of a non-null body; returns a body with one reference for
// the caller: a new body tagged to (null when the result is empty), or s
// itself with one reference added when it cannot convert. Each input unit it
// cannot convert becomes one "?" of the target encoding.
stringStorage* ConvertTextUnix(stringStorage* s, unsigned long from, unsigned long to);
// Brings both texts to one encoding (in place) and returns the shared tag;
// kEncodingUnknown when there is none or a conversion failed (that text is
// then left as it was). Both pointers must be non-null.
unsigned long ConvertToSameEncoding(string* s1, string* s2);
// The tag text made of a-tagged and b-tagged text can carry without
// conversion, or kEncodingUnknown.
unsigned long CommonEncoding(unsigned long a, unsigned long b, unsigned char flag = 0);
// s converted to the encoding of the "System" font (computed once).
string ConvertToSystemEncoding(string s);
// The iconv name of a tag, or null when the tag cannot be converted.
char const* GetCodeNameFromEncoding(unsigned long tag);
// kEncodingUTF8 on this platform (computed once).
unsigned long GetSystemEncoding();
unsigned long GetKeyboardEncoding();
// kEncodingUTF8 for a non-empty name (remembered); the remembered result,
// kEncodingASCII at start, for an empty name.
unsigned long GetEncodingFromFont(string fontName);
// Splits a tag into the converter's base, variant and format.
void GetEncodingAttributes(unsigned long tag, int& base, int& variant, int& format);

#include "Universal/ZORVstring.h"
