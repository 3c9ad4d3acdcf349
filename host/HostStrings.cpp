// Host string services over string bodies.
#include "host/HostStrings.h"

#include <new>

// Builds, counts, tags and converts the string bodies that plug-ins and scripts share. Each new
// body is made here, by filling and tagging a string value that then gives up its storage with one
// reference. Empty text is nil throughout, and a C++ exception also ends as nil.
stringStorage* NewStringBody(char const* p, uint32_t n, uint32_t encoding) {
  if (n == 0) return nullptr;
  try {
    string s;
    s.ConstructFromBuffer(p, n);
    s.SetEncoding(encoding);
    return s.ExtractStringStorage();
  } catch (...) {
    return nullptr;
  }
}

HostString* HostBuildStringWithEncoding(char const* text, int32_t length, uint32_t encoding) {
  // Negative lengths must stop here, because the cast below would turn -1 into 4294967295 bytes.
  if (!text || length <= 0) return nullptr;
  return NewStringBody(text, (uint32_t)length, encoding);
}

HostString* HostBuildString(char const* text, int32_t length) {
  return HostBuildStringWithEncoding(text, length, kEncodingUnknown);
}

void HostLockString(HostString* s) {
  if (s) s->AddReference();
}

void HostUnlockString(HostString* s) { stringStorage::RemoveReference(s); }

uint32_t HostGetStringEncoding(HostString* s) { return s ? s->encoding : 0; }

void HostSetStringEncoding(HostString* s, uint32_t encoding) {
  if (s) s->encoding = encoding;
}

HostString* HostConvertString(HostString* s, uint32_t encoding) {
  if (!s) return nullptr;
  try {
    string converted = ConvertEncoding(string(s), encoding);
    // A caller may retag its copy; it must not retag the original with it.
    return HostBuildStringWithEncoding(converted.CString(), (int32_t)converted.Length(),
                                       (uint32_t)converted.Encoding());
  } catch (...) {
    return nullptr;
  }
}
