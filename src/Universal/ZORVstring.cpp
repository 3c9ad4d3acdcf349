// string and its reference-counted body: construction, views, comparison,
// concatenation, substrings and the UTF-8 / UTF-16 views.
#include "Universal/ZORVstring.h"

#include <cstdlib>
#include <cstring>

#include "Universal/StringBodyCache.h"
#include "Universal/YieldPacer.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/UnicodeUtil.h"
#include "Universal/VectorStuff.h"
#include "Universal/assertToDebugStr.h"
#include "Universal/utility.h"

#define STRING_SOURCE "../../../../Universal/ZORVstring"

unsigned char const kNullPString[256] = {};
unsigned short const kNullWString[2] = {0, 0};

namespace {

char sEmptyText[1] = {0};
unsigned char sEmptyPString[1] = {0};
char sIndexByte = 0;
char sMutableByte = 0;

StringBodyAllocator sBodyAllocator = nullptr;
unsigned long sFailedAllocations = 0;

// A test's allocator is asked for every body, so that its rationing holds.
void* AllocateBodyBlock(size_t bytes) {
  // Filling a large body takes long enough for the yield pace to know.
  NoteLongWork(bytes);
  if (sBodyAllocator) return sBodyAllocator(bytes);
  // Most bodies are names and short texts, which the cache never holds.
  if (bytes < kSmallestCachedStringBody) return std::malloc(bytes);
  if (void* cached = TakeCachedStringBody(bytes)) return cached;
  return std::malloc(StringBodyBlockSize(bytes));
}

// A body for `length` text bytes in a buffer of `capacity` bytes. Every
// byte after the text is zeroed, and so is the text itself unless the
// caller says it writes all of it (`textFilled`): the text is then
// terminated, whatever the caller writes into it.
stringStorage* NewBody(uint64_t length, uint64_t capacity, unsigned long tag, bool textFilled = false) {
  uint64_t bytes = sizeof(stringStorage) + capacity;
  if (length > UINT32_MAX || capacity > UINT32_MAX || bytes > SIZE_MAX) {
    NoteFailedStringAllocation();
    return nullptr;
  }
  EnterStringCriticalSection();
  stringStorage* s = (stringStorage*)AllocateBodyBlock((size_t)bytes);
  if (!s) {
    LeaveStringCriticalSection();
    NoteFailedStringAllocation();
    return nullptr;
  }
  s->refCount = 1;
  s->buffer = (unsigned char*)(s + 1);
  s->capacity = (uint32_t)capacity;
  s->length = (uint32_t)length;
  s->encoding = (uint32_t)tag;
  s->buffer[0] = (unsigned char)(length > 255 ? 255 : length);
  uint64_t zeroFrom = textFilled ? 1 + length : 1;
  std::memset(s->buffer + zeroFrom, 0, capacity - zeroFrom);
  LeaveStringCriticalSection();
  return s;
}

stringStorage* NewBodyFor(uint64_t length, unsigned long tag, bool textFilled = false) {
  return NewBody(length, length + 5, tag, textFilled);
}

// A fresh body of a's bytes followed by b's (empty when there is no memory).
string Joined(char const* a, uint32_t lenA, char const* b, uint32_t lenB, unsigned long tag) {
  stringStorage* s = NewBodyFor((uint64_t)lenA + lenB, tag, true);
  if (!s) return string();
  std::memcpy(s->buffer + 1, a, lenA);
  std::memcpy(s->buffer + 1 + lenA, b, lenB);
  string r;
  r.AdoptReference(s);
  return r;
}

string Slice(string const& s, long start, long count) {
  string r;
  r.ConstructFromBuffer(s.CString() + start, (unsigned int)count);
  r.SetEncoding(s.Encoding());
  return r;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

unsigned long CountFailedStringAllocations() { return sFailedAllocations; }

void NoteFailedStringAllocation() { ++sFailedAllocations; }

StringBodyAllocator SetStringBodyAllocator(StringBodyAllocator allocator) {
  StringBodyAllocator previous = sBodyAllocator;
  sBodyAllocator = allocator;
  return previous;
}

// --- stringStorage ---

// Kept for reuse while a script runs, when the body cache takes it. A body
// well below the cache's smallest class cannot be taken (its block's usable
// size is at most a few bytes above what it was made for): it goes straight
// back to malloc.
void stringStorage::Free() {
  if (capacity < kSmallestCachedStringBody / 2) {
    std::free(this);
    return;
  }
  ReleaseStringBody(this);
}

char* stringStorage::CString(stringStorage const* s) { return s ? s->CString() : sEmptyText; }
unsigned char* stringStorage::PString(stringStorage const* s) {
  return s ? s->PString() : sEmptyPString;
}

// --- construction ---

string::string(char const* p) : mStorage(nullptr) {
  if (p && *p) {
    ConstructFromBuffer(p, (unsigned int)std::strlen(p));
    SetEncoding(kEncodingASCII);
  }
}

string::string(unsigned char const* p) : mStorage(nullptr) {
  if (p && p[0]) {
    ConstructFromBuffer((char const*)p + 1, p[0]);
    SetEncoding(kEncodingASCII);
  }
}


void string::AllocateBuffer(unsigned int n) {
  stringStorage* old = mStorage;
  mStorage = n ? NewBodyFor(n, kEncodingUnknown) : nullptr;
  stringStorage::RemoveReference(old);
}

void string::ConstructFromBuffer(char const* p, unsigned int n) {
  // p may lie in the current body: fill the new body before the old one goes.
  stringStorage* old = mStorage;
  mStorage = n ? NewBodyFor(n, kEncodingUnknown, p != nullptr) : nullptr;
  if (mStorage && p) std::memcpy(mStorage->buffer + 1, p, n);
  stringStorage::RemoveReference(old);
}

void string::ConstructFromBuffer(stringStorage* s) {
  if (!s) {
    AllocateBuffer(0);
    return;
  }
  s->AddReference();  // keeps s alive if it is this string's own body
  ConstructFromBuffer(s->CString(), s->length);
  s->RemoveReference();
}

void string::ConstructFromWString(wchar_t const* p, unsigned int n) {
  if (!n) {
    AllocateBuffer(0);
    return;
  }
  unsigned int units = 0;
  for (unsigned int i = 0; i < n; ++i)
    units += ((uint32_t)p[i] >= 0x10000 && (uint32_t)p[i] <= 0x10FFFF) ? 2 : 1;
  // The capacity holds the text as UTF-32 (four bytes a character), though
  // the body is filled with UTF-16 units.
  stringStorage* s = NewBody(2ull * units, 4ull * n + 5, kEncodingUTF16);
  if (!s) {
    AllocateBuffer(0);
    return;
  }
  UTF16Unit* out = (UTF16Unit*)(s->buffer + 1);
  for (unsigned int i = 0; i < n; ++i) {
    uint32_t c = (uint32_t)p[i];
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      *out++ = (unsigned short)(0xD800 | (c >> 10));
      *out++ = (unsigned short)(0xDC00 | (c & 0x3FF));
    } else {
      *out++ = (unsigned short)(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  AdoptReference(s);
}

void string::ConstructFromUTF16String(unsigned short const* p, long n) {
  if (n < 1) {
    AllocateBuffer(0);
    return;
  }
  if ((unsigned long)n > UINT32_MAX / 2) {
    NoteFailedStringAllocation();
    AllocateBuffer(0);
    return;
  }
  ConstructFromBuffer((char const*)p, (unsigned int)(2 * n));
  SetEncoding(kEncodingUTF16);
}

void string::AdoptReference(stringStorage* s) {
  stringStorage* old = mStorage;
  mStorage = s;
  if (old != s) stringStorage::RemoveReference(old);
  else if (old) old->RemoveReference();  // same body: drop the reference handed over twice
}

stringStorage* string::ExtractStringStorage() const {
  if (mStorage) mStorage->AddReference();
  return mStorage;
}

// --- views and queries ---

char string::operator[](long i) const {
  if (!mStorage) return sIndexByte;
  return (char)mStorage->buffer[1 + i];
}


unsigned char* string::PString() const {
  return mStorage ? mStorage->buffer : const_cast<unsigned char*>(kNullPString);
}

UTF16Unit* string::WString() const {
  if (!mStorage) return const_cast<unsigned short*>(kNullWString);
  QX_ASSERT_AT(IsUTF16Family(mStorage->encoding), STRING_SOURCE, __LINE__, "0");
  return (UTF16Unit*)(mStorage->buffer + 1);
}

string::operator UTF16Unit*() const {
  if (!mStorage) return const_cast<unsigned short*>(kNullWString);
  return (UTF16Unit*)(mStorage->buffer + 1);
}

long string::WLength() const {
  if (!mStorage) return 0;
  return IsUTF16Family(mStorage->encoding) ? (long)mStorage->length / 2 : (long)mStorage->length / 4;
}


void string::SetEncoding(unsigned long tag) {
  if (mStorage) mStorage->encoding = (uint32_t)tag;
}

bool string::ContainsOnlyASCII() const {
  if (!mStorage) return true;
  if (!IsASCIICompatibleEncoding(mStorage->encoding)) return false;
  return VectorStuff()->ContainsOnlyLowBytes(mStorage->buffer + 1, (long)mStorage->length);
}

char& string::MutableChar(int pos) {
  if (!mStorage) {
    QX_ASSERT_AT(!pos, STRING_SOURCE, __LINE__, "not pos");
    return sMutableByte;
  }
  QX_ASSERT_AT(!(pos < 0 || pos >= Length()), STRING_SOURCE, __LINE__,
               "not (pos < 0 || pos >= Length())");
  if (mStorage->refCount != 1) {
    uint32_t tag = mStorage->encoding;
    ConstructFromBuffer(mStorage);
    SetEncoding(tag);
    if (!mStorage) return sMutableByte;  // no memory for the private copy
  }
  return (char&)mStorage->buffer[1 + pos];
}

// --- comparison ---

namespace {

using CountedCompare = int (*)(char const*, unsigned int, char const*, unsigned int);

// Exact counterpart of ustrcmpi's one rule: signed bytes at every length,
// a proper prefix first, so the order stays consistent across lengths.
int ExactCounted(char const* a, unsigned int lenA, char const* b, unsigned int lenB) {
  unsigned int n = lenA < lenB ? lenA : lenB;
  for (unsigned int i = 0; i < n; ++i)
    if (a[i] != b[i]) return (signed char)a[i] > (signed char)b[i] ? 1 : -1;
  return lenA == lenB ? 0 : lenA > lenB ? 1 : -1;
}

int CompareReconciled(string const& a, string const& b, CountedCompare cmp) {
  unsigned long ta = a.Encoding(), tb = b.Encoding();
  if (ta != tb && ta != kEncodingUnknown && tb != kEncodingUnknown) {
    string x = a, y = b;
    ConvertToSameEncoding(&x, &y);
    return cmp(x.CString(), (unsigned int)x.Length(), y.CString(), (unsigned int)y.Length());
  }
  return cmp(a.CString(), (unsigned int)a.Length(), b.CString(), (unsigned int)b.Length());
}

}  // namespace

int string::Compare(string const& other) const {
  if (mStorage == other.mStorage) return 0;
  return CompareReconciled(*this, other, ustrcmpi);
}

int string::CompareWithCase(string const& other) const {
  if (mStorage == other.mStorage) return 0;
  return CompareReconciled(*this, other, ExactCounted);
}

int string::CompareWithCase(char const* p) const { return ustrcmp(CString(), p); }

bool operator==(string const& a, string const& b) { return a.Compare(b) == 0; }
bool operator!=(string const& a, string const& b) { return a.Compare(b) != 0; }
bool operator<(string const& a, string const& b) { return a.Compare(b) < 0; }
bool operator<=(string const& a, string const& b) { return a.Compare(b) <= 0; }
bool operator>(string const& a, string const& b) { return a.Compare(b) > 0; }
bool operator>=(string const& a, string const& b) { return a.Compare(b) >= 0; }

bool operator==(string const& a, char const* p) { return p && ustrcmpi(a.CString(), p) == 0; }
bool operator!=(string const& a, char const* p) { return !(a == p); }

// --- concatenation ---

string operator+(string const& a, string const& b) {
  if (!b.Length()) return a;
  if (!a.Length()) return b;
  if (a.Encoding() == b.Encoding())
    return Joined(a.CString(), (uint32_t)a.Length(), b.CString(), (uint32_t)b.Length(),
                  CommonEncoding(a.Encoding(), b.Encoding(), false));
  string x = a, y = b;
  unsigned long tag = ConvertToSameEncoding(&x, &y);
  return Joined(x.CString(), (uint32_t)x.Length(), y.CString(), (uint32_t)y.Length(), tag);
}

string operator+(string const& a, char c) {
  unsigned long tag;
  if ((unsigned char)c >= 0x80)
    tag = kEncodingUnknown;
  else if (!a.Length())
    tag = kEncodingASCII;
  else
    tag = CommonEncoding(a.Encoding(), kEncodingASCII, false);
  return Joined(a.CString(), (uint32_t)a.Length(), &c, 1, tag);
}

string& string::operator+=(string const& b) {
  if (!b.Length()) return *this;
  if (!mStorage) return *this = b;
  if (Encoding() != b.Encoding()) return *this = *this + b;
  return *this = Joined(CString(), (uint32_t)Length(), b.CString(), (uint32_t)b.Length(), Encoding());
}

string& string::operator+=(char const* p) {
  if (!p || !*p) return *this;
  uint32_t n = (uint32_t)std::strlen(p);
  if (!mStorage) {
    ConstructFromBuffer(p, n);
    return *this;
  }
  return *this = Joined(CString(), (uint32_t)Length(), p, n, Encoding());
}

// --- substrings ---

string left(string s, int n) {
  if (n < 1) return string();
  if (n >= s.Length()) return s;
  return Slice(s, 0, n);
}

string mid(string const& s, int start) {
  if (start < 0) start = 0;
  if (start >= s.Length()) return string();
  if (start == 0) return s;
  return Slice(s, start, s.Length() - start);
}

string mid(string const& s, int start, int count) {
  if (start < 0) {
    count += start;
    start = 0;
  }
  if (count < 1 || start >= s.Length()) return string();
  if (start == 0 && count == s.Length()) return s;
  long n = s.Length() - start;
  if (count < n) n = count;
  return Slice(s, start, n);
}

string right(string const& s, int n) {
  if (n < 1) return string();
  if (n >= s.Length()) return s;
  return Slice(s, s.Length() - n, n);
}

string ltrim(string s) {
  long n = s.Length(), i = 0;
  char const* p = s.CString();
  while (i < n && IsBlank(p[i])) ++i;
  return i ? mid(s, (int)i) : s;
}

string rtrim(string s) {
  long n = s.Length();
  char const* p = s.CString();
  while (n > 0 && IsBlank(p[n - 1])) --n;
  return n < s.Length() ? left(s, (int)n) : s;
}

string trim(string s) { return ltrim(rtrim(s)); }

// --- encoding views ---

string string::GetUTF8String() const {
  if (!mStorage || mStorage->encoding == kEncodingUTF8) return *this;
  return ConvertEncoding(*this, kEncodingUTF8);
}

string string::GetUTF16String() const {
  if (!mStorage || mStorage->encoding == kEncodingUTF16) return *this;
  if (mStorage->encoding != kEncodingUnknown) return ConvertEncoding(*this, kEncodingUTF16);
  // Untagged text is read as the system encoding, for this conversion only.
  string self = *this;
  self.SetEncoding(GetSystemEncoding());
  string r = ConvertEncoding(self, kEncodingUTF16);
  self.SetEncoding(kEncodingUnknown);
  return r;
}

// --- hooks ---

void InitializeStringCriticalSection() {}
void deleteStringCriticalSection() {}
bool PlatformSupportsUTF32() { return false; }
