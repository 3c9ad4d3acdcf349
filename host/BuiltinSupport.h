// What the built-in functions share: results made from bytes with the size
// checked, and a text walked by characters or bytes.
#pragma once

#include <cstdint>

#include "Universal/ZORVstring.h"

// Results larger than this are refused (a body's length is 32 bits).
constexpr uint64_t kMaxResultBytes = 0x7FFFFF00u;

// A new body of n bytes tagged `encoding` (0 for n == 0). A size beyond
// kMaxResultBytes or a failed allocation raises the nil-object exception
// and gives 0. The bytes are copied from p; a null p leaves them for the
// caller to write.
stringStorage* NewText(char const* p, uint64_t n, unsigned long encoding);
// Catches what the C++ library throws inside a built-in: raises nil object.
stringStorage* RaiseForFailedText();

// A text walked unit by unit without copying: the characters of its UTF-8
// form (code points, folded to upper case when asked; a stray byte is one
// character) or its bytes as they are.
class TextUnits {
 public:
  TextUnits(stringStorage* s, bool chars, bool fold = false);
  bool AtEnd() const { return mPosition >= mLength; }
  // The next unit; moves past it.
  uint32_t Next();
  // Moves past up to n units.
  void Skip(uint64_t n);
  // Byte offset of the next unit, and units passed so far.
  uint32_t Position() const { return mPosition; }
  uint64_t Index() const { return mIndex; }
  char const* Bytes() const { return reinterpret_cast<char const*>(mBytes); }
  uint32_t Length() const { return mLength; }
  // kEncodingUTF8 for characters, the text's own tag for bytes.
  unsigned long Encoding() const { return mEncoding; }
  string const& Text() const { return mText; }

 private:
  string mText;
  unsigned char const* mBytes;
  uint32_t mLength;
  uint32_t mPosition = 0;
  uint64_t mIndex = 0;
  bool mChars, mFold;
  unsigned long mEncoding;
};

// The UTF-8 text of a body (shared when it is UTF-8 already).
string Utf8Of(stringStorage* s);
