// Built-in functions that search a text: InStr, Replace, ReplaceAll,
// CountFields, NthField, Split, and Join and StrComp beside them. Every
// search runs the Knuth-Morris-Pratt matcher over the text's units (code
// points folded to upper case, or bytes), so the work is linear in the
// input whatever the needle.
#include <algorithm>
#include <vector>

#include "host/BuiltinSupport.h"
#include "host/EngineRuntime.h"
#include "host/HostBuiltins.h"

namespace {

constexpr uint32_t kNone = ~uint32_t(0);

// A text as units with the byte offset of each unit (one more for the end).
struct Units {
  string bytesText;  // the bytes the offsets point into
  std::vector<uint32_t> units;
  std::vector<uint32_t> offsets;
  unsigned long encoding;

  Units(Text s, bool chars) {
    if (chars) {
      CharText text(s);
      bytesText = text.utf8;
      offsets = std::move(text.offsets);
      units.reserve(offsets.size());
      for (size_t i = 0; i + 1 < offsets.size(); ++i)
        units.push_back((uint32_t)UnicodeCharToUpper(UTF8Decode(text.bytes + offsets[i], text.bytes + offsets[i + 1])));
      encoding = kEncodingUTF8;
    } else {
      bytesText = string(s);
      uint32_t n = s ? s->length : 0;
      units.reserve(n);
      offsets.reserve(n + 1);
      for (uint32_t i = 0; i < n; ++i) {
        units.push_back((unsigned char)bytesText.CString()[i]);
        offsets.push_back(i);
      }
      offsets.push_back(n);
      encoding = s ? s->encoding : kEncodingUTF8;
    }
  }
  uint32_t Count() const { return (uint32_t)units.size(); }
  char const* Bytes(uint32_t unit) const { return bytesText.CString() + offsets[unit]; }
  uint32_t BytesBetween(uint32_t from, uint32_t to) const { return offsets[to] - offsets[from]; }
};

// Finds a needle again and again, each search starting where it is told.
class Matcher {
 public:
  explicit Matcher(std::vector<uint32_t> const& needle) : mNeedle(needle), mFail(needle.size(), 0) {
    for (size_t i = 1, k = 0; i < needle.size(); ++i) {
      while (k > 0 && needle[i] != needle[k]) k = mFail[k - 1];
      if (needle[i] == needle[k]) ++k;
      mFail[i] = (uint32_t)k;
    }
  }

  // The first unit of the first match at or after from, or kNone.
  uint32_t Find(std::vector<uint32_t> const& text, uint32_t from) const {
    size_t m = mNeedle.size();
    if (m == 0) return kNone;
    for (size_t i = from, k = 0; i < text.size(); ++i) {
      while (k > 0 && text[i] != mNeedle[k]) k = mFail[k - 1];
      if (text[i] == mNeedle[k] && ++k == m) return (uint32_t)(i + 1 - m);
    }
    return kNone;
  }

 private:
  std::vector<uint32_t> const& mNeedle;
  std::vector<uint32_t> mFail;
};

int32_t InStr(int32_t start, Text haystack, Text needle, bool chars) {
  if (!needle || !haystack) return 0;
  try {
    Units text(haystack, chars), pattern(needle, chars);
    uint32_t from = (uint32_t)std::max(start, 1) - 1;
    if (from >= text.Count()) return 0;
    uint32_t at = Matcher(pattern.units).Find(text.units, from);
    return at == kNone ? 0 : (int32_t)at + 1;
  } catch (...) {
    RaiseEngineNilObject();
    return 0;
  }
}

// Every match start, left to right without overlap; at most `limit`.
std::vector<uint32_t> Matches(Units const& text, Units const& pattern, uint32_t limit) {
  std::vector<uint32_t> found;
  Matcher matcher(pattern.units);
  for (uint32_t from = 0; found.size() < limit;) {
    uint32_t at = matcher.Find(text.units, from);
    if (at == kNone) break;
    found.push_back(at);
    from = at + pattern.Count();
  }
  return found;
}

Text Replace(Text source, Text oldText, Text newText, bool chars, uint32_t limit) {
  if (!source) return nullptr;
  if (!oldText) return string(source).ExtractStringStorage();
  try {
    Units text(source, chars), pattern(oldText, chars);
    std::vector<uint32_t> at = Matches(text, pattern, limit);
    if (at.empty()) return string(source).ExtractStringStorage();
    string replacement = chars ? Utf8Of(newText) : string(newText);
    uint64_t size = (uint64_t)text.BytesBetween(0, text.Count()) + (uint64_t)at.size() * replacement.Length();
    for (uint32_t a : at) size -= text.BytesBetween(a, a + pattern.Count());
    if (size > kMaxResultBytes) return RaiseForFailedText();
    Text result = NewText(nullptr, size, text.encoding);
    if (!result) return nullptr;
    char* out = result->CString();
    uint32_t done = 0;
    auto copy = [&out](char const* p, uint32_t n) {
      std::copy(p, p + n, out);
      out += n;
    };
    for (uint32_t a : at) {
      copy(text.Bytes(done), text.BytesBetween(done, a));
      copy(replacement.CString(), (uint32_t)replacement.Length());
      done = a + pattern.Count();
    }
    copy(text.Bytes(done), text.BytesBetween(done, text.Count()));
    return result;
  } catch (...) {
    return RaiseForFailedText();
  }
}

// The fields of text between delimiters, as unit ranges [first, end).
std::vector<std::pair<uint32_t, uint32_t>> Fields(Units const& text, Units const& delimiter) {
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  uint32_t first = 0;
  if (delimiter.Count() > 0)
    for (uint32_t at : Matches(text, delimiter, kNone)) {
      fields.emplace_back(first, at);
      first = at + delimiter.Count();
    }
  fields.emplace_back(first, text.Count());
  return fields;
}

Text FieldText(Units const& text, std::pair<uint32_t, uint32_t> field) {
  return NewText(text.Bytes(field.first), text.BytesBetween(field.first, field.second), text.encoding);
}

}  // namespace

