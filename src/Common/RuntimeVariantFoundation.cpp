// Variant record readers, writers, queries, hash and equality (see header).
// Numbers in texts are read in the C locale, whatever locale the host set.
#include "Common/RuntimeVariantFoundation.h"

#include <cstdio>
#include <cstring>

#include "Common/RuntimeInt64Foundation.h"
#include "Universal/FormatNumber.h"
#include "Universal/utility.h"

namespace {

// Packs typed values into records, converts them back on request, and hashes and compares them.
// The value setters go through Store, and the getters switch on the type code and read the bytes
// back with Word, DoubleOf or BodyOf. Numbers in text pass through DuplicateVal, which picks a
// digit reader or uatod; TextToInt32 adds the narrowing to 32 bits. VariantHash and VariantEqual
// depend on each other: records that compare equal have to hash alike, so change them together.
int32_t Word(VariantData const* v) { return (int32_t)v->value[0]; }

// The value words start at offset 4 of the record and are only 4-byte aligned, so the double is
// copied out instead of being read through a cast pointer.
double DoubleOf(VariantData const* v) {
  double d;
  std::memcpy(&d, v->value, sizeof d);
  return d;
}

// The pointer is rebuilt from the first word alone, so the record layout relies on pointers of
// four bytes.
stringStorage* BodyOf(VariantData const* v) { return (stringStorage*)(uintptr_t)v->value[0]; }

// Copies just size bytes, at most twelve; the value bytes after them keep their earlier contents.
void Store(VariantData* v, int32_t type, void const* bytes, unsigned size) {
  v->type = type;
  std::memcpy(v->value, bytes, size);
}

// An "&" literal is a 32-bit pattern: "&hFFFFFFFF" is -1, not an overflow.
bool IsBitsLiteral(char const* p, long n) {
  if (n < 2 || p[0] != '&') return false;
  char c = p[1];
  return c == 'h' || c == 'H' || c == 'o' || c == 'O' || c == 'b' || c == 'B';
}

int32_t TextToInt32(string text) {
  string utf8 = text.GetUTF8String();
  // The cast goes through uint32_t because a pattern above 7FFFFFFF does not fit a signed
  // conversion from double. Other text takes the ordinary double-to-integer conversion.
  if (IsBitsLiteral(utf8.CString(), utf8.Length())) return (int32_t)(uint32_t)DuplicateVal(utf8);
  return RuntimeCvtReal64ToSInt32(DuplicateVal(utf8));
}

uint32_t DigitsIn(string const& text, uint32_t base) {
  uint32_t value = 0;
  char const* p = text.CString();
  for (long i = 0, n = text.Length(); i < n; ++i) {
    unsigned char c = (unsigned char)p[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'Z')
      digit = 10 + (c - 'A');
    else if (base == 16 && c >= 'a' && c <= 'z')
      digit = 10 + (c - 'a');
    else
      continue;
    // Base 16 is exempt because letters after F count too: "1G" gives 1 * 16 + 16 = 32. In base 8,
    // "1927" skips the 9 and gives 87.
    if (base != 16 && digit >= base) continue;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

double DuplicateVal(string text) {
  string utf8 = text.GetUTF8String();
  char const* p = utf8.CString();
  // A lone "&" has no base letter and goes to uatod like other text.
  if (utf8.Length() > 1 && p[0] == '&') {
    string digits = mid(utf8, 2);
    switch (p[1]) {
      case 'h': case 'H': return HexVal(digits);
      case 'o': case 'O': return OctVal(digits);
      case 'b': case 'B': return BinVal(digits);
      default: return 0.0;
    }
  }
  return uatod(p);
}

uint32_t HexVal(string text) { return DigitsIn(text, 16); }
uint32_t OctVal(string text) { return DigitsIn(text, 8); }
uint32_t BinVal(string text) { return DigitsIn(text, 2); }

// Works on raw bytes, so callers wanting one hash for a text in several encodings must convert it
// first. For "ab" the folded bytes are 65 and 66: 65 * 4 = 260, and 260 ^ 66 = 326.
int32_t hashString(string text) {
  uint32_t hash = 0;
  char const* p = text.CString();
  for (long i = 0, n = text.Length(); i < n; ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') c = (char)(c - 0x20);
    hash = (hash << 2) ^ (uint32_t)(int32_t)(signed char)c;
  }
  return (int32_t)hash;
}

int GetVariantInteger(VariantData* v, int& out) {
  out = 0;
  if (!v) return 1;
  // A record of kind kVariantNil reaches the default and fails, unlike a null pointer, which has
  // already succeeded with 0.
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor: out = Word(v); return 1;
    case kVariantDouble: out = RuntimeCvtReal64ToSInt32(DoubleOf(v)); return 1;
    case kVariantString: out = TextToInt32(string(BodyOf(v))); return 1;
    case kVariantBoolean: out = Word(v) != 0; return 1;
    default: return 0;
  }
}

// As an Integer, except that True is white.
int GetVariantColor(VariantData* v, int& out) {
  int ok = GetVariantInteger(v, out);
  // A null record also gives ok = 1, so v is tested again before its type is read.
  if (ok && v && v->type == kVariantBoolean && out) out = 0xFFFFFF;
  return ok;
}

int GetVariantBoolean(VariantData* v, int& out) {
  out = 0;
  if (!v) return 1;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor: out = Word(v) != 0; return 1;
    case kVariantDouble: out = DoubleOf(v) != 0.0; return 1;  // NaN is true
    case kVariantString: {
      string text(BodyOf(v));
      // Only these two texts count as true; the text "2" gives 0 although the Integer 2 gives 1.
      out = text.Compare(string("true")) == 0 || text.Compare(string("1")) == 0;
      return 1;
    }
    // Passed on as stored, so a true value can be a non-zero number other than 1.
    case kVariantBoolean: out = Word(v); return 1;
    default: return 0;
  }
}

int GetVariantDouble(VariantData* v, double& out) {
  out = 0.0;
  if (!v) return 1;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor: out = Word(v); return 1;
    case kVariantDouble: out = DoubleOf(v); return 1;
    case kVariantString: out = DuplicateVal(string(BodyOf(v))); return 1;
    case kVariantBoolean: out = Word(v) ? 1.0 : 0.0; return 1;
    default: return 0;
  }
}

