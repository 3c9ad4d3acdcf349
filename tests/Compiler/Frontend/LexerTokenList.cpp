// Test helper: token lists (see LexerTokenList.h).
#include "LexerTokenList.h"

std::string TokenName(int token) {
  // Tested ahead of the tables, so the end of input always prints as a number.
  if (token == kTok_EndOfInput) return "-1";
  if (char const* k = KeywordText(token)) return k;
  switch (token) {
#define QX_TOKEN(name, number) \
  case number:                 \
    return #name;
#include "Compiler/Frontend/LexerTokens.def"
  }
  // Printable ASCII without the space: 40 gives '(' in quotes, while 32 falls through to #32.
  if (token > 32 && token < 127) return std::string("'") + char(token) + "'";
  return "#" + std::to_string(token);
}

std::string TokenNames(std::vector<int> const& tokens) {
  std::string s;
  for (int t : tokens) s += (s.empty() ? "" : " ") + TokenName(t);
  return s;
}

std::vector<LexedToken> LexAll(char const* text, size_t limit) {
  InitLexer(text);
  std::vector<LexedToken> out;
  while (out.size() < limit) {
    int t = GetToken();
    LexerTokenInfo const& i = LastTokenInfo();
    // Copies the details out of the lexer's last-token record before the next GetToken call; the
    // text is copied by length.
    out.push_back(LexedToken{t, i.mLine, i.mStartColumn, i.mEndColumn, i.mType.GetMainType(),
                             i.mValue, std::string(i.mText.CString(), size_t(i.mText.Length()))});
    // Checked after the push, so the end token is in the list unless limit cut it short.
    if (t == kTok_EndOfInput) break;
  }
  return out;
}

std::vector<int> Tokens(char const* text) {
  std::vector<int> out;
  for (LexedToken const& t : LexAll(text))
    if (t.token != kTok_EndOfInput) out.push_back(t.token);
  return out;
}
