// The lexer's skipping and peeking operations used by conditional
// compilation and the declaration pre-pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/SourceLinePosition.h"
#include "LexerTokenList.h"

namespace {

// The tokens left after the operation, up to the end.
std::string Rest() {
  std::vector<int> toks;
  for (int t = GetToken(); t != -1 && toks.size() < 1000; t = GetToken()) toks.push_back(t);
  return TokenNames(toks);
}

// Starts text, reads `before` tokens, then skips.
std::string AfterSkip(char const* text, int before, bool toEndIfOnly) {
  InitLexer(text);
  for (int i = 0; i < before; ++i) GetToken();
  SkipConditionallyCompiledLines(toEndIfOnly);
  return Rest();
}

TEST(LexerSkip, StopsAtTheBranchEnds) {
  struct {
    char const* text;
    bool toEndIfOnly;
    char const* rest;
  } const kCases[] = {
      // #endif is left for the parser.
      {"a = 1\n#endif\nb", false, "#endif EOL IDENTIFIER"},
      {"a\n#elseif x\nb", false, "#ElseIf IDENTIFIER EOL IDENTIFIER"},
      // #else and its line end are consumed: the branch after it is compiled.
      {"a\n#else\nb", false, "IDENTIFIER"},
      // After a taken branch only #endif ends the skip.
      {"a\n#elseif x\n#else\nb\n#endif\nc", true, "#endif EOL IDENTIFIER"},
      // Nested blocks are skipped whole, their own #else and #elseif included.
      {"#if y\n#elseif z\n#else\n#endif\n#else\nc", false, "IDENTIFIER"},
      {"#IF y\n#endif\n#endif\nc", false, "#endif EOL IDENTIFIER"},
      // A whole method ends the skip after its End Sub / End Function.
      {"Sub f()\nEnd Sub\nx\n#endif", false, "EOL IDENTIFIER EOL #endif"},
      {"End If\nEnd Function\ny", false, "EOL IDENTIFIER"},
      // Directive words inside strings and comments are not directives.
      {"s = \"#endif\" ' #else\nt\n#endif", false, "#endif"},
      // The end of the text ends the skip.
      {"a\n#if b\n", false, ""},
      {"", false, ""},
  };
  for (auto const& c : kCases)
    EXPECT_EQ(c.rest, AfterSkip(c.text, 0, c.toEndIfOnly)) << c.text;
}

TEST(LexerPeek, IsAtEndOfLineReadsNothing) {
  InitLexer("#if x Then\n#if y Then z\n");
  for (int i = 0; i < 3; ++i) GetToken();
  EXPECT_TRUE(IsAtEndOfLine());
  EXPECT_EQ(kTok_EOL, GetToken());
  for (int i = 0; i < 3; ++i) GetToken();
  EXPECT_FALSE(IsAtEndOfLine());
  EXPECT_EQ(kTok_IDENTIFIER, GetToken());
  EXPECT_EQ(0u + 1, LastTokenInfo().mLine);
  EXPECT_EQ(kTok_EOL, GetToken());
  EXPECT_EQ(-1, GetToken());
  EXPECT_FALSE(IsAtEndOfLine());
}

TEST(LexerPeek, IgnoreRestOfLineLeavesTheLineEnd) {
  InitLexer("#if False Then x = f(1, \"s\") ' c\ny");
  for (int i = 0; i < 3; ++i) GetToken();
  IgnoreRestOfLine();
  EXPECT_EQ("EOL IDENTIFIER", Rest());
  // On the last line of a text without a line end it drops the rest.
  InitLexer("#if False Then x = 1");
  for (int i = 0; i < 3; ++i) GetToken();
  IgnoreRestOfLine();
  EXPECT_EQ("", Rest());
}

TEST(LexerPeek, FlushlineDoesNotJoinOrFormTokens) {
  InitLexer("Dim a \"unterminated _\nb");
  GetToken();
  flushline();
  EXPECT_EQ("EOL IDENTIFIER", Rest());
  InitLexer("x");
  flushline();
  EXPECT_EQ(-1, GetToken());
}

TEST(LexerPeek, SkipToEndOfMethodStopsBeforeEnd) {
  InitLexer("a\nEnd If\nb\nEnd Sub\nc");
  SkipToEndOfMethod();
  EXPECT_EQ("End Sub EOL IDENTIFIER", Rest());
  InitLexer("a\nEnd");
  SkipToEndOfMethod();
  EXPECT_EQ("", Rest());
}

// The token read last: its number, its line and the offset after it.
std::string Step(int t) {
  return TokenName(t) + "@" + std::to_string(current_line()) + ":" + std::to_string(LexerOffset());
}

// Each token's step, read by `next` to the end.
std::vector<std::string> Trace(char const* text, int (*next)()) {
  InitLexer(text);
  std::vector<std::string> steps;
  for (size_t i = 0; i < 1000; ++i) {
    int t = next();
    steps.push_back(Step(t));
    if (t == kTok_EndOfInput) break;
  }
  return steps;
}

TEST(LexerSkim, ReadsTheTokensGetTokenReads) {
  char const* const kTexts[] = {
      "Dim b As Integer = a * 3 + 7\n  b = b Mod 11 + a\n  Return b + 1\nEnd Function\n",
      // Blank lines, CR LF and lone CR line ends, trailing blanks.
      "a = 1\r\n\r\n\n  \t\nb = (c, d)\rEnd  Sub  \n",
      // Comments and strings hide what looks like an end.
      "x = \"End Sub\" ' End Sub\n// End Sub\nRem End Sub\ny = \\\"a\\\"End\\\" Sub\"\nEnd Sub",
      // A joined line, a lone '_', names with '_' and '~', and non-ASCII names.
      "End _\n  Sub\nf(_x, ~y) _ z\n\xC3\xA9t\xC3\xA9 = 2\n",
      // Numbers the skim leaves to the token step, and those next to words.
      "a = 1.5 + 2e3 + .5 + &HEnd + &C12End + 3End + 4E+2End Sub",
      // Assignments after Then and Else, inside parentheses, and comparisons.
      "If a = b Then c = d Else e = f\nx(y = 1) = 2\nMe = 3 : Me.a = 4\n",
      // Directives, operators the skim leaves alone, an unterminated string.
      "#if x\na <> b >= c <= d / e \\ f & g\n#endif\ns = \"open\nEnd Sub",
      "", "\n\n", "End",
  };
  for (char const* text : kTexts) EXPECT_EQ(Trace(text, GetTokenWithoutValue), Trace(text, SkimToken)) << text;
}

// What a reader skimming for End sees: each End and the tokens after it on
// its line, with line and offset, and where the text ends; with skipLines,
// lines are passed over as the pre-pass passes over a method body's.
std::vector<std::string> EndTrace(char const* text, bool skipLines) {
  InitLexer(text);
  std::vector<std::string> steps;
  for (size_t i = 0; i < 1000; ++i) {
    if (skipLines) SkimLinesWithoutEnd();
    int t = SkimToken();
    if (t != kTok_End && t != kTok_EndOfInput) continue;
    steps.push_back(Step(t));
    while (t != kTok_EOL && t != kTok_EndOfInput) {
      t = SkimToken();
      steps.push_back(Step(t));
    }
    if (t == kTok_EndOfInput) break;
  }
  return steps;
}

TEST(LexerSkim, SkippedLinesHideNoEnd) {
  char const* const kTexts[] = {
      "  Dim b As Integer = a * 3 + 7\n  b = b Mod 11 + a\n  Return b + 1\nEnd Function\nx = 1\n",
      // Line ends of every kind, blank lines, an End in any case, a last line without its end.
      "a = 1\r\n\r\n\n  \t\nb = (c, d)\rEND  Sub  \r\nq = 2\rend sub",
      // Words holding the letters, End inside strings, comments and Rem.
      "Friend = Sender + Endless\nx = \"End Sub\" ' End Sub\n// End Sub\nRem End Sub\nEnd Sub\n",
      // Lines that run on: a continuation before End, one inside a
      // comment's line, and an escaped string over line ends.
      "x = (1 + _\nEnd Function ) = 2\ny = 2 ' _\nz = \\\"a\nEnd Sub\" + 1\nEnd Sub\n",
      "a _\n  b\nf(_x, ~y) _ z\n\xC3\xA9t\xC3\xA9 = 2\nEnd _\n  Sub\n",
      // Directives, an unterminated string, an End at the end of the text.
      "#if x\ns = \"open\n#endif\n  End",
      "", "\n\n", "e", "en", "End",
  };
  for (char const* text : kTexts) EXPECT_EQ(EndTrace(text, false), EndTrace(text, true)) << text;
}

}  // namespace
