// What the built-in functions share: results made from bytes with the size
// checked, and a text's characters as UTF-8 with their byte offsets.
#pragma once

#include <cstdint>
#include <vector>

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

// A text read as UTF-8: its bytes and the byte offset of every character
// (one more entry for the end).
struct CharText {
  string utf8;
  unsigned char const* bytes = nullptr;
  std::vector<uint32_t> offsets;

  explicit CharText(stringStorage* s);
  uint32_t Count() const { return (uint32_t)offsets.size() - 1; }
  uint32_t ByteLength() const { return offsets.back(); }
};

// The UTF-8 text of a body (shared when it is UTF-8 already).
string Utf8Of(stringStorage* s);
