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
  if (n == 0) return nullptr;
  if (n > kMaxResultBytes) return RaiseForFailedText();
  stringStorage* s = NewStringBody(p, (uint32_t)n, (uint32_t)encoding);
  return s ? s : RaiseForFailedText();
}

string Utf8Of(stringStorage* s) {
  string text(s);
  if (!s || text.Encoding() == kEncodingUTF8 || text.Encoding() == kEncodingUnknown) return text;
  return text.GetUTF8String();
}

CharText::CharText(stringStorage* s) : utf8(Utf8Of(s)) {
  bytes = reinterpret_cast<unsigned char const*>(utf8.CString());
  uint32_t n = (uint32_t)utf8.Length();
  offsets.reserve(n + 1);
  for (uint32_t i = 0; i < n; i += (uint32_t)UTF8CharLength(bytes + i, bytes + n)) offsets.push_back(i);
  offsets.push_back(n);
}
