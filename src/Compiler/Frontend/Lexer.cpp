// The lexer's scanning: the state record, the token step, the continuation
// and blank-line folding of GetToken, the skipping operations and the Lexer
// wrapper. Token values (nodes and pool literals) are made in LexerValues.cpp.
// Every loop stops at the text's NUL; token text and values always come from
// the source span, TokenBuffer only gives a bounded copy.
#include "Compiler/Frontend/Lexer.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Compiler/Frontend/LexerValues.h"
#include "Compiler/Frontend/NameBytes.h"
#include "Compiler/SourceLinePosition.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/stringmap.h"
#include "Universal/utility.h"

namespace {

#define QX_KEYWORD(name, number, text) text,
constexpr char const* kKeywordTexts[] = {
#include "Compiler/Frontend/LexerTokens.def"
};

#define QX_KEYWORD(name, number, text) number,
constexpr int kKeywordNumbers[] = {
#include "Compiler/Frontend/LexerTokens.def"
};

#define QX_TOKEN(name, number) number,
constexpr int kNamedNumbers[] = {
#include "Compiler/Frontend/LexerTokens.def"
};

template <size_t N>
constexpr bool Consecutive(int const (&numbers)[N], int first) {
  for (size_t i = 0; i < N; ++i)
    if (numbers[i] != first + int(i)) return false;
  return true;
}

static_assert(sizeof(kKeywordNumbers) / sizeof(int) == kKeywordCount, "91 keywords");
static_assert(Consecutive(kKeywordNumbers, 258), "keywords are 258..348 in table order");
static_assert(sizeof(kNamedNumbers) / sizeof(int) == 16, "16 named tokens");
static_assert(Consecutive(kNamedNumbers, 349), "named tokens are 349..364");
static_assert(kLastToken == 364, "last token number");

// The live record; the current and total line live in gSourceLinePosition so
// the core model can read them.
struct LexerState {
  unsigned char const* mText;
  uint32_t mPosition;
  bool mAfterLineEnd;          // the last GetToken result was EOL
  uint32_t mLineCounter;       // line ends read so far
  uint32_t mLineStart;         // offset of the current line's first byte
  bool mStatementStart;        // an '=' here can still be the assignment
  int32_t mDepth;              // parentheses
  int32_t mStatementIdentifiers;
};

unsigned char const kEmptyText[1] = {0};

// What every token reads and writes, in one record: one base address
// serves them all.
struct LexerGlobals {
  LexerState mState = {kEmptyText, 0, true, 0, 0, true, 0, 0};
  // Uncut text of the token as TokenBuffer copies it: a span of the source
  // or of a static text, or of sOwnedText for a text the token spells
  // differently (strings, ".5"). mInfo.mText is made from it only when asked
  // for (identifiers make theirs at once, for their node).
  char const* mTokenTextStart = "";
  size_t mTokenTextLength = 0;
  bool mInfoTextStale = false;
  // Off while GetTokenWithoutValue reads: identifiers and literals then make
  // no node, no string and no pool constant.
  bool mMakeValues = true;
  // Off while GetTokenWithNameText reads: identifiers then make no node.
  bool mMakeNameNodes = true;
  LexerTokenInfo mInfo;
};
LexerGlobals sLex;
std::string sOwnedText;

// The keywords by the folded hash of their text (the hash the case-insensitive
// string maps use: a-z as A-Z): a multiplier, found when the lexer is built,
// spreads the 91 hashes over distinct slots, so a look-up reads one slot and
// a name that is no keyword is told so by its hash or length at once.
constexpr size_t kLongestKeyword = 10;  // "Implements", "ParamArray", "RaiseEvent"
constexpr unsigned int kKeywordSlotBits = 9;
constexpr unsigned int kKeywordSlots = 1u << kKeywordSlotBits;

constexpr uint32_t FoldedKeywordHash(char const* k) {
  uint32_t h = 0;
  for (; *k; ++k) h = h * 31u + uint32_t(int32_t(int8_t(FoldedNameByte((unsigned char)*k))));
  return h;
}

constexpr unsigned int KeywordSlotOf(uint32_t folded, uint32_t multiplier) {
  return (folded * multiplier) >> (32 - kKeywordSlotBits);
}

// The first odd multiplier from the golden ratio's on that leaves no two
// keywords in one slot (0: none within the search).
constexpr uint32_t FindKeywordMultiplier() {
  for (uint32_t m = 0x9E3779B1u, tries = 0; tries < 20000; m += 2, ++tries) {
    uint32_t taken[kKeywordSlots / 32] = {};
    bool clash = false;
    for (int i = 0; i < kKeywordCount && !clash; ++i) {
      unsigned int slot = KeywordSlotOf(FoldedKeywordHash(kKeywordTexts[i]), m);
      clash = (taken[slot / 32] >> (slot % 32)) & 1u;
      taken[slot / 32] |= 1u << (slot % 32);
    }
    if (!clash) return m;
  }
  return 0;
}
constexpr uint32_t kKeywordMultiplier = FindKeywordMultiplier();
static_assert(kKeywordMultiplier != 0, "a multiplier spreads the keywords over distinct slots");

struct KeywordEntry {
  uint32_t mHash = 0;
  uint8_t mLength = 0;
  uint8_t mLower[kLongestKeyword] = {};  // the text with A-Z as a-z
};
struct KeywordTable {
  uint8_t mSlot[kKeywordSlots] = {};  // 1 + index in table order, 0: empty
  KeywordEntry mEntry[kKeywordCount];
  bool mFits = true;                  // no keyword is longer than kLongestKeyword
  constexpr KeywordTable() {
    static_assert(kKeywordCount < 255, "a slot holds 1 + the keyword index in a byte");
    for (int i = 0; i < kKeywordCount; ++i) {
      char const* k = kKeywordTexts[i];
      KeywordEntry& e = mEntry[i];
      e.mHash = FoldedKeywordHash(k);
      size_t n = 0;
      for (; k[n]; ++n) {
        if (n == kLongestKeyword) {
          mFits = false;
          break;
        }
        e.mLower[n] = uint8_t(k[n]) | 0x20;
      }
      e.mLength = uint8_t(n);
      mSlot[KeywordSlotOf(e.mHash, kKeywordMultiplier)] = uint8_t(i + 1);
    }
  }
};
constexpr KeywordTable kKeywords;
static_assert(kKeywords.mFits, "no keyword is longer than kLongestKeyword");

// A byte of a name (a name byte, or the '~' a name may start with) or'ed with
// 0x20 equals a keyword's byte so lowered exactly when the two fold alike:
// the look-up compares bytes without a folding table.
constexpr bool LoweringMatchesFolding() {
  for (int b = 0; b < 256; ++b) {
    if (!IsNameByte((unsigned char)b) && b != '~') continue;
    for (char const* k : kKeywordTexts)
      for (; *k; ++k) {
        bool lowered = (b | 0x20) == (uint8_t(*k) | 0x20);
        bool folded = FoldedNameByte((unsigned char)b) == FoldedNameByte((unsigned char)*k);
        if (lowered != folded) return false;
      }
  }
  return true;
}
static_assert(LoweringMatchesFolding(), "keyword bytes compare by lowering");

}  // namespace

