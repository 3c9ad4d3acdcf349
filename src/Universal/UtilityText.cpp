// The text-returning routines of the utility module: the one-character
// string, one Unicode character in an encoding, number texts (always in the
// C locale) and four-character codes and bit images.
#include <string>

#include "Universal/CLocale.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/UnicodeUtil.h"
#include "Universal/ZORVstring.h"
#include "Universal/zorv_endian.h"

namespace {

string Ascii(char const* text, int n) {
  string r;
  r.ConstructFromBuffer(text, (unsigned int)n);
  r.SetEncoding(kEncodingASCII);
  return r;
}

template <typename T>
string Printed(char const* format, T value) {
  std::string text = PrintInCLocale(format, value);
  return Ascii(text.data(), (int)text.size());
}

}  // namespace

string::string(char c) : mStorage(nullptr) {
  ConstructFromBuffer(&c, 1);
  SetEncoding(kEncodingASCII);
}

string UnicodeChar(unsigned long code, unsigned long encoding) {
  if (encoding == kEncodingUTF16) {
    // Characters beyond the BMP take a surrogate pair; codes UTF-16 cannot
    // hold give the empty string.
    unsigned short units[2];
    long n = 1;
    if (code > 0x10FFFF) return string();
    if (code >= 0x10000) {
      unsigned long c = code - 0x10000;
      units[0] = (unsigned short)(0xD800 | (c >> 10));
      units[1] = (unsigned short)(0xDC00 | (c & 0x3FF));
      n = 2;
    } else {
      units[0] = (unsigned short)code;
    }
    string r;
    r.ConstructFromUTF16String(units, n);
    return r;
  }
  unsigned char bytes[5];
  int n = UTF8Encode(code, bytes);
  if (!n) return string();
  string r;
  r.ConstructFromBuffer((char const*)bytes, (unsigned int)n);
  r.SetEncoding(kEncodingUTF8);
  if (encoding == kEncodingUTF8) return r;
  return ConvertEncoding(r, encoding);
}

// Integer texts are the same in every locale; these are made by hand, as
// compiles ask for them by the hundred thousand (temporary names).
string ultoa(long v) {
  char text[24];
  char* p = text + sizeof text;
  unsigned long u = v < 0 ? 0ul - (unsigned long)v : (unsigned long)v;
  do *--p = char('0' + u % 10); while (u /= 10);
  if (v < 0) *--p = '-';
  return Ascii(p, int(text + sizeof text - p));
}

string ulltoa(long long v) { return Printed("%lld", v); }
string uulltoa(unsigned long long v) { return Printed("%llu", v); }

string udtoa(double value, unsigned char exponentForm) {
  if (value == 0) value = 0.0;  // -0.0 is written as 0
  return Printed(exponentForm ? "%e" : "%g", value);
}

string ultohexa(unsigned long v) {
  char text[2 * sizeof v + 8];
  char* end = text + sizeof text;
  char* p = end;
  do {
    *--p = "0123456789ABCDEF"[v & 0xF];
    v >>= 4;
  } while (v || end - p < 8);
  return Ascii(p, int(end - p));
}

string FourCharCodeToString(unsigned long code) {
  unsigned long big = uhtonl(code);
  string r;
  r.ConstructFromBuffer((char const*)&big, 4);
  r.SetEncoding(kEncodingMacRoman);
  return r;
}

unsigned long StringToFourCharCode(string s) {
  string m = ConvertEncoding(s, kEncodingMacRoman);
  if (m.Length() != 4) return 0x3F3F3F3Ful;  // "????"
  return ReadLongAsBits((unsigned char const*)m.CString());
}

string WriteShortAsBits(unsigned short v) {
  return string((char)(v & 0xFF)) + string((char)(v >> 8));
}

string WriteLongAsBits(unsigned long v) {
  return string((char)(v >> 24)) + string((char)(v >> 16)) + string((char)(v >> 8)) +
         string((char)v);
}

unsigned short ReadShortAsBits(unsigned char const* p) {
  return (unsigned short)(p[0] + 256 * p[1]);
}

unsigned long ReadLongAsBits(unsigned char const* p) {
  return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) |
         p[3];
}
