// string: the system's text value. A byte string with a reference-counted,
// copy-on-write body (stringStorage) that carries an encoding tag
// (TextEncodingUtil.h). Comparison ignores case by default and reconciles
// encodings first. Also the number and code texts of the utility module.
// The body layout is shared with generated code and the runtime: keep it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Universal/TextEncodingUtil.h"
#include "Universal/UnicodeUtil.h"

// One allocation: these fields, then `capacity` buffer bytes. Buffer byte 0 is
// the length byte min(length, 255), bytes 1..length the text, then at least
// four zero bytes.
struct stringStorage {
  uint32_t refCount;    // holders; a new body starts at 1
  unsigned char* buffer;  // points just past these fields
  uint32_t capacity;    // buffer size in bytes (length + 5 when made for its text)
  uint32_t length;      // text bytes (zero bytes allowed inside)
  uint32_t encoding;    // encoding tag

  // Reference counts change on every copy of a string: inline.
  void AddReference();
  // Drops one reference and frees the block at zero.
  void RemoveReference();
  // The same, accepting a null body.
  static void RemoveReference(stringStorage* s) {
    if (s) s->RemoveReference();
  }
  long Length() const { return (long)length; }
  // Text view: buffer + 1, always followed by a zero byte.
  char* CString() const { return (char*)buffer + 1; }
  // Length-prefixed view: the buffer itself.
  unsigned char* PString() const { return buffer; }
  // Null-accepting forms: 0, "" and a static zero byte for a null body.
  static long Length(stringStorage const* s) { return s ? s->Length() : 0; }
  static char* CString(stringStorage const* s);
  static unsigned char* PString(stringStorage const* s);

 private:
  // The block goes back to the allocator (the count reached zero).
  void Free();
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(stringStorage) == 20, "string body header is shared with generated code");
#endif

// Length-prefixed view of the empty string (256 zero bytes).
extern unsigned char const kNullPString[256];
// UTF-16 view of the empty string (one 32-bit zero).
extern unsigned short const kNullWString[2];

// A body that cannot be had (no memory, or a length beyond 32 bits) leaves
// the string empty and is counted here, so the runtime's entries can tell
// an empty result from a failed one.
unsigned long CountFailedStringAllocations();
// Replaces the allocator of string bodies (tests ration memory; it must
// return memory that free releases; no kept body is handed out while it is
// set); nullptr restores malloc. Returns the previous one.
using StringBodyAllocator = void* (*)(size_t bytes);
StringBodyAllocator SetStringBodyAllocator(StringBodyAllocator allocator);
// Counts a failed allocation made for a string elsewhere (the converters).
void NoteFailedStringAllocation();

// Hooks around reference-count changes; they do nothing (one thread).
inline void EnterStringCriticalSection() {}
inline void LeaveStringCriticalSection() {}

inline void stringStorage::AddReference() {
  EnterStringCriticalSection();
  ++refCount;
  LeaveStringCriticalSection();
}

inline void stringStorage::RemoveReference() {
  EnterStringCriticalSection();
  bool last = --refCount == 0;
  LeaveStringCriticalSection();
  if (last) Free();
}

class string {
 public:
  // The empty string (null body).
  string() : mStorage(nullptr) {}
  // Bytes up to the first zero byte; null or "" gives the empty string. Tag ASCII.
  string(char const* p);
  // A length-prefixed text (p[0] bytes from p + 1). Tag ASCII.
  string(unsigned char const* p);
  // A one-byte text (a zero byte gives length 1). Tag ASCII.
  explicit string(char c);
  // Shares the body.
  string(string const& other) : mStorage(other.mStorage) {
    if (mStorage) mStorage->AddReference();
  }
  // Wraps a body, adding one reference.
  string(stringStorage* s) : mStorage(s) {
    if (mStorage) mStorage->AddReference();
  }
  ~string() { stringStorage::RemoveReference(mStorage); }
  string& operator=(string const& other) {
    // Take the new reference first: other may be held only through this body.
    stringStorage* s = other.mStorage;
    if (s) s->AddReference();
    stringStorage::RemoveReference(mStorage);
    mStorage = s;
    return *this;
  }

  // Releases the body; for n > 0 makes a fresh body of n bytes (left for the
  // caller to fill), capacity n + 5, tag kEncodingUnknown.
  void AllocateBuffer(unsigned int n);
  // AllocateBuffer(n), then copies n bytes from p when p is not null (p may
  // point into this string's own body).
  void ConstructFromBuffer(char const* p, unsigned int n);
  void ConstructFromBuffer(stringStorage* s);
  // Wide text (32-bit units) to UTF-16 in host order; characters above
  // 0xFFFF become surrogate pairs. Tag kEncodingUTF16.
  void ConstructFromWString(wchar_t const* p, unsigned int n);
  // n 16-bit units from p (left for the caller when p is null). Tag kEncodingUTF16.
  void ConstructFromUTF16String(unsigned short const* p, long n);
  // Releases its body and takes s without adding a reference.
  void AdoptReference(stringStorage* s);
  // The body with one reference added for the caller (null when empty).
  stringStorage* ExtractStringStorage() const;

