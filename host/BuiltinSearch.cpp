// Built-in functions that search a text: InStr, Replace, ReplaceAll,
// CountFields, NthField, Split, and Join and StrComp beside them. Every
// search runs the Knuth-Morris-Pratt matcher over the text's units (code
// points folded to upper case, or bytes) as it reads them, so the work is
// linear in the input whatever the needle, and the memory beyond the
// result is a few words per unit of the needle.
#include <algorithm>
#include <vector>

#include "host/BuiltinSupport.h"
#include "host/EngineRuntime.h"
#include "host/HostBuiltins.h"

namespace {

// Where one occurrence lies: its first unit and its bytes [from, to).
struct Match {
  uint64_t index;
  uint32_t from, to;
};

// A needle and its failure table; finds it again and again in a text that
// is read once, keeping only the byte offsets of the last needle-length
// units.
class Finder {
 public:
  Finder(Text needle, bool chars) : mRing(0) {
    TextUnits units(needle, chars, chars);
    while (!units.AtEnd()) mNeedle.push_back(units.Next());
    mFail.assign(mNeedle.size(), 0);
    for (size_t i = 1, k = 0; i < mNeedle.size(); ++i) {
      while (k > 0 && mNeedle[i] != mNeedle[k]) k = mFail[k - 1];
      if (mNeedle[i] == mNeedle[k]) ++k;
      mFail[i] = (uint32_t)k;
    }
    mRing.assign(mNeedle.size(), 0);
  }

  bool Empty() const { return mNeedle.empty(); }

  // The next occurrence from the text's position on, the text left just
  // after it; false at the end (the text then at its end).
  bool Next(TextUnits& text, Match* match) {
    size_t m = mNeedle.size();
    if (m == 0) return false;
    for (size_t k = 0; !text.AtEnd();) {
      uint64_t index = text.Index();
      mRing[index % m] = text.Position();
      uint32_t unit = text.Next();
      while (k > 0 && unit != mNeedle[k]) k = mFail[k - 1];
      if (unit == mNeedle[k] && ++k == m) {
        match->index = index + 1 - m;
        match->from = mRing[match->index % m];
        match->to = text.Position();
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<uint32_t> mNeedle;
  std::vector<uint32_t> mFail;
  std::vector<uint32_t> mRing;
};

int32_t InStr(int32_t start, Text haystack, Text needle, bool chars) {
  if (!needle || !haystack) return 0;
  try {
    TextUnits text(haystack, chars, chars);
    text.Skip((uint64_t)std::max(start, 1) - 1);
    Finder finder(needle, chars);
    Match match;
    if (text.AtEnd() || !finder.Next(text, &match)) return 0;
    return (int32_t)match.index + 1;
  } catch (...) {
    RaiseEngineNilObject();
    return 0;
  }
}

Text Replace(Text source, Text oldText, Text newText, bool chars, uint64_t limit) {
  if (!source) return nullptr;
  if (!oldText) return string(source).ExtractStringStorage();
  try {
    Finder finder(oldText, chars);
    // First pass: the size of the result, in 64 bits.
    TextUnits text(source, chars, chars);
    Match match;
    uint64_t count = 0, matched = 0;
    while (count < limit && finder.Next(text, &match)) {
      ++count;
      matched += match.to - match.from;
    }
    if (count == 0) return string(source).ExtractStringStorage();
    string replacement = chars ? Utf8Of(newText) : string(newText);
    uint64_t size = text.Length() - matched + count * (uint64_t)replacement.Length();
    if (size > kMaxResultBytes) return RaiseForFailedText();
    Text result = NewText(nullptr, size, text.Encoding());
    if (!result) return nullptr;
    // Second pass: the pieces.
    char* out = result->CString();
    TextUnits again(source, chars, chars);
    uint32_t done = 0;
    for (uint64_t k = 0; k < count && finder.Next(again, &match); ++k) {
      out = std::copy(again.Bytes() + done, again.Bytes() + match.from, out);
      out = std::copy(replacement.CString(), replacement.CString() + replacement.Length(), out);
      done = match.to;
    }
    std::copy(again.Bytes() + done, again.Bytes() + again.Length(), out);
    return result;
  } catch (...) {
    return RaiseForFailedText();
  }
}

// Calls field(first byte, end byte) for each field of text between the
// delimiters, in order, until it returns false.
template <typename Field>
void ForEachField(TextUnits& text, Finder& delimiter, Field field) {
  uint32_t first = 0;
  Match match;
  while (delimiter.Next(text, &match)) {
    if (!field(first, match.from)) return;
    first = match.to;
  }
  field(first, text.Length());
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
  return Replace(source, oldText, newText, true, UINT64_MAX);
}
Text HostReplaceB(Text source, Text oldText, Text newText) { return Replace(source, oldText, newText, false, 1); }
Text HostReplaceAllB(Text source, Text oldText, Text newText) {
  return Replace(source, oldText, newText, false, UINT64_MAX);
}

int32_t HostCountFields(Text text, Text delimiter) {
  if (!delimiter || !text) return 1;
  try {
    TextUnits units(text, true, true);
    Finder finder(delimiter, true);
    int32_t count = 0;
    ForEachField(units, finder, [&count](uint32_t, uint32_t) {
      ++count;
      return true;
    });
    return count;
  } catch (...) {
    RaiseEngineNilObject();
    return 0;
  }
}

Text HostNthField(Text text, Text delimiter, int32_t index) {
  if (index < 1 || !text) return nullptr;
  if (!delimiter) return index == 1 ? string(text).ExtractStringStorage() : nullptr;
  try {
    TextUnits units(text, true, true);
    Finder finder(delimiter, true);
    int32_t at = 0;
    Text result = nullptr;
    ForEachField(units, finder, [&](uint32_t from, uint32_t to) {
      if (++at < index) return true;
      result = NewText(units.Bytes() + from, to - from, units.Encoding());
      return false;
    });
    return result;
  } catch (...) {
    return RaiseForFailedText();
  }
}

RuntimeArrayObject* HostSplit(Text source, Text delimiter) {
  if (!Engine().createArray) return nullptr;
  try {
    Finder finder(delimiter, true);
    TextUnits counting(source, true, true);
    int32_t count = 0;
    ForEachField(counting, finder, [&count](uint32_t, uint32_t) {
      ++count;
      return true;
    });
    RuntimeArrayObject* array = Engine().createArray(1, kArrayElement_ArrayOfString, count - 1);
    if (!array || !array->buffer) return array;
    Text* elements = static_cast<Text*>(array->buffer);
    TextUnits units(source, true, true);
    ForEachField(units, finder, [&](uint32_t from, uint32_t to) {
      *elements++ = NewText(units.Bytes() + from, to - from, units.Encoding());
      return true;
    });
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
