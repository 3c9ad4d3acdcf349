// Built-in functions over one text: lengths, character codes, case,
// trimming and substrings.
#include <algorithm>

#include "host/BuiltinSupport.h"
#include "host/HostBuiltins.h"

namespace {

// count units from unit `first` (both clamped to the text).
Text Slice(Text s, int64_t first, int64_t count, bool chars) {
  // first must not be negative, because it is cast to unsigned below; the callers clamp it.
  if (!s || count <= 0) return nullptr;
  try {
    TextUnits text(s, chars);
    // Two skips turn unit counts into byte offsets. For "héllo" in UTF-8 with first 1 and count 2,
    // from is 1 and to is 4, which cuts out "él".
    text.Skip((uint64_t)first);
    uint32_t from = text.Position();
    text.Skip((uint64_t)count);
    uint32_t to = text.Position();
    // When the slice covers the whole text, the body already held is handed over instead of
    // building another from its bytes.
    if (from == 0 && to == text.Length()) return text.Text().ExtractStringStorage();
    return NewText(text.Bytes() + from, to - from, text.Encoding());
  } catch (...) {
    return RaiseForFailedText();
  }
}

// Skip stops at the end of the text, so the largest count walks all of it and leaves the length in
// Index().
int64_t Units(Text s, bool chars) {
  TextUnits text(s, chars);
  text.Skip(UINT64_MAX);
  return (int64_t)text.Index();
}

Text Right(Text s, int32_t count, bool chars) {
  if (count <= 0) return nullptr;
  try {
    int64_t n = Units(s, chars);
    // The inner min keeps the start from going negative. With 5 units, a count of 2 starts at 3,
    // and a count of 9 starts at 0 and takes everything.
    return Slice(s, n - std::min<int64_t>(count, n), count, chars);
  } catch (...) {
    return RaiseForFailedText();
  }
}

using CaseMapper = void (*)(unsigned char*, unsigned long, unsigned char**, unsigned long*);

// The mapper hands back an array that this function owns. NewText copies the bytes, so the array
// can be freed before returning; if out is still null, delete[] does nothing.
Text MapCase(Text s, CaseMapper mapper) {
  if (!s) return nullptr;
  try {
    string utf8 = Utf8Of(s);
    unsigned char* out = nullptr;
    unsigned long outLength = 0;
    mapper(reinterpret_cast<unsigned char*>(utf8.CString()), (unsigned long)utf8.Length(), &out,
           &outLength);
    Text result = NewText(reinterpret_cast<char const*>(out), outLength, kEncodingUTF8);
    delete[] out;
    return result;
  } catch (...) {
    return RaiseForFailedText();
  }
}

// The trimmer works on the UTF-8 form, so the result may carry a different tag from the argument.
Text Trimmed(Text s, string (*trimmer)(string)) {
  if (!s) return nullptr;
  try {
    return trimmer(Utf8Of(s)).ExtractStringStorage();
  } catch (...) {
    return RaiseForFailedText();
  }
}

}  // namespace

int32_t HostLen(Text s) {
  try {
    return (int32_t)Units(s, true);
  } catch (...) {
    // Counting characters may need a converted copy; if that throws, the byte count is the answer
    // instead.
    return (int32_t)HostLenB(s);
  }
}

int32_t HostLenB(Text s) { return s ? (int32_t)s->length : 0; }

int32_t HostAsc(Text s) {
  if (!s || !s->length) return 0;
  try {
    string utf8 = Utf8Of(s);
    unsigned char const* p = reinterpret_cast<unsigned char const*>(utf8.CString());
    return (int32_t)UTF8Decode(p, p + utf8.Length());
  } catch (...) {
    return HostAscB(s);
  }
}

// The unsigned cast keeps high bytes positive: 0xE9 gives 233, not -23.
int32_t HostAscB(Text s) { return s && s->length ? (unsigned char)s->CString()[0] : 0; }

Text HostChr(int32_t code) {
  // Surrogates are refused because UTF-8 has no valid form for them.
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return nullptr;
  unsigned char bytes[5];
  int n = UTF8Encode((unsigned long)code, bytes);
  return NewText(reinterpret_cast<char const*>(bytes), (uint64_t)n, kEncodingUTF8);
}

Text HostChrB(int32_t code) {
  char byte = (char)(code & 0xFF);
  // A high byte alone says nothing about its encoding, so it is left untagged. A code of 321 keeps
  // only its low byte, 65, and gives "A".
  return NewText(&byte, 1, (unsigned char)byte < 0x80 ? kEncodingASCII : kEncodingUnknown);
}

Text HostUppercase(Text s) { return MapCase(s, UTF8ToUpper); }
Text HostLowercase(Text s) { return MapCase(s, UTF8ToLower); }
Text HostTitlecase(Text s) { return MapCase(s, UTF8Capitalize); }

Text HostTrim(Text s) { return Trimmed(s, trim); }
Text HostLTrim(Text s) { return Trimmed(s, ltrim); }
Text HostRTrim(Text s) { return Trimmed(s, rtrim); }

Text HostLeft(Text s, int32_t count) { return Slice(s, 0, count, true); }
Text HostLeftB(Text s, int32_t count) { return Slice(s, 0, count, false); }
Text HostRight(Text s, int32_t count) { return Right(s, count, true); }
Text HostRightB(Text s, int32_t count) { return Right(s, count, false); }

Text HostMid3(Text s, int32_t start, int32_t count) {
  // Clamping before subtracting avoids overflow at the lowest int32_t; starts of 0 and 1 both give
  // offset 0.
  return Slice(s, std::max(start, 1) - 1, count, true);
}
Text HostMidB3(Text s, int32_t start, int32_t count) {
  return Slice(s, std::max(start, 1) - 1, count, false);
}
// INT64_MAX stands for "to the end", as Skip stops there.
Text HostMid2(Text s, int32_t start) { return Slice(s, std::max(start, 1) - 1, INT64_MAX, true); }
Text HostMidB2(Text s, int32_t start) { return Slice(s, std::max(start, 1) - 1, INT64_MAX, false); }
