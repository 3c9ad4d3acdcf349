// Shared helpers of the built-in functions.
#include "host/BuiltinSupport.h"

#include <cstring>

#include "host/EngineRuntime.h"
#include "host/HostStrings.h"

stringStorage* RaiseForFailedText() {
  RaiseEngineNilObject();
  return nullptr;
}

stringStorage* NewText(char const* p, uint64_t n, unsigned long encoding) {
  // An empty result is null with no exception raised, so null alone does not mean failure.
  if (n == 0) return nullptr;
  // Checked before the casts below, which would cut a larger size to 32 bits.
  if (n > kMaxResultBytes) return RaiseForFailedText();
  stringStorage* s = NewStringBody(p, (uint32_t)n, (uint32_t)encoding);
  return s ? s : RaiseForFailedText();
}

string Utf8Of(stringStorage* s) {
  string text(s);
  unsigned long tag = text.Encoding();
  // ASCII text is UTF-8 already; untagged text is taken as it is.
  if (!s || tag == kEncodingUTF8 || tag == kEncodingASCII || tag == kEncodingUnknown) return text;
  return text.GetUTF8String();
}

TextUnits::TextUnits(stringStorage* s, bool chars, bool fold)
    : mText(chars ? Utf8Of(s) : string(s)), mChars(chars), mFold(fold) {
  // Points into mText, the walker's own string, which must stay unchanged during the walk.
  mBytes = reinterpret_cast<unsigned char const*>(mText.CString());
  mLength = (uint32_t)mText.Length();
  mEncoding = chars || !s ? kEncodingUTF8 : s->encoding;
}

// AtEnd() must be false, since the byte at mPosition is read unchecked.
uint32_t TextUnits::Next() {
  unsigned char const* p = mBytes + mPosition;
  unsigned char const* end = mBytes + mLength;
  ++mIndex;
  if (!mChars) {
    ++mPosition;
    return *p;
  }
  uint32_t code = (uint32_t)UTF8Decode(p, end);
  // The offset advances by the bytes in the source, not by the size of the folded character, so
  // positions still index Bytes().
  mPosition += (uint32_t)UTF8CharLength(p, end);
  return mFold ? (uint32_t)UnicodeCharToUpper(code) : code;
}

void TextUnits::Skip(uint64_t n) {
  if (!mChars) {
    // Comparing with what remains, rather than adding first, lets callers pass UINT64_MAX without
    // overflow.
    uint64_t step = n < (uint64_t)(mLength - mPosition) ? n : mLength - mPosition;
    mPosition += (uint32_t)step;
    mIndex += step;
    return;
  }
  unsigned char const* end = mBytes + mLength;
  for (; n > 0 && !AtEnd(); --n, ++mIndex) mPosition += (uint32_t)UTF8CharLength(mBytes + mPosition, end);
}