int32_t HostInStr(int32_t start, Text haystack, Text needle) { return InStr(start, haystack, needle, true); }
int32_t HostInStrB(int32_t start, Text haystack, Text needle) { return InStr(start, haystack, needle, false); }
int32_t HostExtendsInStr(Text haystack, int32_t start, Text needle) { return InStr(start, haystack, needle, true); }
int32_t HostExtendsInStrB(Text haystack, int32_t start, Text needle) {
  return InStr(start, haystack, needle, false);
}

Text HostReplace(Text source, Text oldText, Text newText) { return Replace(source, oldText, newText, true, 1); }
Text HostReplaceAll(Text source, Text oldText, Text newText) {
  return Replace(source, oldText, newText, true, kNone);
}
Text HostReplaceB(Text source, Text oldText, Text newText) { return Replace(source, oldText, newText, false, 1); }
Text HostReplaceAllB(Text source, Text oldText, Text newText) {
  return Replace(source, oldText, newText, false, kNone);
}

int32_t HostCountFields(Text text, Text delimiter) {
  if (!delimiter || !text) return 1;
  try {
    Units units(text, true), delim(delimiter, true);
    return (int32_t)Matches(units, delim, kNone).size() + 1;
  } catch (...) {
    RaiseEngineNilObject();
    return 0;
  }
}

Text HostNthField(Text text, Text delimiter, int32_t index) {
  if (index < 1 || !text) return nullptr;
  if (!delimiter) return index == 1 ? string(text).ExtractStringStorage() : nullptr;
  try {
    Units units(text, true), delim(delimiter, true);
    auto fields = Fields(units, delim);
    if ((uint32_t)index > fields.size()) return nullptr;
    return FieldText(units, fields[index - 1]);
  } catch (...) {
    return RaiseForFailedText();
  }
}

RuntimeArrayObject* HostSplit(Text source, Text delimiter) {
  if (!Engine().createArray) return nullptr;
  try {
    Units units(source, true), delim(delimiter, true);
    auto fields = Fields(units, delim);
    RuntimeArrayObject* array =
        Engine().createArray(1, kArrayElement_ArrayOfString, (int32_t)fields.size() - 1);
    if (!array || !array->buffer) return array;
    Text* elements = static_cast<Text*>(array->buffer);
    for (size_t i = 0; i < fields.size(); ++i) elements[i] = FieldText(units, fields[i]);
    return array;
  } catch (...) {
    RaiseEngineNilObject();
    return nullptr;
  }
}

Text HostJoin(RuntimeArrayObject* fields, Text delimiter) {
  if (!fields) return RaiseForFailedText();
  if (!fields->buffer) return nullptr;
  try {
    Text const* elements = static_cast<Text const*>(fields->buffer);
    // The buffer may hold spare room beyond the bounds.
    uint64_t count = 1;
    for (int32_t d = 0; d < fields->dimensions; ++d) count *= (uint64_t)(fields->upperBounds[d] + 1);
    count = std::min<uint64_t>(count, (uint32_t)fields->bufferLength / sizeof(Text));
    string delim = Utf8Of(delimiter);
    std::vector<string> pieces;
    pieces.reserve(count);
    uint64_t size = count ? (uint64_t)(count - 1) * delim.Length() : 0;
    for (uint64_t i = 0; i < count; ++i) {
      pieces.push_back(Utf8Of(elements[i]));
      size += pieces.back().Length();
    }
    if (size > kMaxResultBytes) return RaiseForFailedText();
    Text result = NewText(nullptr, size, kEncodingUTF8);
    if (!result) return nullptr;
    char* out = result->CString();
    for (uint64_t i = 0; i < count; ++i) {
      if (i) out = std::copy(delim.CString(), delim.CString() + delim.Length(), out);
      out = std::copy(pieces[i].CString(), pieces[i].CString() + pieces[i].Length(), out);
    }
    return result;
  } catch (...) {
    return RaiseForFailedText();
  }
}

int32_t HostStrComp(Text a, Text b, int32_t mode) {
  try {
    string x = Utf8Of(a), y = Utf8Of(b);
    int r = UTF8StringCompare(reinterpret_cast<unsigned char*>(x.CString()), (unsigned long)x.Length(),
                              reinterpret_cast<unsigned char*>(y.CString()), (unsigned long)y.Length(),
                              mode != 0);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
