// The lexer: cuts a NUL-terminated UTF-8 script text into tokens for the
// parser and the declaration pre-pass, decides the statement assignment,
// joins continued lines, drops comments and blank lines, interns literals in
// the literal pool and counts lines (SourceLinePosition.h). One process-wide
// state, restarted by InitLexer; the Lexer class reads with a private state.
// Token numbers come from LexerTokens.def.
#pragma once

#include <cstdint>

#include "Compiler/datatypes.h"
#include "Universal/ZORVstring.h"

class SemBase;
class TacLiteralPool;

enum LexerToken : int {
  kTok_EndOfInput = -1,
#define QX_KEYWORD(name, number, text) kTok_##name = number,
#define QX_TOKEN(name, number) kTok_##name = number,
#include "Compiler/Frontend/LexerTokens.def"
};

constexpr int kFirstKeywordToken = kTok_If;
constexpr int kKeywordCount = 91;
constexpr int kLastToken = kTok_LINE_CONTINUATION;

// Room of TokenBuffer's copy: cut to kTokenBufSize - 1 bytes and always
// NUL-terminated. Token values never come from it.
constexpr unsigned int kTokenBufSize = 2048;
// Text of the token read last (identifier, number, directive word, string,
// '(', ')', ',', '=' or line end), copied when asked for.
char const* TokenBuffer();

// Value of the token read last: kNullSemBase, a SemIdentifier for
// IDENTIFIER, a SemValue for literals and for True and False.
extern SemBase* yylval;
// The plain node every token without a value carries; renewed by InitLexer.
extern SemBase* kNullSemBase;

// What the token read last is, apart from the node made for it.
struct LexerTokenInfo {
  int mToken;
  uint32_t mLine;         // line on which it starts
  int32_t mStartColumn;   // byte offset of its first byte in that line
  int32_t mEndColumn;     // offset just past its last byte
  IRDataType mType;       // of the literal (Boolean for True/False); no type otherwise
  IRValue mValue;
  string mText;           // whole identifier, number, directive word or string text
};
LexerTokenInfo const& LastTokenInfo();

// Keyword text of a keyword token ("If", "#pragma"), else null.
char const* KeywordText(int token);

// Starts lexing text (null reads as empty): resets the state, counts the LF
// bytes for total_lines() and makes a new kNullSemBase.
void InitLexer(char const* text);
// Next token: a character code, a LexerToken, or -1 (again and again) at the end.
int GetToken();
// The same token, for readers that skip text: yylval stays kNullSemBase and
// no literal joins the pool.
int GetTokenWithoutValue();
// The same token for a reader that keeps names only as text (the
// declaration pre-pass): an identifier makes no node (yylval stays
// kNullSemBase) and LastNameText gives its text, the string a node would
// have held; literals get their nodes as with GetToken.
int GetTokenWithNameText();
// The text of the identifier GetTokenWithNameText read last, while no other
// token was read and yylval was left alone; else null.
string const* LastNameText();
// The same token number again, cheaper, for counting past text nobody reads
// (a method body in the pre-pass): names, keywords, plain integers, line
// ends and the common one-byte tokens are read without their text or
// record; the position, line count and statement state move as GetToken
// moves them. LastTokenInfo and TokenBuffer are not kept up to date.
int SkimToken();
// For a reader that skims for the word End alone (a method body in the
// pre-pass): right after SkimToken read a line end (or at the text's start),
// moves past the whole lines that cannot hold End and do not run on into the
// next line, counting them as SkimToken would; elsewhere it does nothing.
// The skim then goes on as it would have after those lines' own line ends.
void SkimLinesWithoutEnd();
// For the end of a text's reading (InitLexer does it too): the identifier
// texts kept for it are let go (the strings handed out stay valid) and the
// last token's text is copied, so the text itself may go.
void ReleaseLexerText();
// The compile's literal pool while a compile runs, else a process-wide one.
TacLiteralPool* CurrentTLP();

// Moves forward without forming tokens up to the next LF, CR or NUL, left
// unread, so the next token is that line's EOL (or the end).
void flushline();
// Skips tokens of lines that #if did not select (toEndIfOnly: a branch was
// already taken, so only the block's #endif ends the skip).
void SkipConditionallyCompiledLines(bool toEndIfOnly);
// Discards tokens up to the next EOL or the end, leaving that to be read next.
void IgnoreRestOfLine();
// Whether the next token is EOL; reads nothing as far as the next GetToken sees.
bool IsAtEndOfLine();
// Reads up to "End Sub"/"End Function" (left unread) or the end of input.
void SkipToEndOfMethod();

// Byte offset of the reading position in the text InitLexer was given.
uint32_t LexerOffset();
// The bytes of that text from begin to end, both offsets LexerOffset gave
// (cut at the reading position).
string LexerText(uint32_t begin, uint32_t end);

struct LexerSavedState;
struct LexerPausedReading;

// While it lives, the process-wide lexer may read another text (InitLexer
// and all); at its end the reading it paused comes back where it was, its
// last token with it, and a new kNullSemBase and yylval on it, since a
// compile in between sweeps nodes.
class LexerPause {
 public:
  LexerPause();
  ~LexerPause();
  LexerPause(LexerPause const&) = delete;
  LexerPause& operator=(LexerPause const&) = delete;

 private:
  LexerPausedReading* mSaved;
};

// A lexer over its own copy of a text with a private state; the global state
// is swapped in only for the duration of NextToken.
class Lexer {
 public:
  explicit Lexer(string text);
  ~Lexer();
  Lexer(Lexer const&) = delete;
  Lexer& operator=(Lexer const&) = delete;

  // Back to the start of the text (renews the global kNullSemBase).
  void Reset();
  // Reads one token into Token()/TokenText(); false at the end of input.
  bool NextToken();
  // Moves the reading position to offset (capped at the text length); lines unchanged.
  void SetLexerPosition(uint32_t offset);

  int Token() const { return mLastToken; }
  string const& TokenText() const { return mLastTokenText; }
  // Offset at which the last token's reading began.
  uint32_t TokenOffset() const { return mLastTokenOffset; }

 private:
  LexerSavedState* mState;
  string mText;
  int mLastToken;
  string mLastTokenText;
  uint32_t mLastTokenOffset;
};
