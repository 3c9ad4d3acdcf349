// Script String entries (see header). Relies on string / stringStorage and
// the encoding conversions of the foundation library, and on IntMap for the
// wide-string reference counts.
#include "Common/RuntimeStringFoundation.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Universal/IntMap.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/assertToDebugStr.h"

#define STRING_FOUNDATION_SOURCE "RuntimeStringFoundation"

namespace {

// Address of a wide string made here -> its reference count.
IntMap<long>& WStringRefMap() {
  static IntMap<long> sWStringRefMap;
  return sWStringRefMap;
}
int sLiveWStrings = 0;

int WKey(uint32_t const* w) { return (int)(intptr_t)w; }

// The string bodies one entry makes: when one cannot be had (the string
// is then empty), the entry raises the nil-object exception, as a failed
// object allocation does, and hands out 0.
class StringAllocations {
 public:
  StringAllocations() : mBefore(CountFailedStringAllocations()) {}
  // Raises when an allocation failed since construction.
  bool Failed() const {
    if (CountFailedStringAllocations() == mBefore) return false;
    RaiseNilObjectException();
    return true;
  }
  // body for the caller, or 0 (body released, exception raised) after a failure.
  stringStorage* Checked(stringStorage* body) const {
    if (!Failed()) return body;
    stringStorage::RemoveReference(body);
    return nullptr;
  }

 private:
  unsigned long mBefore;
};

// A body for n bytes copied from p, tagged `tag`; 0 for n <= 0.
stringStorage* BodyOf(char const* p, int32_t n, unsigned long tag) {
  if (n <= 0) return nullptr;
  StringAllocations allocations;
  string s;
  s.ConstructFromBuffer(p, (unsigned int)n);
  s.SetEncoding(tag);
  return allocations.Checked(s.ExtractStringStorage());
}

// Generated code never passes these; a failure here is a compiler fault.
// Each check reports a fixed line of its own, so a report names the same
// check whatever this file's layout.
void CheckField(char const* address, int32_t offset, int line) {
  QX_ASSERT_AT(offset >= 0, STRING_FOUNDATION_SOURCE, line, "offset >= 0");
  QX_ASSERT_AT(address != nullptr, STRING_FOUNDATION_SOURCE, line + 1, "buf");
}

}  // namespace

int LiveWStringCount() { return sLiveWStrings; }

extern "C" {

void RuntimeLockString(stringStorage* s) {
  if (s) s->AddReference();
}

void RuntimeUnlockString(stringStorage* s) { stringStorage::RemoveReference(s); }

void RuntimeLockUnlockStrings(stringStorage* newBody, stringStorage* oldBody) {
  if (newBody == oldBody) return;
  RuntimeLockString(newBody);
  RuntimeUnlockString(oldBody);
}

stringStorage* RuntimeAddString(stringStorage* a, stringStorage* b) {
  StringAllocations allocations;
  return allocations.Checked((string(a) + string(b)).ExtractStringStorage());
}

stringStorage* RuntimeGetStructureString(char const* address, int32_t offset, int32_t length) {
  if (length <= 0) return nullptr;
  QX_ASSERT(offset >= 0 && address != nullptr);
  char const* field = address + offset;
  while (length > 0 && field[length - 1] == 0) --length;
  return BodyOf(field, length, kEncodingUnknown);
}

void RuntimeSetStructureString(char* address, int32_t offset, int32_t length, stringStorage* s) {
  if (length <= 0) return;
  CheckField(address, offset, 143);
  char* field = address + offset;
  int32_t n = (int32_t)stringStorage::Length(s);
  if (n < length) {
    std::memcpy(field, stringStorage::CString(s), (size_t)n);
    std::memset(field + n, 0, (size_t)(length - n));
  } else {
    std::memcpy(field, stringStorage::CString(s), (size_t)length);
  }
}

stringStorage* RuntimeGetStructureContents(char const* address, int32_t length) {
  if (length <= 0) return nullptr;
  QX_ASSERT(address != nullptr);
  return BodyOf(address, length, kEncodingUnknown);
}

void RuntimeSetStructureWString(char* address, int32_t offset, int32_t length, stringStorage* s) {
  if (length <= 0) return;
  CheckField(address, offset, 197);
  char* field = address + offset;
  StringAllocations allocations;
  string text = string(s).GetUTF16String();
  if (allocations.Failed()) return;  // the field keeps what it held
  int32_t n = (int32_t)text.Length();
  // Whole units only, so the zero unit after them starts on a unit boundary.
  int32_t room = length - 2 < 0 ? 0 : ((length - 2) & ~1);
  if (n > room) n = room;
  std::memcpy(field, text.CString(), (size_t)n);
  std::memset(field + n, 0, (size_t)(length - n));
}

unsigned char* StringToPString(stringStorage* s) { return stringStorage::PString(s); }

char* StringToCString(stringStorage* s) { return stringStorage::CString(s); }

stringStorage* StringFromPString(unsigned char const* p) {
  StringAllocations allocations;
  return allocations.Checked(string(p).ExtractStringStorage());
}

stringStorage* StringFromCString(char const* p) {
  StringAllocations allocations;
  return allocations.Checked(string(p).ExtractStringStorage());
}

uint32_t StringToOSType(stringStorage* s) {
  StringAllocations allocations;
  string text = ConvertEncoding(string(s), kEncodingMacRoman);
  if (allocations.Failed()) return 0;
  if (!text.Length()) return 0x3F3F3F3Fu;  // "????"
  unsigned char bytes[4] = {0, 0, 0, 0};
  std::memcpy(bytes, text.CString(), text.Length() < 4 ? (size_t)text.Length() : 4);
  return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) |
         bytes[3];
}