int GetVariantString(VariantData* v, string& out) {
  out = string();
  if (!v) return 1;
  switch (v->type) {
    case kVariantInteger:
    case kVariantColor: {
      // The longest result, "-2147483648", needs 12 bytes with its terminator.
      char text[16];
      std::snprintf(text, sizeof text, "%ld", (long)Word(v));
      out = string(text);
      return 1;
    }
    case kVariantDouble: out = doubleStr(DoubleOf(v), -1, 7); return 1;
    case kVariantString: out = string(BodyOf(v)); return 1;
    case kVariantBoolean: out = string(Word(v) ? "True" : "False"); return 1;
    default: return 0;
  }
}

int GetVariantObject(VariantData* v, void*& out) {
  out = nullptr;
  if (!v) return 1;
  if (v->type != kVariantObject) return 0;
  out = (void*)(uintptr_t)v->value[0];
  return 1;
}

extern "C" {

void SetIntegerVariant(int32_t value, VariantData* v) {
  if (v) Store(v, kVariantInteger, &value, 4);
}
void SetColorVariant(uint32_t value, VariantData* v) {
  if (v) Store(v, kVariantColor, &value, 4);
}
void SetBooleanVariant(int32_t value, VariantData* v) {
  if (v) Store(v, kVariantBoolean, &value, 4);
}
void SetDoubleVariant(double value, VariantData* v) {
  if (v) Store(v, kVariantDouble, &value, 8);
}
void SetStringVariant(stringStorage* value, VariantData* v) {
  if (v) Store(v, kVariantString, &value, sizeof value);
}
void SetObjectVariant(void* value, VariantData* v) {
  if (v) Store(v, kVariantObject, &value, sizeof value);
}
void SetNilVariant(VariantData* v) {
  if (v) v->type = kVariantNil;
}

int32_t VarType(VariantData* v) { return v ? v->type : kVariantNil; }

int32_t IsNumeric(VariantData* v) {
  return v && (v->type == kVariantInteger || v->type == kVariantDouble);
}

int32_t IsNull(VariantData* v) { return !v || v->type == kVariantNil; }

int32_t VariantHash(VariantData* v) {
  if (!v || v->type == kVariantNil) return 0;
  // Equal Strings in different encodings compare equal, so hash one form.
  if (v->type == kVariantString) return hashString(string(BodyOf(v)).GetUTF8String());
  uint32_t w1 = v->value[0];
  // Swaps the halves of the first word, so Integer 5 with zero padding hashes to 0x00050000. The
  // right shift is signed, so a negative word sets the whole upper half to ones.
  uint32_t mixed = (w1 << 16) | (uint32_t)((int32_t)w1 >> 16);
  return (int32_t)(mixed ^ v->value[1] ^ v->value[2]);
}

int32_t VariantEqual(VariantData* a, VariantData* b) {
  if (a == b) return 1;
  // No conversion between kinds takes place: Integer 1 and Double 1.0 are unequal.
  if (!a || !b || a->type != b->type) return 0;
  if (a->type == kVariantString) return string(BodyOf(a)) == string(BodyOf(b));
  // Doubles are compared by bit pattern, so 0.0 and -0.0 differ while a NaN equals an identical
  // NaN.
  return std::memcmp(a->value, b->value, sizeof a->value) == 0;
}
}