// Everything GetToken advances, as saved and restored by the peeking operations.
struct LexerSavedState {
  LexerState mState;
  SourceLinePosition mLine;
};


namespace {

LexerSavedState SaveState() { return LexerSavedState{sLex.mState, gSourceLinePosition}; }

void RestoreState(LexerSavedState const& saved) {
  sLex.mState = saved.mState;
  gSourceLinePosition = saved.mLine;
}

int Peek() { return sLex.mState.mText[sLex.mState.mPosition]; }
// The byte at the position, advancing past it unless it is the NUL.
int NextChar() {
  int c = Peek();
  if (c) ++sLex.mState.mPosition;
  return c;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Byte classes of the token step, one look-up per byte, and each byte's
// term in the folded name hash (StringMapHash with folding: the byte folded,
// then taken as a signed 8-bit value).
enum : uint8_t { kBlankByte = 1, kNameByte = 2, kNameStartByte = 4, kSkimStartByte = 8, kLineStopByte = 16 };
// The bytes a name may start with (the token step reads from any of them).
constexpr bool StartsName(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '~' || c >= 0x80;
}
struct ByteClasses {
  uint8_t mClass[256];
  uint32_t mFoldedTerm[256];
  constexpr ByteClasses() : mClass(), mFoldedTerm() {
    for (int c = 0; c < 256; ++c) {
      uint8_t k = 0;
      if (c == ' ' || c == '\t') k |= kBlankByte;
      if (IsNameByte((unsigned char)c)) k |= kNameByte;
      if (StartsName(c)) k |= kNameStartByte;
      // The skim reads names from a letter or a high byte only ('_' and '~'
      // may be a continuation or an odd name: the token step reads those).
      if (StartsName(c) && c != '_' && c != '~') k |= kSkimStartByte;
      // The line skip stops at a line end, at what may begin the word End,
      // and at the two bytes that can carry a token past its line: '_' (a
      // continuation) and '\\' (an escaped string).
      if (c == 0 || c == '\n' || c == '\r' || c == 'e' || c == 'E' || c == '_' || c == '\\') k |= kLineStopByte;
      mClass[c] = k;
      mFoldedTerm[c] = uint32_t(int32_t(int8_t(FoldedNameByte((unsigned char)c))));
    }
  }
};
constexpr ByteClasses kByteClasses;
int HexDigit(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// p must outlive the token: the source, a static text or sOwnedText.
void SetTokenText(char const* p, size_t n) {
  sLex.mTokenTextStart = p;
  sLex.mTokenTextLength = n;
}
void SetOwnedTokenText(std::string const& s) {
  sOwnedText = s;
  SetTokenText(sOwnedText.data(), sOwnedText.size());
}

char const* SpanStart(uint32_t from) { return reinterpret_cast<char const*>(sLex.mState.mText) + from; }

string MakeUTF8(char const* p, size_t n) {
  string s;
  if (n) s.ConstructFromBuffer(p, (unsigned int)n);
  s.SetEncoding(kEncodingUTF8);
  return s;
}

// The identifier texts of the text being read, one string per spelling, so
// that a name met again shares the body made for it the first time instead
// of making one per occurrence. Open addressing, at most half full.
struct NameSlot {
  uint32_t mHash;
  uint32_t mLength;    // 0: a free slot (a name has at least one byte)
  char const* mBytes;  // mText's bytes, read without going through the body
  string mText;
};
std::vector<NameSlot> sNames;
size_t sNameCount = 0;

__attribute__((noinline)) void GrowNames() {
  std::vector<NameSlot> old;
  old.swap(sNames);
  sNames.resize(old.empty() ? 256 : 2 * old.size());
  size_t mask = sNames.size() - 1;
  for (NameSlot& slot : old) {
    if (!slot.mLength) continue;
    size_t i = slot.mHash & mask;
    while (sNames[i].mLength) i = (i + 1) & mask;
    sNames[i] = slot;
  }
}

// Names are a few bytes long: a loop beats a call.
bool SameBytes(char const* a, char const* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A name's first spelling: its text made into the free slot.
__attribute__((noinline)) string const& AddName(NameSlot& slot, char const* p, size_t n, uint32_t h) {
  slot.mText = MakeUTF8(p, n);
  if (!slot.mText.Length()) return slot.mText;  // no memory: nothing kept
  slot.mHash = h;
  slot.mLength = uint32_t(n);
  slot.mBytes = slot.mText.CString();
  ++sNameCount;
  return slot.mText;
}

// h: StringMapHash of the n bytes with folding, the keyword table's hash:
// spellings that differ only in case share a chain and are told apart by
// their bytes.
inline string const& InternedName(char const* p, size_t n, uint32_t h) {
  if (2 * (sNameCount + 1) > sNames.size()) GrowNames();
  NameSlot* slots = sNames.data();
  size_t mask = sNames.size() - 1;
  size_t i = h & mask;
  for (; slots[i].mLength; i = (i + 1) & mask) {
    NameSlot const& slot = slots[i];
    if (slot.mHash == h && slot.mLength == n && SameBytes(slot.mBytes, p, n)) return slot.mText;
  }
  return AddName(slots[i], p, n, h);
}

void EndToken() { sLex.mInfo.mEndColumn = int32_t(sLex.mState.mPosition - sLex.mState.mLineStart); }

void SetLiteral(SimpleDataType type, IRValue const& value) {
  sLex.mInfo.mType = IRDataType(type);
  sLex.mInfo.mValue = value;
}

// Literal values stay out of the token step's frame (an IRValue and an
// IRDataType hold strings and a double).
__attribute__((noinline)) void SetBooleanLiteral(bool value) {
  IRValue v;
  v.uSInt32 = value ? 1 : 0;
  SetLiteral(kBooleanType, v);
}

__attribute__((noinline)) void ClearLiteral() {
  sLex.mInfo.mType = IRDataType();
  sLex.mInfo.mValue = IRValue();
}

void ClearStatementStartAtDepth0() {
  if (sLex.mState.mDepth == 0) sLex.mState.mStatementStart = false;
}

// The keyword token of the n bytes at p, compared without regard to ASCII
// case; 0 if none. folded: StringMapHash of the bytes with folding.
inline int KeywordToken(char const* p, size_t n, uint32_t folded) {
  unsigned int index = kKeywords.mSlot[KeywordSlotOf(folded, kKeywordMultiplier)];
  if (!index) return 0;
  KeywordEntry const& k = kKeywords.mEntry[index - 1];
  if (k.mHash != folded || k.mLength != n) return 0;
  for (size_t i = 0; i < n; ++i)
    if ((uint8_t(p[i]) | 0x20) != k.mLower[i]) return 0;
  return kFirstKeywordToken + int(index) - 1;
}

// A line end at the position, c already read.
int LineEnd(int c) {
  if (c == '\r' && Peek() == '\n') {
    ++sLex.mState.mPosition;
    SetTokenText("\r\n", 2);
  } else {
    SetTokenText(c == '\r' ? "\r" : "\n", 1);
  }
  EndToken();
  ++sLex.mState.mLineCounter;
  sLex.mState.mLineStart = sLex.mState.mPosition;
  return kTok_EOL;
}

// What a name or keyword does to the statement state: names before an '='
// at depth 0 decide whether it assigns.
inline void NoteWord(int token) {
  if (sLex.mState.mDepth != 0) return;
  if (token == kTok_IDENTIFIER || token == kTok_Self || token == kTok_Me || token == kTok_Super)
    ++sLex.mState.mStatementIdentifiers;
  else
    sLex.mState.mStatementStart = false;
  // The statement after a one-line If's Then, or after Else, may assign.
  if (token == kTok_Then || token == kTok_Else) {
    sLex.mState.mStatementIdentifiers = 0;
    sLex.mState.mStatementStart = true;
  }
}

// An '=' at depth 0 right after the statement's one name assigns.
int EqualsToken() {
  if (sLex.mState.mDepth == 0 && sLex.mState.mStatementStart) {
    sLex.mState.mStatementStart = false;
    if (sLex.mState.mStatementIdentifiers == 1) return kTok_ASSIGN;
  }
  return '=';
}

// After GetToken's token: line ends reset the statement state.
void NoteTokenRead(int token) {
  sLex.mState.mAfterLineEnd = token == kTok_EOL;
  if (token == kTok_EOL) {
    sLex.mState.mStatementStart = true;
    sLex.mState.mDepth = 0;
    sLex.mState.mStatementIdentifiers = 0;
  }
}

// The end of the name whose first byte is at start (taken whatever it is),
// and its folded hash: one hash for the keyword table and the names alike.
uint32_t NameEnd(unsigned char const* text, uint32_t start, uint32_t* folded) {
  uint32_t position = start;
  uint32_t h = 0;
  do {
    h = h * 31u + kByteClasses.mFoldedTerm[text[position++]];
  } while (kByteClasses.mClass[text[position]] & kNameByte);
  *folded = h;
  return position;
}

// Identifier or keyword; the first byte is read. -2 asks for the next token (Rem).
inline __attribute__((always_inline)) int IdentifierOrKeyword(uint32_t start) {
  unsigned char const* text = sLex.mState.mText;
  uint32_t folded;
  uint32_t position = NameEnd(text, start, &folded);
  sLex.mState.mPosition = position;
  size_t n = position - start;
  SetTokenText(SpanStart(start), n);
  EndToken();
  int token = KeywordToken(SpanStart(start), n, folded);
  if (token == kTok_Rem) {
    flushline();
    return -2;
  }
  if (!token) {
    if (n == 1 && sLex.mState.mText[start] == '_') return kTok_LINE_CONTINUATION;
    token = kTok_IDENTIFIER;
    // The node's name and the token's text are one string.
    if (sLex.mMakeValues) {
      sLex.mInfo.mText = InternedName(SpanStart(start), n, folded);
      sLex.mInfoTextStale = false;
    }
  }
  if (token == kTok_True || token == kTok_False) SetBooleanLiteral(token == kTok_True);
  NoteWord(token);
  return token;
}

int IntegerLiteral(uint64_t v) {
  int64_t s = int64_t(v);
  if (s >= INT32_MIN && s <= INT32_MAX)
    SetLiteral(kSInt32Type, IRValue::SInt32(long(s)));
  else
    SetLiteral(kSInt64Type, IRValue::SInt64(s));
  return kTok_INTEGER_LITERAL;
}

int FloatLiteral(std::string const& text) {
  SetLiteral(kDoubleType, IRValue::Real64(uatod(text.c_str())));
  return kTok_FLOAT_LITERAL;
}

// Decimal number; the first digit is read.
__attribute__((noinline)) int DecimalNumber(uint32_t start, int first) {
  ClearStatementStartAtDepth0();
  uint64_t v = uint64_t(first - '0');
  while (IsDigit(Peek())) v = v * 10u + uint64_t(NextChar() - '0');
  bool isFloat = false;
  if (Peek() == '.') {
    isFloat = true;
    ++sLex.mState.mPosition;
    while (IsDigit(Peek())) ++sLex.mState.mPosition;
  }
  if (Peek() == 'e' || Peek() == 'E') {
    isFloat = true;
    ++sLex.mState.mPosition;
    if (Peek() == '+' || Peek() == '-') ++sLex.mState.mPosition;
    while (IsDigit(Peek())) ++sLex.mState.mPosition;
  }
  SetTokenText(SpanStart(start), sLex.mState.mPosition - start);
  EndToken();
  if (!isFloat) return IntegerLiteral(v);
  return FloatLiteral(std::string(sLex.mTokenTextStart, sLex.mTokenTextLength));
}

// ".5": the point is read, a digit is next.
__attribute__((noinline)) int PointNumber(uint32_t start) {
  while (IsDigit(Peek())) ++sLex.mState.mPosition;
  SetOwnedTokenText("0" + std::string(SpanStart(start), sLex.mState.mPosition - start));
  EndToken();
  return FloatLiteral(sOwnedText);
}

// '&H', '&O', '&B': the letter is read.
__attribute__((noinline)) int BasedLiteral(uint32_t start, int bitsPerDigit) {
  uint64_t v = 0;
  for (;;) {
    int d = HexDigit(Peek());
    if (d < 0 || d >= (1 << bitsPerDigit)) break;
    ++sLex.mState.mPosition;
    v = (v << bitsPerDigit) | uint64_t(d);
  }
  SetTokenText(SpanStart(start), sLex.mState.mPosition - start);
  EndToken();
  IRValue value;
  if ((v >> 32) == 0) {
    value.uSInt32 = int32_t(uint32_t(v));
    SetLiteral(kUInt32Type, value);
  } else {
    value.uSInt64 = int64_t(v);
    SetLiteral(kUInt64Type, value);
  }
  return kTok_INTEGER_LITERAL;
}

// '&C': up to six digits, filled from the top (RRGGBB).
__attribute__((noinline)) int ColorLiteral() {
  uint32_t v = 0;
  for (int shift = 20; shift >= 0; shift -= 4) {
    int d = HexDigit(Peek());
    if (d < 0) break;
    ++sLex.mState.mPosition;
    v |= uint32_t(d) << shift;
  }
  EndToken();
  IRValue value;
  value.uSInt32 = int32_t(v);
  SetLiteral(kColorType, value);
  return kTok_COLOR_LITERAL;
}

int StringLiteral(std::string const& text, int token) {
  SetOwnedTokenText(text);
  EndToken();
  SetLiteral(kStringType, IRValue::String(MakeUTF8(text.data(), text.size())));
  return token;
}

// "...": the opening quote is read.
__attribute__((noinline)) int PlainString() {
  ClearStatementStartAtDepth0();
  std::string text;
  for (;;) {
    int c = Peek();
    if (c == 0 || c == '\r' || c == '\n') return StringLiteral(text, kTok_UNTERMINATED_STRING);
    ++sLex.mState.mPosition;
    if (c == '"') {
      if (Peek() != '"') break;
      ++sLex.mState.mPosition;
    }
    text += char(c);
  }
  return StringLiteral(text, kTok_STRING_LITERAL);
}

// \"...\": the backslash is read, the quote is next.
__attribute__((noinline)) int EscapedString() {
  ++sLex.mState.mPosition;
  uint32_t start = sLex.mState.mPosition;
  for (;;) {
    int c = Peek();
    if (c == 0 || c == '"') break;
    ++sLex.mState.mPosition;
    if (c == '\\' && Peek()) ++sLex.mState.mPosition;
  }
  uint32_t end = sLex.mState.mPosition;
  if (Peek() == '"') ++sLex.mState.mPosition;

  std::string text;
  unsigned char const* p = sLex.mState.mText + start;
  unsigned char const* e = sLex.mState.mText + end;
  while (p < e) {
    int c = *p++;
    if (c != '\\' || p == e) {
      text += char(c);
      continue;
    }
    c = *p++;
    switch (c) {
      case 'a': text += '\a'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'v': text += '\v'; break;
      case 'x': {
        int v = 0;
        for (int i = 0; i < 2 && p < e; ++i, ++p) {
          int d = HexDigit(*p);
          if (d >= 0) v = v * 16 + d;
        }
        text += char(v);
        break;
      }
      // The quote, apostrophe, '?', backslash and any other byte stand for themselves.
      default: text += char(c); break;
    }
  }
  return StringLiteral(text, kTok_STRING_LITERAL);
}

// '#' and the word after it; the '#' is read.
__attribute__((noinline)) int DirectiveWord(uint32_t start) {
  sLex.mState.mStatementStart = false;
  while (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_') ++sLex.mState.mPosition;
  size_t n = sLex.mState.mPosition - start;
  SetTokenText(SpanStart(start), n);
  EndToken();
  static struct {
    char const* mWord;
    int mToken;
  } const kDirectives[] = {{"#PRAGMA", kTok_HashPragma}, {"#IF", kTok_HashIf},
                           {"#ELSEIF", kTok_HashElseIf}, {"#ELSE", kTok_HashElse},
                           {"#ENDIF", kTok_HashEndIf}};
  for (auto const& d : kDirectives) {
    size_t len = std::strlen(d.mWord);
    if (len != n) continue;
    size_t i = 0;
    while (i < n && utoupper(sLex.mState.mText[start + i]) == (unsigned char)d.mWord[i]) ++i;
    if (i == n) return d.mToken;
  }
  return '#';
}

// Moves past blanks to the next token's first byte, which the line being
// reported is then on; both token readers start here.
inline uint32_t SkipBlanks(unsigned char const* text) {
  uint32_t position = sLex.mState.mPosition;
  while (kByteClasses.mClass[text[position]] & kBlankByte) ++position;
  sLex.mState.mPosition = position;
  gSourceLinePosition.mCurrentLine = sLex.mState.mLineCounter;
  return position;
}

// Every token but a name, whose first byte c at start is not read yet; -2
// asks for the next token (a comment). Out of the token step's line, so
// that the step keeps a small frame for names.
__attribute__((noinline)) int OtherToken(int c, uint32_t start) {
  int token = c;
  sLex.mState.mPosition = c ? start + 1 : start;
  switch (c) {
    case 0:
      token = kTok_EndOfInput;
      break;
    case '/':
      if (Peek() == '/') {
        flushline();
        return -2;
      }
      break;
    case '\'':
      flushline();
      return -2;
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      token = DecimalNumber(start, c);
      break;
    case '"':
      token = PlainString();
      break;
    case '\\':
      if (Peek() == '"') token = EscapedString();
      break;
    case '>':
      if (Peek() == '=') token = (++sLex.mState.mPosition, kTok_GE);
      break;
    case '<':
      if (Peek() == '=') token = (++sLex.mState.mPosition, kTok_LE);
      else if (Peek() == '>') token = (++sLex.mState.mPosition, kTok_NE);
      break;
    case '.':
      if (IsDigit(Peek())) {
        token = PointNumber(start);
      } else if (sLex.mState.mDepth == 0) {
        // A dotted name counts as one name.
        --sLex.mState.mStatementIdentifiers;
      }
      break;
    case '#':
      token = DirectiveWord(start);
      break;
    case '&': {
      ClearStatementStartAtDepth0();
      int l = Peek();
      if (l == 'H' || l == 'h') token = (++sLex.mState.mPosition, BasedLiteral(start, 4));
      else if (l == 'O' || l == 'o') token = (++sLex.mState.mPosition, BasedLiteral(start, 3));
      else if (l == 'B' || l == 'b') token = (++sLex.mState.mPosition, BasedLiteral(start, 1));
      else if (l == 'C' || l == 'c') token = (++sLex.mState.mPosition, ColorLiteral());
      break;
    }
    default:
      break;
  }
  if (sLex.mInfo.mEndColumn < 0) EndToken();
  return token;
}

// The one-byte tokens and line ends, read in the token step's line; -3 for
// a byte that begins some other token.
inline int ShortToken(int c, uint32_t start) {
  int token = c;
  switch (c) {
    case ',':
      ClearStatementStartAtDepth0();
      SetTokenText(",", 1);
      break;
    case '=':
      SetTokenText("=", 1);
      token = EqualsToken();
      break;
    case '(':
      ++sLex.mState.mDepth;
      SetTokenText("(", 1);
      break;
    case ')':
      --sLex.mState.mDepth;
      SetTokenText(")", 1);
      break;
    case '\n':
    case '\r':
      sLex.mState.mPosition = start + 1;
      return LineEnd(c);
    case '+': case '-': case '*': case ':': case '^':
      break;
    default:
      return -3;
  }
  sLex.mState.mPosition = start + 1;
  EndToken();
  return token;
}

// The token step: one token with no joining or folding. In GetToken's
// line: each call level costs a frame.
inline __attribute__((always_inline)) int ReadToken() {
  unsigned char const* text = sLex.mState.mText;
  for (;;) {
    uint32_t start = SkipBlanks(text);
    sLex.mInfo.mLine = sLex.mState.mLineCounter;
    sLex.mInfo.mStartColumn = int32_t(start - sLex.mState.mLineStart);
    sLex.mInfo.mEndColumn = -1;
    if (!sLex.mInfo.mType.Null()) ClearLiteral();
    sLex.mInfoTextStale = true;

    int c = text[start];
    // Names first: about half of all tokens; calls only for the rarer ones.
    int token;
    if (kByteClasses.mClass[c] & kNameStartByte) {
      token = IdentifierOrKeyword(start);
    } else {
      token = ShortToken(c, start);
      if (token == -3) token = OtherToken(c, start);
    }
    if (token == -2) continue;
    sLex.mInfo.mToken = token;
    return token;
  }
}

// After a '_': true when a line end follows (read, the lines join), else
// the '_' stays the token read last.
__attribute__((noinline)) bool JoinsLines() {
  LexerSavedState saved = SaveState();
  LexerTokenInfo info = sLex.mInfo;
  // The '_' is a span of the source, which the next token does not touch.
  char const* text = sLex.mTokenTextStart;
  size_t length = sLex.mTokenTextLength;
  if (ReadToken() == kTok_EOL) return true;
  RestoreState(saved);
  sLex.mInfo = info;
  SetTokenText(text, length);
  sLex.mInfoTextStale = true;
  return false;
}

// The continuation step: '_' before a line end joins the two lines.
int ReadJoinedToken() {
  for (;;) {
    int token = ReadToken();
    if (token != kTok_LINE_CONTINUATION || !JoinsLines()) return token;
  }
}

}  // namespace

char const* TokenBuffer() {
  static char buffer[kTokenBufSize];
  size_t cut = sLex.mTokenTextLength < kTokenBufSize - 1 ? sLex.mTokenTextLength : kTokenBufSize - 1;
  std::memcpy(buffer, sLex.mTokenTextStart, cut);
  buffer[cut] = 0;
  return buffer;
}

LexerTokenInfo const& LastTokenInfo() {
  if (sLex.mInfoTextStale) {
    sLex.mInfo.mText = MakeUTF8(sLex.mTokenTextStart, sLex.mTokenTextLength);
    sLex.mInfoTextStale = false;
  }
  return sLex.mInfo;
}

char const* KeywordText(int token) {
  if (token < kFirstKeywordToken || token >= kFirstKeywordToken + kKeywordCount) return nullptr;
  return kKeywordTexts[token - kFirstKeywordToken];
}

void InitLexer(char const* text) {
  unsigned char const* t = text ? reinterpret_cast<unsigned char const*>(text) : kEmptyText;
  // A UTF-8 byte-order mark in front of the text is no part of it.
  uint32_t start = t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF ? 3 : 0;
  sLex.mState = LexerState{t, start, true, 0, start, true, 0, 0};
  uint32_t lf = 0;
  size_t length = std::strlen(reinterpret_cast<char const*>(t));
  for (void const* p = t; (p = std::memchr(p, '\n', length - size_t(static_cast<unsigned char const*>(p) - t)));
       p = static_cast<unsigned char const*>(p) + 1)
    ++lf;
  gSourceLinePosition.mCurrentLine = 0;
  gSourceLinePosition.mTotalLines = lf;
  sLex.mInfo = LexerTokenInfo{0, 0, -1, -1, IRDataType(), IRValue(), string()};
  sLex.mInfoTextStale = false;
  sLex.mTokenTextStart = "";
  sLex.mTokenTextLength = 0;
  ReleaseLexerText();
  // Room at once for the names a text of this length usually holds (about
  // one new name in a hundred bytes, the table at most half full): a long
  // text's table is not regrown from small. Past a 50 MB text the table
  // grows with the names it meets, not with the text.
  if (length / 50 > 256) {
    size_t slots = 512;
    while (slots < length / 50 && slots < (size_t(1) << 20)) slots *= 2;
    sNames.resize(slots);
  }
  ResetLexerValues();
}

int GetToken() {
  ClearTokenValue();
  int token;
  do {
    token = ReadJoinedToken();
  } while (sLex.mState.mAfterLineEnd && token == kTok_EOL);
  NoteTokenRead(token);
  if (sLex.mMakeValues && (token == kTok_IDENTIFIER || !sLex.mInfo.mType.Null())) {
    if (token == kTok_IDENTIFIER && !sLex.mMakeNameNodes)
      KeepNameAsText(sLex.mInfo);
    else
      MakeTokenValue(sLex.mInfo);
  }
  return token;
}

void ReleaseLexerText() {
  std::vector<NameSlot>().swap(sNames);
  sNameCount = 0;
  if (sLex.mTokenTextStart != sOwnedText.data()) SetOwnedTokenText(std::string(sLex.mTokenTextStart, sLex.mTokenTextLength));
}

int GetTokenWithoutValue() {
  sLex.mMakeValues = false;
  int token = GetToken();
  sLex.mMakeValues = true;
  return token;
}

int GetTokenWithNameText() {
  sLex.mMakeNameNodes = false;
  int token = GetToken();
  sLex.mMakeNameNodes = true;
  return token;
}

int SkimToken() {
  ClearTokenValue();
  unsigned char const* text = sLex.mState.mText;
  for (;;) {
    uint32_t position = SkipBlanks(text);
    int c = text[position];
    int token;
    if (kByteClasses.mClass[c] & kSkimStartByte) {
      uint32_t start = position;
      uint32_t folded;
      position = NameEnd(text, start, &folded);
      token = KeywordToken(SpanStart(start), position - start, folded);
      if (token == kTok_Rem) return GetTokenWithoutValue();
      if (!token) token = kTok_IDENTIFIER;
      sLex.mState.mPosition = position;
      NoteWord(token);
    } else if (IsDigit(c)) {
      uint32_t end = position;
      while (IsDigit(text[end])) ++end;
      // Only a plain decimal integer: the token step reads the others.
      if (text[end] == '.' || text[end] == 'e' || text[end] == 'E') return GetTokenWithoutValue();
      sLex.mState.mPosition = end;
      ClearStatementStartAtDepth0();
      token = kTok_INTEGER_LITERAL;
    } else if (c == '\n' || c == '\r') {
      ++position;
      if (c == '\r' && text[position] == '\n') ++position;
      sLex.mState.mPosition = position;
      ++sLex.mState.mLineCounter;
      sLex.mState.mLineStart = position;
      if (sLex.mState.mAfterLineEnd) continue;  // blank lines fold into one line end
      token = kTok_EOL;
    } else if (c == '+' || c == '-' || c == '*' || c == ':') {
      sLex.mState.mPosition = position + 1;
      token = c;
    } else if (c == '(' || c == ')') {
      sLex.mState.mPosition = position + 1;
      sLex.mState.mDepth += c == '(' ? 1 : -1;
      token = c;
    } else if (c == ',') {
      sLex.mState.mPosition = position + 1;
      ClearStatementStartAtDepth0();
      token = c;
    } else if (c == '=') {
      sLex.mState.mPosition = position + 1;
      token = EqualsToken();
    } else {
      return GetTokenWithoutValue();
    }
    NoteTokenRead(token);
    return token;
  }
}

void SkimLinesWithoutEnd() {
  // Only at the first byte of a line whose start the skim reached after a
  // line end: the statement state is then the fresh one, and so it is again
  // after each line skipped.
  if (!sLex.mState.mAfterLineEnd || sLex.mState.mPosition != sLex.mState.mLineStart) return;
  unsigned char const* text = sLex.mState.mText;
  uint32_t position = sLex.mState.mPosition;
  for (;;) {
    uint32_t p = position;
    for (;;) {
      while (!(kByteClasses.mClass[text[p]] & kLineStopByte)) ++p;
      int c = text[p];
      if (c != 'e' && c != 'E') break;
      // Keyword bytes compare lowered; the next two are read only while the
      // ones before them were no NUL.
      if ((text[p + 1] | 0x20) == 'n' && (text[p + 2] | 0x20) == 'd') break;
      ++p;
    }
    int c = text[p];
    if (c != '\n' && c != '\r') break;  // the line is left to the tokens
    ++p;
    if (c == '\r' && text[p] == '\n') ++p;
    position = p;
    ++sLex.mState.mLineCounter;
    sLex.mState.mLineStart = position;
  }
  sLex.mState.mPosition = position;
}

void flushline() {
  for (int c = Peek(); c && c != '\n' && c != '\r'; c = Peek()) ++sLex.mState.mPosition;
}

void SkipConditionallyCompiledLines(bool toEndIfOnly) {
  int depth = 0;
  bool afterEnd = false;
  for (;;) {
    LexerSavedState saved = SaveState();
    int token = GetToken();
    if (token == kTok_EndOfInput) return;
    if (token == kTok_End) {
      afterEnd = true;
      continue;
    }
    // A skipped region that holds a whole method ends after its End line.
    if (afterEnd && (token == kTok_Sub || token == kTok_Function)) return;
    afterEnd = false;
    if (token == kTok_HashIf) {
      ++depth;
    } else if (token == kTok_HashEndIf) {
      if (depth == 0) {
        RestoreState(saved);
        return;
      }
      --depth;
    } else if (token == kTok_HashElseIf) {
      if (depth == 0 && !toEndIfOnly) {
        RestoreState(saved);
        return;
      }
    } else if (token == kTok_HashElse) {
      if (depth == 0 && !toEndIfOnly) {
        GetToken();  // the #else line's end
        return;
      }
    }
  }
}

void IgnoreRestOfLine() {
  for (;;) {
    LexerSavedState saved = SaveState();
    int token = GetToken();
    if (token == kTok_EOL || token == kTok_EndOfInput) {
      RestoreState(saved);
      return;
    }
  }
}

bool IsAtEndOfLine() {
  LexerSavedState saved = SaveState();
  int token = GetToken();
  RestoreState(saved);
  return token == kTok_EOL;
}

void SkipToEndOfMethod() {
  for (;;) {
    LexerSavedState saved = SaveState();
    int token = GetToken();
    if (token == kTok_EndOfInput) return;
    if (token != kTok_End) continue;
    int next = GetToken();
    if (next == kTok_Sub || next == kTok_Function) {
      RestoreState(saved);
      return;
    }
    if (next == kTok_EndOfInput) return;
  }
}

uint32_t LexerOffset() { return sLex.mState.mPosition; }

string LexerText(uint32_t begin, uint32_t end) {
  // Only what was read so far is known to lie inside the text.
  if (end > sLex.mState.mPosition) end = sLex.mState.mPosition;
  if (begin > end) begin = end;
  return MakeUTF8(SpanStart(begin), end - begin);
}

namespace {

// The last token of a reading, its text copied: the text it lies in may go
// while another text is read.
struct LexerPausedToken {
  LexerTokenInfo mInfo;
  bool mTextStale;
  std::string mText;
};

LexerPausedToken SaveToken() {
  return LexerPausedToken{sLex.mInfo, sLex.mInfoTextStale, std::string(sLex.mTokenTextStart, sLex.mTokenTextLength)};
}

void RestoreToken(LexerPausedToken const& saved) {
  SetOwnedTokenText(saved.mText);
  sLex.mInfo = saved.mInfo;
  sLex.mInfoTextStale = saved.mTextStale;
}

}  // namespace

struct LexerPausedReading {
  LexerSavedState mState;
  LexerPausedToken mToken;
};

LexerPause::LexerPause() : mSaved(new LexerPausedReading{SaveState(), SaveToken()}) {}

LexerPause::~LexerPause() {
  RestoreState(mSaved->mState);
  RestoreToken(mSaved->mToken);
  delete mSaved;
  ResetLexerValues();
  ClearTokenValue();
}

// --- Lexer ---

Lexer::Lexer(string text)
    : mState(new LexerSavedState()), mText(text.GetUTF8String()), mLastToken(0),
      mLastTokenOffset(0) {
  Reset();
}

Lexer::~Lexer() { delete mState; }

void Lexer::Reset() {
  LexerSavedState global = SaveState();
  LexerPausedToken globalToken = SaveToken();
  InitLexer(mText.CString());
  *mState = SaveState();
  RestoreState(global);
  RestoreToken(globalToken);
}

bool Lexer::NextToken() {
  LexerSavedState global = SaveState();
  LexerPausedToken globalToken = SaveToken();
  RestoreState(*mState);
  mLastTokenOffset = sLex.mState.mPosition;
  mLastToken = GetToken();
  mLastTokenText = LastTokenInfo().mText;
  *mState = SaveState();
  RestoreState(global);
  RestoreToken(globalToken);
  return mLastToken != kTok_EndOfInput;
}

void Lexer::SetLexerPosition(uint32_t offset) {
  uint32_t length = uint32_t(mText.Length());
  mState->mState.mPosition = offset < length ? offset : length;
}