stringStorage* StringFromOSType(uint32_t code) {
  char bytes[4] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code};
  return BodyOf(bytes, 4, kEncodingMacRoman);
}

uint32_t* StringToWString(stringStorage* s) {
  StringAllocations allocations;
  string text = string(s).GetUTF16String();
  if (allocations.Failed()) return nullptr;
  long n = text.WLength();
  uint32_t* w = (uint32_t*)std::malloc((size_t)(n + 1) * sizeof(uint32_t));
  if (!w) {
    RaiseNilObjectException();
    return nullptr;
  }
  unsigned char const* bytes = (unsigned char const*)text.CString();
  for (long i = 0; i < n; ++i) {
    unsigned short unit;
    std::memcpy(&unit, bytes + 2 * i, 2);
    w[i] = unit;
  }
  w[n] = 0;
  try {
    WStringRefMap().AddEntry(WKey(w), 1);
  } catch (std::bad_alloc const&) {
    std::free(w);
    RaiseNilObjectException();
    return nullptr;
  }
  ++sLiveWStrings;
  return w;
}

stringStorage* StringFromWString(uint32_t const* w) {
  if (!w) return nullptr;
  unsigned int n = 0;
  while (w[n]) ++n;
  // The low 16 bits of each unit, written unit by unit into a fresh body
  // (its text starts at an odd address, so no 16-bit stores).
  StringAllocations allocations;
  string s;
  s.ConstructFromUTF16String(nullptr, (long)n);
  if (allocations.Failed()) return nullptr;
  char* text = s.CString();
  for (unsigned int i = 0; i < n; ++i) {
    unsigned short unit = (unsigned short)w[i];
    std::memcpy(text + 2 * i, &unit, 2);
  }
  return s.ExtractStringStorage();
}

void LockWString(uint32_t* w) {
  long count;
  if (w && WStringRefMap().GetEntry(WKey(w), count)) WStringRefMap().AddEntry(WKey(w), count + 1);
}

void UnlockWString(uint32_t* w) {
  long count;
  if (!w || !WStringRefMap().GetEntry(WKey(w), count)) return;
  if (--count >= 1) {
    WStringRefMap().AddEntry(WKey(w), count);
    return;
  }
  WStringRefMap().RemoveEntry(WKey(w));
  --sLiveWStrings;
  std::free(w);
}

void SwapWStringLocks(uint32_t* newW, uint32_t* oldW) {
  LockWString(newW);
  UnlockWString(oldW);
}

void* StringToCFString(stringStorage*) { return nullptr; }
stringStorage* StringFromCFString(void*) { return nullptr; }
void LockCFString(void*) {}
void UnlockCFString(void*) {}
void SwapCFStringLocks(void*, void*) {}
}