  // Number of text bytes.
  long Length() const { return mStorage ? (long)mStorage->length : 0; }
  // Byte at i, 0 <= i <= Length() (no range test); a static 0 when empty.
  char operator[](long i) const;
  char operator[](int i) const { return (*this)[(long)i]; }
  char operator[](unsigned int i) const { return (*this)[(long)i]; }
  char operator[](unsigned long i) const { return (*this)[(long)i]; }
  // Zero-terminated text view ("" when empty). Valid while the body lives.
  char* CString() const { return mStorage ? mStorage->CString() : stringStorage::CString(nullptr); }
  operator char*() const { return CString(); }
  // Length-prefixed view (kNullPString when empty); shows at most 255 bytes.
  unsigned char* PString() const;
  operator unsigned char*() const { return PString(); }
  // UTF-16 unit view (unaligned units); only for UTF-16 text (broken
  // invariant otherwise).
  UTF16Unit* WString() const;
  // The same pointer without the tag test.
  operator UTF16Unit*() const;
  // Length in wide units: /2 for UTF-16 text, /4 for other tags.
  long WLength() const;
  // The tag; kEncodingASCII for the empty string.
  unsigned long Encoding() const { return mStorage ? mStorage->encoding : kEncodingASCII; }
  // Writes the tag into the body, shared or not, without copying.
  void SetEncoding(unsigned long tag);
  // True when every byte is below 0x80 (false for the UTF-16 family).
  bool ContainsOnlyASCII() const;
  // Writable byte at pos (0 <= pos < Length()), after making the body private.
  char& MutableChar(int pos);

  // Case-insensitive (ASCII folding), after bringing both to one encoding.
  int Compare(string const& other) const;
  // The same with exact bytes.
  int CompareWithCase(string const& other) const;
  // ustrcmp of the text view and p.
  int CompareWithCase(char const* p) const;

  string& operator+=(string const& b);
  // Appends the bytes of p (tag kEncodingUnknown when this was empty).
  string& operator+=(char const* p);

  // The text as UTF-8 (shared when empty or already UTF-8).
  string GetUTF8String() const;
  // The text as UTF-16; untagged text is read as the system encoding.
  string GetUTF16String() const;

 private:
  stringStorage* mStorage;
};

// Sign of Compare: all ignore case.
bool operator==(string const& a, string const& b);
bool operator!=(string const& a, string const& b);
bool operator<(string const& a, string const& b);
bool operator<=(string const& a, string const& b);
bool operator>(string const& a, string const& b);
bool operator>=(string const& a, string const& b);
// Case-insensitive against a C text, up to the first zero byte; null p is never equal.
bool operator==(string const& a, char const* p);
bool operator!=(string const& a, char const* p);

// Concatenation; the tag follows the encodings of both sides.
string operator+(string const& a, string const& b);
string operator+(string const& a, char c);

// Substrings by 0-based byte position; the whole text comes back shared.
string left(string s, int n);
string mid(string const& s, int start);
string mid(string const& s, int start, int count);
string right(string const& s, int n);
// Strip spaces and tabs.
string ltrim(string s);
string rtrim(string s);
string trim(string s);

// One character in the given encoding (UTF-8, one UTF-16 unit, or converted).
string UnicodeChar(unsigned long code, unsigned long encoding);

// Set-up and tear-down of the reference-count hooks; they do nothing.
void InitializeStringCriticalSection();
void deleteStringCriticalSection();
// False: UTF-32 text is not offered.
bool PlatformSupportsUTF32();

// Number and code texts (tag kEncodingASCII unless stated).
string ultoa(long v);                       // "%ld"
string ulltoa(long long v);                 // "%lld"
string uulltoa(unsigned long long v);       // "%llu"
// "%e" when exponentForm, else "%g", in the C locale; -0.0 gives "0".
string udtoa(double value, unsigned char exponentForm);
// Eight upper-case hexadecimal digits.
string ultohexa(unsigned long v);
// The four bytes, most significant first, tagged kEncodingMacRoman.
string FourCharCodeToString(unsigned long code);
// The reverse (text converted to MacRoman first); "????" unless four bytes.
unsigned long StringToFourCharCode(string s);
// Low byte, then high byte.
string WriteShortAsBits(unsigned short v);
// Most significant byte first.
string WriteLongAsBits(unsigned long v);
unsigned short ReadShortAsBits(unsigned char const* p);
unsigned long ReadLongAsBits(unsigned char const* p);
