// Text encodings: iconv names of the tags, conversion with "?" for bytes that
// cannot be converted, the common encoding of two texts and the encoding
// queries of this platform.
#include "Universal/TextEncodingUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <new>
#include <vector>

#include "Universal/ZORVstring.h"
#include "Universal/assertToDebugStr.h"

namespace {

struct CodeName {
  unsigned long tag;
  char const* name;
};

// glibc spells KOI8-R with a hyphen, and plain "UTF32" writes a byte-order
// mark; the string bodies hold bare little-endian units.
CodeName const kCodeNames[] = {
    {0, "MAC"},
    {7, "MACCYRILLIC"},
    {29, "MACUK"},
    {0x100, "UTF16LE"},
    {0x201, "ISO_8859-1"},
    {0x202, "ISO_8859-2"},
    {0x203, "ISO_8859-3"},
    {0x204, "ISO_8859-4"},
    {0x205, "ISO_8859-5"},
    {0x206, "ISO_8859-6"},
    {0x207, "ISO_8859-7"},
    {0x208, "ISO_8859-8"},
    {0x209, "ISO_8859-9"},
    {0x20F, "ISO_8859-15:1998"},
    {0x400, "CP437"},
    {0x405, "CP737"},
    {0x406, "CP775"},
    {0x410, "CP850"},
    {0x411, "CP851"},
    {0x412, "CP852"},
    {0x413, "CP855"},
    {0x414, "CP857"},
    {0x415, "CP860"},
    {0x416, "CP861"},
    {0x417, "CP862"},
    {0x418, "CP863"},
    {0x419, "CP864"},
    {0x41A, "CP865"},
    {0x41B, "CP866"},
    {0x41C, "CP869"},
    {0x41D, "CP874"},
    {0x420, "CP932"},
    {0x421, "CP936"},
    {0x422, "CP949"},
    {0x423, "CP950"},
    {0x500, "CP1252"},
    {0x501, "CP1250"},
    {0x502, "CP1251"},
    {0x503, "CP1253"},
    {0x504, "CP1254"},
    {0x505, "CP1255"},
    {0x506, "CP1256"},
    {0x507, "CP1257"},
    {0x508, "CP1258"},
    {0x510, "CP1361"},
    {0x600, "US-ASCII"},
    {0x631, "CP936"},
    {0x820, "ISO-2022-JP"},
    {0x920, "EUCJP"},
    {0xA01, "CP932"},
    {0xA02, "KOI8-R"},
    {0xC01, "CP037"},
    {0xC02, "CP037"},
    {kEncodingUTF8, "UTF8"},
    {kEncodingUTF32, "UTF-32LE"},
};

// Bytes per unit of a tag's text, so a bad unit is skipped whole.
size_t UnitSize(unsigned long tag) {
  if (IsUTF16Family(tag)) return 2;
  if (tag == kEncodingUTF32) return 4;
  return 1;
}

// The replacement "?" in the target encoding ("?" is 0x6F in EBCDIC, two
// bytes in UTF-16); empty when the target cannot write it.
std::vector<char> QuestionMark(char const* toName) {
  std::vector<char> out;
  iconv_t cd = iconv_open(toName, "US-ASCII");
  if (cd == (iconv_t)-1) return out;
  char in[1] = {'?'};
  char buf[16];
  char* ip = in;
  char* op = buf;
  size_t il = 1, ol = sizeof buf;
  if (iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 && il == 0) out.assign(buf, op);
  iconv_close(cd);
  return out;
}

// Converts n bytes; false when the converter fails for a reason other than
// bad input. Each unconvertible unit of input becomes one "?".
bool RunConverter(iconv_t cd, char const* toName, size_t unit, char const* text, size_t n,
                  std::vector<char>& out) {
  out.assign(4 * n + 16, 0);  // the worst case of these tags; grown on demand anyway
  size_t used = 0;
  char* ip = const_cast<char*>(text);
  size_t il = n;
  std::vector<char> question;
  while (il) {
    char* op = out.data() + used;
    size_t ol = out.size() - used;
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    int err = errno;
    used = op - out.data();
    if (rc != (size_t)-1) continue;
    if (err == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (err != EILSEQ && err != EINVAL) return false;
    if (question.empty()) question = QuestionMark(toName);
    if (question.empty()) return false;
    size_t skip = unit < il ? unit : il;
    ip += skip;
    il -= skip;
    if (out.size() - used < question.size()) out.resize(out.size() * 2);
    std::memcpy(out.data() + used, question.data(), question.size());
    used += question.size();
  }
  // Return a stateful encoding to its initial shift state.
  for (;;) {
    char* op = out.data() + used;
    size_t ol = out.size() - used;
    size_t rc = iconv(cd, nullptr, nullptr, &op, &ol);
    used = op - out.data();
    if (rc == (size_t)-1 && errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    break;
  }
  out.resize(used);
  return true;
}

string& CacheSource() {
  static string sSource;
  return sSource;
}
string& CacheResult() {
  static string sResult;
  return sResult;
}
unsigned long sCacheSourceTag = kEncodingUnknown;

}  // namespace

bool IsUTF16Family(unsigned long tag) { return tag >= 0x100 && tag <= 0x1FF; }

bool IsASCIICompatibleEncoding(unsigned long tag) {
  if (IsUTF16Family(tag) || tag == kEncodingUTF32) return false;
  if (tag >= 0xC00 && tag <= 0xCFF) return false;  // EBCDIC code pages
  return true;
}

char const* GetCodeNameFromEncoding(unsigned long tag) {
  if (tag == kEncodingUnknown) tag = GetSystemEncoding();
  for (CodeName const& c : kCodeNames)
    if (c.tag == tag) return c.name;
  return nullptr;
}

stringStorage* ConvertTextUnix(stringStorage* s, unsigned long from, unsigned long to) {
  char const* fromName = GetCodeNameFromEncoding(from);
  char const* toName = GetCodeNameFromEncoding(to);
  if (!fromName || !toName) {
    s->AddReference();
    return s;
  }
  iconv_t cd = iconv_open(toName, fromName);
  if (cd == (iconv_t)-1) {
    s->AddReference();
    return s;
  }
  std::vector<char> out;
  bool ok = false;
  // The text's callers are C entries of the runtime: no exception may leave.
  try {
    ok = RunConverter(cd, toName, UnitSize(from), s->CString(), s->length, out);
  } catch (std::bad_alloc const&) {
    iconv_close(cd);
    NoteFailedStringAllocation();
    return nullptr;
  }
  iconv_close(cd);
  if (!ok) {
    s->AddReference();
    return s;
  }
  if (out.empty()) return nullptr;
  string r;
  r.ConstructFromBuffer(out.data(), (unsigned int)out.size());
  r.SetEncoding(to);
  stringStorage* body = r.ExtractStringStorage();
  return body;
}

string ConvertEncoding(string s, unsigned long to) {
  if (to == kEncodingUnknown || !s.Length() || s.Encoding() == kEncodingUnknown ||
      s.Encoding() == to)
    return s;
  string& source = CacheSource();
  string& result = CacheResult();
  // The tag is part of the key: SetEncoding can change it on a cached body.
  stringStorage* body = s.ExtractStringStorage();
  stringStorage* cachedBody = source.ExtractStringStorage();
  bool hit = body == cachedBody && sCacheSourceTag == s.Encoding() && result.Length() &&
             result.Encoding() == to;
  stringStorage::RemoveReference(cachedBody);
  if (hit) {
    stringStorage::RemoveReference(body);
    return result;
  }
  source = s;
  sCacheSourceTag = s.Encoding();
  if (IsASCIICompatibleEncoding(to) && IsASCIICompatibleEncoding(s.Encoding()) &&
      (s.Encoding() == kEncodingASCII || s.ContainsOnlyASCII())) {
    // ASCII bytes mean the same in both: no converter needed.
    string r;
    r.ConstructFromBuffer(s.CString(), (unsigned int)s.Length());
    r.SetEncoding(to);
    result = r;
  } else {
    string r;
    r.AdoptReference(ConvertTextUnix(body, s.Encoding(), to));
    result = r;
  }
  stringStorage::RemoveReference(body);
  return result;
}

unsigned long CommonEncoding(unsigned long a, unsigned long b, unsigned char flag) {
  if (a == b) return a;
  bool aPlain = a == kEncodingASCII || a == kEncodingUTF8;
  bool bPlain = b == kEncodingASCII || b == kEncodingUTF8;
  if (aPlain && bPlain) return kEncodingUTF8;
  // ASCII text joins any encoding whose low bytes are ASCII.
  if (a == kEncodingASCII && IsASCIICompatibleEncoding(b)) return b;
  if (b == kEncodingASCII && IsASCIICompatibleEncoding(a)) return a;
  if (flag) {
    if (a != kEncodingUTF16 && b != kEncodingUTF16) return kEncodingUTF8;
    if (a == kEncodingUTF8 || b == kEncodingUTF8) return kEncodingUTF8;
    return kEncodingUTF16;
  }
  return kEncodingUnknown;
}

unsigned long ConvertToSameEncoding(string* s1, string* s2) {
  QX_ASSERT_AT(s1 && s2, "../../../../Universal/TextEncodingUtil", __LINE__, "s1 and s2");
  if (!s1->Length()) return s2->Length() ? s2->Encoding() : kEncodingASCII;
  if (!s2->Length()) return s1->Encoding();
  unsigned long t1 = s1->Encoding(), t2 = s2->Encoding();
  if (t1 == t2) return t1;
  if (t1 == kEncodingUnknown || t2 == kEncodingUnknown) return kEncodingUnknown;
  unsigned long c = CommonEncoding(t1, t2, false);
  if (c != kEncodingUnknown) return c;
  c = kEncodingUTF8;
  if ((t1 == kEncodingUTF16 || t2 == kEncodingUTF16) && t1 != kEncodingUTF8 && t2 != kEncodingUTF8)
    c = kEncodingUTF16;
  // A conversion that did not reach c leaves that text as it was: the two
  // share no encoding then.
  if (t1 != c) {
    string r = ConvertEncoding(*s1, c);
    if (!r.Length() || r.Encoding() != c) return kEncodingUnknown;
    *s1 = r;
  }
  if (t2 != c) {
    string r = ConvertEncoding(*s2, c);
    if (!r.Length() || r.Encoding() != c) return kEncodingUnknown;
    *s2 = r;
  }
  return c;
}

unsigned long GetEncodingFromFont(string fontName) {
  static unsigned long sRemembered = kEncodingASCII;
  if (fontName.Length()) sRemembered = kEncodingUTF8;
  return sRemembered;
}

unsigned long GetSystemEncoding() {
  static unsigned long sSystem = kEncodingUnknown;
  if (sSystem == kEncodingUnknown) sSystem = GetEncodingFromFont(string("System"));
  return sSystem;
}

unsigned long GetKeyboardEncoding() {
  static unsigned long sKeyboard = kEncodingUnknown;
  if (sKeyboard == kEncodingUnknown) sKeyboard = GetSystemEncoding();
  return sKeyboard;
}

string ConvertToSystemEncoding(string s) {
  static unsigned long sEncoding = GetEncodingFromFont(string("System"));
  return ConvertEncoding(s, sEncoding);
}

void GetEncodingAttributes(unsigned long tag, int& base, int& variant, int& format) {
  if (tag == kEncodingUTF8) {
    base = 0x100;
    variant = 0;
    format = 2;
    return;
  }
  base = (int)tag;
  variant = 0;
  format = 0;
}
