// UTF-8 stepping and coding, Unicode simple case mapping through the table
// in UnicodeCaseTable.inc, case-aware comparison and the white-space test.
#include "Universal/UnicodeUtil.h"

#include "Universal/IntMap.h"

namespace {

// The include is expanded twice, once per column, so row i of this table and row i of sLowerTable
// always belong to the same pair. Both mapping directions depend on that shared index.
unsigned short const sUpperTable[] = {
#define CASE_PAIR(upper, lower) upper,
#include "Universal/UnicodeCaseTable.inc"
#undef CASE_PAIR
};
unsigned short const sLowerTable[] = {
#define CASE_PAIR(upper, lower) lower,
#include "Universal/UnicodeCaseTable.inc"
#undef CASE_PAIR
};
constexpr int kCasePairs = UNICODE_CASE_PAIR_COUNT;
static_assert(kCasePairs == 724, "the case table holds the 724 pairs of Unicode 3.2");
static_assert(sizeof sUpperTable / sizeof sUpperTable[0] == kCasePairs, "upper column");
static_assert(sizeof sLowerTable / sizeof sLowerTable[0] == kCasePairs, "lower column");

// The maps hold row numbers, not characters: a hit in one column gives the row to read in the
// other. A pair index fits an unsigned short because there are only 724 rows.
struct CaseMaps {
  IntMap<unsigned short> upper;  // character with case -> pair index
  IntMap<unsigned short> lower;  // folded form -> pair index
  CaseMaps() {
    // Downwards, so a folded form shared by several pairs keeps the lowest.
    for (int i = kCasePairs - 1; i >= 0; --i) {
      upper.AddEntry(sUpperTable[i], (unsigned short)i);
      lower.AddEntry(sLowerTable[i], (unsigned short)i);
    }
  }
};

// The maps are built on the first call and shared from then on, so no static initializer elsewhere
// can meet them half built.
CaseMaps const& InitCaseMaps() {
  static CaseMaps sMaps;
  return sMaps;
}

// Bytes a lead byte announces: 1 for ASCII and for bytes that cannot lead.
int AnnouncedLength(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// Needs n from 1 to 4 and n - 1 continuation bytes already checked by SequenceLength. For E2 82 AC
// the lead gives 2, then 2 << 6 | 0x02 is 0x82, and 0x82 << 6 | 0x2C is 0x20AC.
unsigned long DecodeValid(unsigned char const* p, int n) {
  static unsigned char const kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  unsigned long c = p[0] & kLeadMask[n];
  for (int i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

// Length of the sequence at p, reading only bytes before end (or, without
// end, stopping at the first byte that is not a continuation byte).
int SequenceLength(unsigned char const* p, unsigned char const* end) {
  int n = AnnouncedLength(p[0]);
  if (n == 1) return 1;
  // This test must come before the loop, which would otherwise read past end: F0 with two bytes
  // left counts as one byte.
  if (end && end - p < n) return 1;
  for (int i = 1; i < n; ++i)
    if (!IsUTF8IntraChar(p[i])) return 1;
  return n;
}

unsigned long DecodeAt(unsigned char const* p, int n) {
  // A malformed byte stands for itself.
  return n == 1 ? p[0] : DecodeValid(p, n);
}

enum CaseOp { kUpper, kLower, kCapitalize };

unsigned long MapCase(unsigned long c, bool upper) {
  return upper ? UnicodeCharToUpper(c) : UnicodeCharToLower(c);
}

void MapUTF8(unsigned char* text, unsigned long length, unsigned char** out,
             unsigned long* outLength, CaseOp op) {
  if (!out && !outLength) return;
  // The loop writes only while o is at most result + length, and one step adds at most four bytes
  // and a zero. The last write therefore lands at index length + 4, the final byte of the array.
  unsigned char* result = new unsigned char[length + 5];
  unsigned char* o = result;
  *o = 0;
  unsigned char const* in = text;
  unsigned char const* end = text + length;
  bool upper = op != kLower;
  while (in < end) {
    int n = SequenceLength(in, end);
    // Testing between characters means a cut never splits a sequence.
    if (o > result + length) break;  // the mapping grew the text: cut it here
    unsigned long mapped;
    if (n == 1 && in[0] >= 0x80) {
      // Malformed bytes are copied, not reinterpreted.
      mapped = in[0];
      *o++ = in[0];
      *o = 0;
    } else {
      mapped = MapCase(DecodeAt(in, n), upper);
      o += UTF8Encode(mapped, o);
    }
    in += n;
    // Capitalizing starts with upper set, and each character then decides the case of the next:
    // "heLLO wORLD-x" becomes "Hello World-x", since a hyphen is not white space.
    if (op == kCapitalize) upper = UnicodeCharIsWhitespace(mapped);
  }
  if (outLength) *outLength = (unsigned long)(o - result);
  if (out)
    *out = result;
  else
    delete[] result;
}

// Maps unit by unit; an odd last byte is ignored. Six input bytes give an array of six units of
// which only the first three are set, and no terminator is added.
unsigned short* MapUCS2(UTF16Unit* text, unsigned long bytes, CaseOp op) {
  unsigned long units = bytes / 2;
  unsigned short* result = new unsigned short[bytes ? bytes : 1];
  bool upper = op != kLower;
  for (unsigned long i = 0; i < units; ++i) {
    if (op == kCapitalize) upper = i == 0 || UnicodeCharIsWhitespace(text[i - 1]);
    result[i] = (unsigned short)MapCase(text[i], upper);
  }
  return result;
}

}  // namespace

bool IsUTF8IntraChar(unsigned char b) { return (b & 0xC0) == 0x80; }

// Steps by skipping continuation bytes, without checking what the lead announced. In 41 80 80 this
// is one step, while UTF8CharLength counts only one byte at 41. A count of zero or less leaves *p
// alone.
void AdvanceUTF8(unsigned char** p, unsigned char const* end, int count) {
  unsigned char* q = *p;
  for (; count > 0 && q < end; --count) {
    ++q;
    while (q < end && IsUTF8IntraChar(*q)) ++q;
  }
  *p = q;
}

// From the middle of a character, the first step only reaches that character's own lead byte.
void BackupUTF8(unsigned char** p, unsigned char const* start, int count) {
  unsigned char* q = *p;
  for (; count > 0 && q > start; --count) {
    --q;
    while (q > start && IsUTF8IntraChar(*q)) --q;
  }
  *p = q;
}

// The ranges follow the payload bits: 7, 11, 16 and 21. 0x20AC takes the third branch and gives E2
// 82 AC. The closing zero is written even when nothing is encoded, so out is then an empty text.
int UTF8Encode(unsigned long code, unsigned char* out) {
  int n;
  if (code < 0x80) {
    out[0] = (unsigned char)code;
    n = 1;
  } else if (code < 0x800) {
    out[0] = (unsigned char)(0xC0 | (code >> 6));
    out[1] = (unsigned char)(0x80 | (code & 0x3F));
    n = 2;
  } else if (code < 0x10000) {
    out[0] = (unsigned char)(0xE0 | (code >> 12));
    out[1] = (unsigned char)(0x80 | ((code >> 6) & 0x3F));
    out[2] = (unsigned char)(0x80 | (code & 0x3F));
    n = 3;
  } else if (code < 0x200000) {
    out[0] = (unsigned char)(0xF0 | (code >> 18));
    out[1] = (unsigned char)(0x80 | ((code >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((code >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (code & 0x3F));
    n = 4;
  } else {
    n = 0;
  }
  out[n] = 0;
  return n;
}

int UTF8CharLength(unsigned char const* p, unsigned char const* end) {
  if (p >= end) return 0;
  return SequenceLength(p, end);
}

unsigned long UTF8Decode(unsigned char* p) { return DecodeAt(p, SequenceLength(p, nullptr)); }

// A zero byte is a character of length one, so *p moves past the terminator; a caller must test
// for it before calling.
unsigned long UTF8DecodeAndAdvance(unsigned char** p) {
  int n = SequenceLength(*p, nullptr);
  unsigned long c = DecodeAt(*p, n);
  *p += n;
  return c;
}

unsigned long UTF8Decode(unsigned char const* p, unsigned char const* end) {
  return DecodeAt(p, SequenceLength(p, end));
}

unsigned long UTF8DecodeAndAdvance(unsigned char const** p, unsigned char const* end) {
  int n = SequenceLength(*p, end);
  unsigned long c = DecodeAt(*p, n);
  *p += n;
  return c;
}

unsigned long UnicodeCharToUpper(unsigned long code) {
  // The columns are 16 bits wide, and the test also keeps a large code from being narrowed to a
  // small key by the cast to int.
  if (code > 0xFFFF) return code;
  unsigned short i;
  return InitCaseMaps().lower.GetEntry((int)code, i) ? sUpperTable[i] : code;
}

unsigned long UnicodeCharToLower(unsigned long code) {
  if (code > 0xFFFF) return code;
  unsigned short i;
  return InitCaseMaps().upper.GetEntry((int)code, i) ? sLowerTable[i] : code;
}

// Folding to upper case affects order as well as equality: "a" sorts after "_" (0x61 > 0x5F), but
// before it when case is ignored (0x41 < 0x5F).
int UnicodeCharCompare(unsigned long a, unsigned long b, unsigned char ignoreCase) {
  if (a == b) return 0;
  if (ignoreCase) {
    a = UnicodeCharToUpper(a);
    b = UnicodeCharToUpper(b);
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

bool UnicodeCharIsWhitespace(unsigned long code) {
  if (code >= 0x09 && code <= 0x0D) return true;
  // The range stops before the zero-width space 0x200B, which is not white space here.
  if (code >= 0x2000 && code <= 0x200A) return true;
  switch (code) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x180E:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return false;
  }
}

void UTF8ToUpper(unsigned char* text, unsigned long length, unsigned char** out,
                 unsigned long* outLength) {
  MapUTF8(text, length, out, outLength, kUpper);
}

void UTF8ToLower(unsigned char* text, unsigned long length, unsigned char** out,
                 unsigned long* outLength) {
  MapUTF8(text, length, out, outLength, kLower);
}

void UTF8Capitalize(unsigned char* text, unsigned long length, unsigned char** out,
                    unsigned long* outLength) {
  MapUTF8(text, length, out, outLength, kCapitalize);
}

// Both maps are asked, since a character may stand in only one column. An empty text is caseless.
bool UTF8IsCaseless(unsigned char* text, unsigned long length) {
  CaseMaps const& maps = InitCaseMaps();
  unsigned char const* p = text;
  unsigned char const* end = text + length;
  while (p < end) {
    unsigned long c = UTF8DecodeAndAdvance(&p, end);
    if (c <= 0xFFFF && (maps.upper.HasEntry((int)c) || maps.lower.HasEntry((int)c))) return false;
  }
  return true;
}

int UTF8StringCompare(unsigned char* a, unsigned long lengthA, unsigned char* b,
                      unsigned long lengthB, unsigned char ignoreCase) {
  unsigned char const* p = a;
  unsigned char const* q = b;
  unsigned char const* endA = a + lengthA;
  unsigned char const* endB = b + lengthB;
  while (p < endA && q < endB) {
    // Each call moves its own pointer, so the order in which the arguments are evaluated does not
    // matter.
    int r = UnicodeCharCompare(UTF8DecodeAndAdvance(&p, endA), UTF8DecodeAndAdvance(&q, endB),
                               ignoreCase);
    if (r) return r;
  }
  return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
}

// Compares units, not code points: U+10000 (D800 DC00) sorts before U+FF21 here, but after it in
// UTF8StringCompare.
int UCS2StringCompare(UTF16Unit* a, unsigned long bytesA, UTF16Unit* b,
                      unsigned long bytesB, unsigned char ignoreCase) {
  unsigned long na = bytesA / 2, nb = bytesB / 2;
  for (unsigned long i = 0; i < na && i < nb; ++i) {
    int r = UnicodeCharCompare(a[i], b[i], ignoreCase);
    if (r) return r;
  }
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// No length is returned by the UCS-2 forms: the caller keeps bytes / 2 as the count of valid
// units.
unsigned short* UCS2ToUpper(UTF16Unit* text, unsigned long bytes) {
  return MapUCS2(text, bytes, kUpper);
}

unsigned short* UCS2ToLower(UTF16Unit* text, unsigned long bytes) {
  return MapUCS2(text, bytes, kLower);
}

unsigned short* UCS2Capitalize(UTF16Unit* text, unsigned long bytes) {
  return MapUCS2(text, bytes, kCapitalize);
}
