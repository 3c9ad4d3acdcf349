// Lexer: token numbers, the assignment rule, literals, comments, continuation,
// line counting, long tokens and the end-of-text guarantee.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Universal/TextEncodingUtil.h"
#include "LexerTokenList.h"
#include "support/DecimalCommaLocale.h"

namespace {

// Nothing has been lexed at process start. Checked in a fresh process (the
// threadsafe style re-runs the binary), whatever ran before in this one.
TEST(SourceLinePositionTest, ZeroBeforeAnyText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's exit code carries the answer out: 0 when both counters are zero, 1 otherwise, and
  // ExitedWithCode(0) accepts just the first. A plain EXPECT_EQ here would see whatever text an
  // earlier test had lexed.
  EXPECT_EXIT(std::exit(current_line() == 0 && total_lines() == 0u ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

// Numbers are written as literals rather than through the kTok_ names, so a keyword added or moved
// in the middle of the table shows up here as a changed number.
TEST(LexerTokenNumbers, FixedNumbersOfTheKeywordTable) {
  struct {
    char const* text;
    int number;
  } const kCases[] = {{"If", 258},      {"End", 263},    {"Then", 266},   {"Else", 267},
                      {"Rem", 280},     {"True", 284},   {"False", 285},  {"Self", 291},
                      {"Me", 299},      {"#pragma", 300}, {"#bad", 301},  {"#tag", 302},
                      {"#if", 308},     {"#else", 309},  {"#endif", 310}, {"Super", 332},
                      {"#ElseIf", 340}, {"Global", 348}};
  for (auto const& c : kCases) EXPECT_STREQ(c.text, KeywordText(c.number)) << c.number;
  // 257 and 349 are the neighbours of the lowest and highest numbers in the list, 258 (If) and 348
  // (Global). Both must give a null pointer and not the text of some adjacent entry.
  EXPECT_EQ(nullptr, KeywordText(257));
  EXPECT_EQ(nullptr, KeywordText(349));
  EXPECT_EQ(351, kTok_IDENTIFIER);
  EXPECT_EQ(354, kTok_ASSIGN);
  EXPECT_EQ(361, kTok_EOL);
  EXPECT_EQ(364, kTok_LINE_CONTINUATION);
}

// Each keyword lexes to its own number in any letter case.
TEST(LexerTokenNumbers, EveryKeywordInAnyCase) {
  for (int t = kFirstKeywordToken; t < kFirstKeywordToken + kKeywordCount; ++t) {
    std::string k = KeywordText(t);
    // These cannot make the round trip from text to number: Rem starts a comment and yields no
    // token, and some '#' words, such as #bad and #tag, lex as a plain '#'. The directives that do
    // have tokens are covered in LexerOperators.
    if (k[0] == '#' || t == kTok_Rem) continue;
    std::string lower, upper;
    for (char ch : k) {
      lower += char(tolower(ch));
      upper += char(toupper(ch));
    }
    for (std::string const& text : {k, lower, upper}) {
      // Exactly one token is required before toks[0] is read; a keyword split in two or swallowed
      // stops the test here instead of indexing an empty list.
      std::vector<int> toks = Tokens(text.c_str());
      ASSERT_EQ(1u, toks.size()) << text;
      EXPECT_EQ(t, toks[0]) << text;
    }
  }
}

// A text and the names of its tokens, joined by single spaces. The end of input is not listed, so
// a text without tokens is paired with an empty list.
struct SeqCase {
  char const* text;
  char const* tokens;
};

// Mismatches do not stop the loop, so one run reports each failing text of a table. The count is
// passed separately because the array decays to a pointer.
void CheckSequences(SeqCase const* cases, size_t n) {
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(cases[i].tokens, TokenNames(Tokens(cases[i].text))) << "text: " << cases[i].text;
}

// '=' becomes ASSIGN when the statement so far is a single target: one name, or Me or Self, with
// member accesses and parenthesised arguments. In "x = y = 1" the first '=' assigns and the second
// compares. An operator, a comma, a second name or a keyword such as Dim before it makes it a
// comparison, while Then and Else open a new statement, so "If x = 5 Then y = 6" holds one of
// each.
TEST(LexerAssignment, OnlyTheStatementsFirstEqualsAfterOneName) {
  SeqCase const kCases[] = {
      {"x = 5", "IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"If x = 5 Then y = 6", "If IDENTIFIER '=' INTEGER_LITERAL Then IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"a.b(2).c = 1",
       "IDENTIFIER '.' IDENTIFIER '(' INTEGER_LITERAL ')' '.' IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"Me.x = 1", "Me '.' IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"Self.x = 1", "Self '.' IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"x = y = 1", "IDENTIFIER ASSIGN IDENTIFIER '=' INTEGER_LITERAL"},
      {"a + b = c", "IDENTIFIER '+' IDENTIFIER '=' IDENTIFIER"},
      {"Dim x As Integer = 1", "Dim IDENTIFIER As IDENTIFIER '=' INTEGER_LITERAL"},
      {"f(a = 1)", "IDENTIFIER '(' IDENTIFIER '=' INTEGER_LITERAL ')'"},
      {"a(1) = 2", "IDENTIFIER '(' INTEGER_LITERAL ')' ASSIGN INTEGER_LITERAL"},
      {"a, b = 1", "IDENTIFIER ',' IDENTIFIER '=' INTEGER_LITERAL"},
      {"If c Then Else x = 1", "If IDENTIFIER Then Else IDENTIFIER ASSIGN INTEGER_LITERAL"},
      // Each line starts a new statement.
      {"x = 1\ny = 2", "IDENTIFIER ASSIGN INTEGER_LITERAL EOL IDENTIFIER ASSIGN INTEGER_LITERAL"},
      // An unbalanced ')' on one line does not leak into the next.
      {"a) = 1\nb = 2", "IDENTIFIER ')' '=' INTEGER_LITERAL EOL IDENTIFIER ASSIGN INTEGER_LITERAL"},
  };
  CheckSequences(kCases, sizeof(kCases) / sizeof(kCases[0]));
}

// What follows a character decides its token. '&' before a blank or the end of the text is an
// operator, though &H or &C would begin a literal. An unknown directive word is absorbed into its
// '#', so "#foo x" gives two tokens. '_' alone is a continuation mark but "__" is a name, and '~'
// counts as a name character. A character without a name of its own is shown by its number, as in
// "#1".
TEST(LexerOperators, CharactersAndPairs) {
  SeqCase const kCases[] = {
      {"a >= b <= c <> d", "IDENTIFIER GE IDENTIFIER LE IDENTIFIER NE IDENTIFIER"},
      {"> < ^ \\ * / - : + .", "'>' '<' '^' '\\' '*' '/' '-' ':' '+' '.'"},
      {"& x", "'&' IDENTIFIER"},
      {"&", "'&'"},
      {"#pragma #IF #ElseIf #ELSE #endif", "#pragma #if #ElseIf #else #endif"},
      {"#foo x", "'#' IDENTIFIER"},
      {"#bad #tag", "'#' '#'"},
      {"_ x", "LINE_CONTINUATION IDENTIFIER"},
      {"_", "LINE_CONTINUATION"},
      {"__ ~x x~ ~", "IDENTIFIER IDENTIFIER IDENTIFIER IDENTIFIER IDENTIFIER"},
      {"\x01 @ $", "#1 '@' '$'"},
  };
  CheckSequences(kCases, sizeof(kCases) / sizeof(kCases[0]));
}

// The type chooses which expectation counts: real for kDoubleType, bits for the integer and colour
// types. The other one is left at 0 and is not compared.
struct NumberCase {
  char const* text;
  int token;
  SimpleDataType type;
  long long bits;  // uSInt64 for 8-byte types, uSInt32 otherwise
  double real;
};

// The value picks the type. Decimal literals are Int32 up to 2147483647 and Int64 from 2147483648;
// prefixed ones are UInt32 while they fit 32 bits and UInt64 beyond. For 99999999999999999999,
// taking away 5 * 2^64 leaves 7766279631452241919. Colour digits fill from the left, so &CFF is
// FF0000 and not 0000FF. A prefix without digits is 0, and an exponent without digits, as in
// "3e+", leaves the number unscaled.
TEST(LexerNumbers, ValuesAndTypes) {
  NumberCase const kCases[] = {
      {"0", kTok_INTEGER_LITERAL, kSInt32Type, 0, 0},
      {"2147483647", kTok_INTEGER_LITERAL, kSInt32Type, 2147483647, 0},
      {"2147483648", kTok_INTEGER_LITERAL, kSInt64Type, 2147483648LL, 0},
      {"9223372036854775807", kTok_INTEGER_LITERAL, kSInt64Type, 9223372036854775807LL, 0},
      // Read as signed, 2^64 - 1 is -1, inside the Int32 range.
      {"18446744073709551615", kTok_INTEGER_LITERAL, kSInt32Type, -1, 0},
      // Beyond 64 bits only the low 64 bits are kept.
      {"18446744073709551617", kTok_INTEGER_LITERAL, kSInt32Type, 1, 0},
      {"99999999999999999999", kTok_INTEGER_LITERAL, kSInt64Type, 7766279631452241919LL, 0},
      {"&HFFFFFFFF", kTok_INTEGER_LITERAL, kUInt32Type, -1, 0},
      {"&H100000000", kTok_INTEGER_LITERAL, kUInt64Type, 0x100000000LL, 0},
      {"&h1fFFFFFFFFFFFFFFF", kTok_INTEGER_LITERAL, kUInt64Type, -1, 0},
      {"&H", kTok_INTEGER_LITERAL, kUInt32Type, 0, 0},
      {"&O777", kTok_INTEGER_LITERAL, kUInt32Type, 0777, 0},
      {"&b1011", kTok_INTEGER_LITERAL, kUInt32Type, 11, 0},
      {"&CFF", kTok_COLOR_LITERAL, kColorType, 0xFF0000, 0},
      {"&c12AB56", kTok_COLOR_LITERAL, kColorType, 0x12AB56, 0},
      {"&C", kTok_COLOR_LITERAL, kColorType, 0, 0},
      {".5", kTok_FLOAT_LITERAL, kDoubleType, 0, 0.5},
      {"1.", kTok_FLOAT_LITERAL, kDoubleType, 0, 1.0},
      {"1.5e3", kTok_FLOAT_LITERAL, kDoubleType, 0, 1500.0},
      {"25E-1", kTok_FLOAT_LITERAL, kDoubleType, 0, 2.5},
      {"3e+", kTok_FLOAT_LITERAL, kDoubleType, 0, 3.0},
  };
  for (auto const& c : kCases) {
    auto toks = LexAll(c.text);
    // The literal and the closing -1 entry make two. Any further token means the literal stopped
    // early, and the checks below would then describe just a part of it.
    ASSERT_EQ(2u, toks.size()) << c.text << ": " << TokenName(toks[0].token) << " "
                               << TokenName(toks[1].token);
    LexedToken const& t = toks[0];
    EXPECT_EQ(c.token, t.token) << c.text;
    EXPECT_EQ(c.type, t.type) << c.text;
    // The type also decides which member of the value is meaningful. The 32-bit and colour cases
    // are narrowed to int32_t, which is why &HFFFFFFFF is listed as -1.
    if (c.type == kDoubleType)
      EXPECT_DOUBLE_EQ(c.real, t.value.uFloat64) << c.text;
    else if (c.type == kSInt64Type || c.type == kUInt64Type)
      EXPECT_EQ(c.bits, t.value.uSInt64) << c.text;
    else
      EXPECT_EQ(int32_t(c.bits), t.value.uSInt32) << c.text;
    // The token must span the whole text, including parts that add nothing to the value: "3e+"
    // ends at column 3 and "&H" at column 2.
    EXPECT_EQ(0, t.startColumn) << c.text;
    EXPECT_EQ(int(strlen(c.text)), t.endColumn) << c.text;
  }
}

// A literal ends at the first character it cannot use, and lexing resumes there without a blank. A
// colour takes at most six digits, "&O78" stops before the 8 and "&B102" before the 2. "1..5"
// splits into "1." and ".5". A '.' followed by a digit begins a number even right after a name, so
// "x.5" has no '.' token while "a.b" does.
TEST(LexerNumbers, WhereLiteralsStop) {
  SeqCase const kCases[] = {
      {"&C123456789", "COLOR_LITERAL INTEGER_LITERAL"},
      {"&H1G", "INTEGER_LITERAL IDENTIFIER"},
      {"&O78", "INTEGER_LITERAL INTEGER_LITERAL"},
      {"&B102", "INTEGER_LITERAL INTEGER_LITERAL"},
      {"1.x", "FLOAT_LITERAL IDENTIFIER"},
      {"1..5", "FLOAT_LITERAL FLOAT_LITERAL"},
      {"a.b", "IDENTIFIER '.' IDENTIFIER"},
      {"x.5", "IDENTIFIER FLOAT_LITERAL"},
  };
  CheckSequences(kCases, sizeof(kCases) / sizeof(kCases[0]));
  auto toks = LexAll("&C123456789");
  // Six hex digits go to the colour; the remaining 789 is read afresh as a decimal number.
  EXPECT_EQ(0x123456, toks[0].value.uSInt32);
  EXPECT_EQ(789, toks[1].value.uSInt32);
}

TEST(LexerNumbers, FloatsIgnoreTheProcessLocale) {
  QX_DECIMAL_COMMA_LOCALE(host, LC_ALL);
  auto toks = LexAll("1.5e3 .25");
  // Under this locale a conversion such as strtod stops at the '.' and would give 1 for "1.5e3"
  // and 0 for ".25".
  EXPECT_DOUBLE_EQ(1500.0, toks[0].value.uFloat64);
  EXPECT_DOUBLE_EQ(0.25, toks[1].value.uFloat64);
  EXPECT_STREQ(",", localeconv()->decimal_point);  // left as it was
}

// The value is what the first token must hold once quotes and escapes are resolved. It is compared
// when that token has the string type, which the lone '\' case does not.
struct StringCase {
  char const* text;
  char const* tokens;
  std::string value;
};

// In the plain form a doubled quote stands for one quote, and a line end leaves the string
// unterminated, with the line end still delivered as EOL. The form opened by \" uses backslash
// escapes, may run over line ends and counts as a complete literal even when the text ends first.
// There \x takes up to two hex digits, an unknown escape such as \q gives the letter itself, and a
// backslash at the very end of the text is kept.
TEST(LexerStrings, BothFormsAndUnterminated) {
  StringCase const kCases[] = {
      {"\"abc\"", "STRING_LITERAL", "abc"},
      {"\"\"", "STRING_LITERAL", ""},
      {"\"say \"\"hi\"\"\"", "STRING_LITERAL", "say \"hi\""},
      {"\"\"\"\"", "STRING_LITERAL", "\""},
      {"\"abc\nx", "UNTERMINATED_STRING EOL IDENTIFIER", "abc"},
      {"\"ab\r\n", "UNTERMINATED_STRING EOL", "ab"},
      {"\"abc", "UNTERMINATED_STRING", "abc"},
      {"\"it's // not 'a comment\"", "STRING_LITERAL", "it's // not 'a comment"},
      {"\\\"a\\\"b\\\\\\'\\?\"", "STRING_LITERAL", "a\"b\\'?"},
      {"\\\"\\a\\b\\f\\n\\r\\t\\v\"", "STRING_LITERAL", "\a\b\f\n\r\t\v"},
      {"\\\"\\x41\\x7e\\x4G\"", "STRING_LITERAL", "A~\x04"},
      {"\\\"\\x4\"", "STRING_LITERAL", "\x04"},
      {"\\\"line1\nline2\"", "STRING_LITERAL", "line1\nline2"},
      {"\\\"open", "STRING_LITERAL", "open"},
      {"\\\"trail\\", "STRING_LITERAL", "trail\\"},
      {"\\\"\\q\" x", "STRING_LITERAL IDENTIFIER", "q"},
      {"\\x", "'\\' IDENTIFIER", ""},
  };
  for (auto const& c : kCases) {
    auto toks = LexAll(c.text);
    std::vector<int> nums;
    // The closing -1 is dropped so that the list has the same shape as the expected names.
    for (auto const& t : toks)
      if (t.token != -1) nums.push_back(t.token);
    EXPECT_EQ(c.tokens, TokenNames(nums)) << c.text;
    if (toks[0].type == kStringType) {
      string const& s = toks[0].value.uString;
      EXPECT_EQ(c.value, std::string(s.CString(), size_t(s.Length()))) << c.text;
      // The token's text is the decoded body too, not the source spelling: for "say ""hi""" it has
      // neither the outer quotes nor the doubled ones.
      EXPECT_EQ(c.value, toks[0].text) << c.text;
    }
  }
}

TEST(LexerStrings, EscapedFormKeepsStatementStart) {
  EXPECT_EQ("IDENTIFIER ASSIGN STRING_LITERAL", TokenNames(Tokens("x = \\\"a\"")));
  // A plain string clears it: the following name and '=' are a comparison.
  EXPECT_EQ("STRING_LITERAL IDENTIFIER '=' INTEGER_LITERAL", TokenNames(Tokens("\"a\" x = 1")));
  // An escaped string leaves the start-of-statement state as it was, so x still counts as the
  // statement's first name and its '=' assigns.
  EXPECT_EQ("STRING_LITERAL IDENTIFIER ASSIGN INTEGER_LITERAL",
            TokenNames(Tokens("\\\"a\" x = 1")));
}

// EOL is given for a line that had tokens. Blank and comment lines yield nothing, so "x // note"
// followed by two empty lines gives one EOL. Rem has to be a whole word: "rem1" is a name, and as
// it is the second name in its statement the '=' after it compares.
TEST(LexerComments, CommentsRemAndBlankLines) {
  SeqCase const kCases[] = {
      {"", ""},
      {"\n\n\r\n  \t\n", ""},
      {"' only a comment\n// another\nRem third\n", ""},
      {"x ' note\ny", "IDENTIFIER EOL IDENTIFIER"},
      {"x // note\n\n\ny", "IDENTIFIER EOL IDENTIFIER"},
      {"x REM note = 1\ny", "IDENTIFIER EOL IDENTIFIER"},
      {"rem", ""},
      {"x rem1 = 2", "IDENTIFIER IDENTIFIER '=' INTEGER_LITERAL"},
      {"a / b", "IDENTIFIER '/' IDENTIFIER"},
      {"x\n", "IDENTIFIER EOL"},
  };
  CheckSequences(kCases, sizeof(kCases) / sizeof(kCases[0]));
}

// Reading past the end must stay harmless, because callers may ask again after the first -1. A
// null text behaves like an empty one.
TEST(LexerComments, EndOfInputRepeats) {
  InitLexer("x");
  EXPECT_EQ(kTok_IDENTIFIER, GetToken());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(-1, GetToken());
  InitLexer(nullptr);
  EXPECT_EQ(-1, GetToken());
  EXPECT_EQ(0u, total_lines());
}

// '_' joins two lines when just blanks or a comment stand between it and the line end; no EOL and
// no '_' token appear then. With another token after it, or at the end of the text, it comes out
// as LINE_CONTINUATION.
TEST(LexerContinuation, JoinsLines) {
  SeqCase const kCases[] = {
      {"a = 1 + _\n 2", "IDENTIFIER ASSIGN INTEGER_LITERAL '+' INTEGER_LITERAL"},
      {"a = 1 + _ ' why\n 2", "IDENTIFIER ASSIGN INTEGER_LITERAL '+' INTEGER_LITERAL"},
      {"a = 1 + _ // why\r\n 2", "IDENTIFIER ASSIGN INTEGER_LITERAL '+' INTEGER_LITERAL"},
      {"f _\n _\n (1)", "IDENTIFIER '(' INTEGER_LITERAL ')'"},
      {"a _ b", "IDENTIFIER LINE_CONTINUATION IDENTIFIER"},
      {"a _", "IDENTIFIER LINE_CONTINUATION"},
      // The joined statement keeps its flags: still one name before '='.
      {"x _\n = 1", "IDENTIFIER ASSIGN INTEGER_LITERAL"},
  };
  CheckSequences(kCases, sizeof(kCases) / sizeof(kCases[0]));
}

TEST(LexerContinuation, NextTokenIsOnTheNextLine) {
  auto toks = LexAll("a = _ ' c\n  b\nc");
  ASSERT_EQ(kTok_IDENTIFIER, toks[2].token);
  EXPECT_EQ(1u, toks[2].line);
  EXPECT_EQ(2, toks[2].startColumn);
  EXPECT_EQ(kTok_EOL, toks[3].token);
  EXPECT_EQ(2u, toks[4].line);
  // A '_' that does not end the line keeps its own text and position.
  toks = LexAll("a _ b");
  EXPECT_EQ(kTok_LINE_CONTINUATION, toks[1].token);
  EXPECT_EQ("_", toks[1].text);
  EXPECT_EQ(2, toks[1].startColumn);
}

TEST(LexerLines, CountingAndColumns) {
  auto toks = LexAll("ab cd\r\n  ef\rgh\n\n'c\nij");
  // ab cd EOL ef EOL gh EOL ij -1
  struct {
    int token;
    unsigned line;
    int start, end;
  } const kExpected[] = {{kTok_IDENTIFIER, 0, 0, 2}, {kTok_IDENTIFIER, 0, 3, 5},
                         {kTok_EOL, 0, 5, 7},        {kTok_IDENTIFIER, 1, 2, 4},
                         {kTok_EOL, 1, 4, 5},        {kTok_IDENTIFIER, 2, 0, 2},
                         {kTok_EOL, 2, 2, 3},        {kTok_IDENTIFIER, 5, 0, 2},
                         {-1, 5, 2, 2}};
  ASSERT_EQ(sizeof(kExpected) / sizeof(kExpected[0]), toks.size());
  for (size_t i = 0; i < toks.size(); ++i) {
    EXPECT_EQ(kExpected[i].token, toks[i].token) << i;
    EXPECT_EQ(kExpected[i].line, toks[i].line) << i;
    EXPECT_EQ(kExpected[i].start, toks[i].startColumn) << i;
    EXPECT_EQ(kExpected[i].end, toks[i].endColumn) << i;
  }
  // The text has four LF bytes, one of them in the CR LF. The lone CR after "ef" is not among
  // them, so the last token's line, 5, is larger than this total.
  EXPECT_EQ(4u, total_lines());  // LF bytes only
}

TEST(LexerLines, CurrentLineAndTotalLines) {
  InitLexer("a\r\nb");
  EXPECT_EQ(0, current_line());
  // The total is known as soon as the text is set, before a token is read, whereas current_line
  // follows the reading.
  EXPECT_EQ(1u, total_lines());
  EXPECT_EQ(kTok_IDENTIFIER, GetToken());
  EXPECT_EQ(0, current_line());
  EXPECT_EQ(kTok_EOL, GetToken());
  EXPECT_EQ(kTok_IDENTIFIER, GetToken());
  EXPECT_EQ(1, current_line());

  InitLexer("a\rb\rc");
  // Lone CRs advance the current line to 2 by the end but add nothing to the total, which counts
  // LF bytes.
  EXPECT_EQ(0u, total_lines());
  while (GetToken() != -1) {
  }
  EXPECT_EQ(2, current_line());

  // Starting again restarts lines and columns.
  InitLexer("  x");
  GetToken();
  EXPECT_EQ(0, current_line());
  EXPECT_EQ(2, LastTokenInfo().mStartColumn);
}

TEST(LexerLines, EscapedStringLineEndsAreNotCounted) {
  auto toks = LexAll("\\\"a\nb\" x");
  EXPECT_EQ(0u, toks[1].line);
  EXPECT_EQ(1u, total_lines());
}

TEST(LexerIdentifiers, TextIsTaggedUTF8AndKeepsHighBytes) {
  // A byte-order mark in front of the text is dropped; anywhere else its
  // bytes belong to a name.
  auto toks = LexAll("\xEF\xBB\xBFx = 1");
  EXPECT_EQ(kTok_IDENTIFIER, toks[0].token);
  EXPECT_EQ("x", toks[0].text);
  EXPECT_EQ(kTok_ASSIGN, toks[1].token);
  toks = LexAll("y\xEF\xBB\xBFx = 1");
  EXPECT_EQ("y\xEF\xBB\xBFx", toks[0].text);
  EXPECT_EQ(kTok_ASSIGN, toks[1].token);
  // Two of the three byte-order-mark bytes are not a mark. They stay as a name, and the check for
  // the mark must not read past the end of so short a text.
  toks = LexAll("\xEF\xBB");
  EXPECT_EQ("\xEF\xBB", toks[0].text);
  // The literal is split before "e1_" because C++ would otherwise take e and 1 as further hex
  // digits of \x9F.
  toks = LexAll("gr\xC3\xBC\xC3\x9F" "e1_");
  EXPECT_EQ(2u, toks.size());
  EXPECT_EQ("gr\xC3\xBC\xC3\x9F" "e1_", toks[0].text);
  InitLexer("abc");
  GetToken();
  EXPECT_EQ(kEncodingUTF8, LastTokenInfo().mText.Encoding());
}

// Skipping readers get the same tokens and texts, but no node and no literal.
TEST(LexerWithoutValues, SameTokensNoNodesNoLiterals) {
  char const* text = "x = foo(12, \"s\", 1.5, &hFF) + True\nRem done\n  Dim y";
  // The lexer's state is global and LexAll starts it on a text of its own, so the reference run
  // has to finish before InitLexer begins the second reading.
  std::vector<LexedToken> with = LexAll(text);
  InitLexer(text);
  // Taken after the reference run, which made literals of its own. An equal count at the end shows
  // that this reading registered no new one, although the text holds two integers, a string and a
  // float.
  size_t literals = CurrentTLP()->mOwnedAddrs.size();
  for (LexedToken const& expected : with) {
    int token = GetTokenWithoutValue();
    EXPECT_EQ(expected.token, token);
    // yylval is cleared for each token, so a node from an earlier reading cannot be mistaken for
    // this token's value.
    EXPECT_EQ(yylval, kNullSemBase) << expected.text;
    LexerTokenInfo const& info = LastTokenInfo();
    EXPECT_EQ(expected.text, std::string(info.mText.CString(), size_t(info.mText.Length())));
    EXPECT_EQ(expected.startColumn, info.mStartColumn);
  }
  EXPECT_EQ(literals, CurrentTLP()->mOwnedAddrs.size());
  // The next plain read makes values again.
  InitLexer("abc");
  GetToken();
  // The valueless mode belongs to the single call and does not stick to the lexer.
  ASSERT_TRUE(yylval && yylval->IsIdentifier());
}

// A name met again shares the string made the first time; another spelling
// of it keeps its own text.
TEST(LexerIdentifiers, RepeatedNamesShareTheirTextAndKeepTheirSpelling) {
  InitLexer("abc abc Abc");
  // The strings are held until the end, so the addresses compared below belong to live strings and
  // cannot coincide through reuse of freed memory.
  std::vector<string> names;
  while (GetToken() == kTok_IDENTIFIER) names.push_back(yylval->toString());
  ASSERT_EQ(3u, names.size());
  // Comparing addresses shows that the storage is shared; equal text alone would also pass with
  // two separate copies.
  EXPECT_EQ(names[0].CString(), names[1].CString());
  EXPECT_STREQ("Abc", names[2].CString());
  EXPECT_NE(names[0].CString(), names[2].CString());
  EXPECT_EQ(kEncodingUTF8, names[1].Encoding());
}

// After ReleaseLexerText the text may go: the last token's text and every
// name handed out stay readable.
TEST(LexerText, ReleasedTextMayGo) {
  // The text is on the heap so that it can really be freed while the lexer's results are still in
  // use.
  auto text = std::make_unique<std::string>("first 12345");
  InitLexer(text->c_str());
  GetToken();
  string first = yylval->toString();
  GetToken();
  // This has to come before the text is freed, since the last token's text may still be taken from
  // it. "first" was fetched as a string earlier, and "12345" is asked for only after the text has
  // gone.
  ReleaseLexerText();
  text.reset();
  EXPECT_STREQ("first", first.CString());
  EXPECT_STREQ("12345", LastTokenInfo().mText.CString());
}

TEST(LexerLongTokens, TextAndValueComeFromTheWholeSpan) {
  // The two names differ just in their 2048th character, so comparing a shortened copy would make
  // them the same name.
  std::string common(2047, 'a');
  std::string text = common + "x = " + common + "y";
  auto toks = LexAll(text.c_str());
  ASSERT_EQ(4u, toks.size());
  EXPECT_EQ(kTok_IDENTIFIER, toks[0].token);
  EXPECT_EQ(common + "x", toks[0].text);
  EXPECT_EQ(common + "y", toks[2].text);
  EXPECT_EQ(2048, toks[0].endColumn);
  // TokenBuffer keeps a shortened copy of the last token's text, at most kTokenBufSize - 1
  // characters and a terminator. Code that needs the full text must use the token info instead.
  EXPECT_EQ(kTokenBufSize - 1, strlen(TokenBuffer()));  // cut and terminated

  // The significant digits come after 3000 zeros, so a value computed from the shortened buffer
  // would be 0 instead of 42.
  std::string digits = std::string(3000, '0') + "42";
  toks = LexAll(digits.c_str());
  EXPECT_EQ(42, toks[0].value.uSInt32);
  EXPECT_EQ(kTokenBufSize - 1, strlen(TokenBuffer()));

  // The 1 stands at decimal place 3001, and the exponent 3001 moves it back to exactly 1.0. Losing
  // either the late digit or the exponent gives a different result.
  std::string real = "0." + std::string(3000, '0') + "1e3001";
  toks = LexAll(real.c_str());
  EXPECT_DOUBLE_EQ(1.0, toks[0].value.uFloat64);

  std::string body(5000, 's');
  std::string str = "\"" + body + "\"";
  toks = LexAll(str.c_str());
  EXPECT_EQ(body, std::string(toks[0].value.uString.CString()));
  EXPECT_EQ(kTokenBufSize - 1, strlen(TokenBuffer()));

  // An unknown directive is one '#' token however long its word is; no rest of the word may follow
  // as a name.
  std::string directive = "#" + std::string(3000, 'i');
  EXPECT_EQ("'#'", TokenNames(Tokens(directive.c_str())));
}

// Feeding every prefix of a script (each its own exact-size buffer, so an
// over-read shows under the address sanitizer) always reaches -1.
TEST(LexerRobustness, EveryPrefixTerminates) {
  // The sample mixes directives, both string forms, escapes, each number prefix, a continuation,
  // an open string and multi-byte characters, so the prefixes cut each of these in the middle.
  char const* kSample =
      "#pragma BackgroundTasks False\r\n"
      "#if TargetX86 Then\n"
      "Dim s As String = \"a \"\"q\"\" b\" + \\\"esc\\\"\\x4\\n\"\n"
      "#elseif TargetWin32\n#else\n#endif\n"
      "Sub Main() ' c\n"
      "  x = &HFF + &O7 + &B1 + &CFF00 + 1.5e-3 + .5 + 2147483648 _ // j\n"
      "    - 3\n"
      "  Rem skip = me\n"
      "  If a.b(1) >= 2 Then c = 3 Else d <> 4\n"
      "  e = \"open\n"
      "End Sub\n"
      "\xEF\xBB\xBF\xC3\xA9 & ~t _ x \\";
  size_t n = strlen(kSample);
  // Both ends are included: length 0 is the empty text, and length n is the whole sample, which
  // ends in a lone backslash.
  for (size_t len = 0; len <= n; ++len) {
    std::unique_ptr<char[]> buf(new char[len + 1]);
    memcpy(buf.get(), kSample, len);
    buf[len] = 0;
    auto toks = LexAll(buf.get(), len + 2);
    ASSERT_EQ(-1, toks.back().token) << "prefix length " << len;
  }
}

TEST(LexerWrapper, PrivateStateLeavesTheGlobalAlone) {
  InitLexer("g1 g2\ng3");
  // The global reading is stopped between two tokens of a line, so any state leaking from the
  // private lexer would change the token or position that follows.
  EXPECT_EQ(kTok_IDENTIFIER, GetToken());
  Lexer lexer(string("a = 1\nb"));
  std::vector<int> toks;
  std::vector<std::string> texts;
  // NextToken returns false at the end of the text, and Token then reports -1, so the end is not
  // added to the list.
  while (lexer.NextToken()) {
    toks.push_back(lexer.Token());
    texts.emplace_back(lexer.TokenText().CString());
  }
  EXPECT_EQ(-1, lexer.Token());
  EXPECT_EQ("IDENTIFIER ASSIGN INTEGER_LITERAL EOL IDENTIFIER", TokenNames(toks));
  EXPECT_EQ("a", texts[0]);
  EXPECT_EQ("1", texts[2]);
  EXPECT_EQ("b", texts[4]);
  // The global lexer goes on where it was.
  EXPECT_EQ(0, current_line());
  EXPECT_EQ(1u, total_lines());
  EXPECT_EQ(kTok_IDENTIFIER, GetToken());
  // "g2" is the token after the one read before the private lexer was made, so nothing was skipped
  // or read twice.
  EXPECT_EQ("g2", std::string(LastTokenInfo().mText.CString()));

  lexer.Reset();
  ASSERT_TRUE(lexer.NextToken());
  EXPECT_EQ(0u, lexer.TokenOffset());
  // Positions are byte offsets: in "a = 1\nb" the line end is at 5 and b at 6. An offset beyond
  // the text, like 1000 below, acts as the end of input and is not an error.
  lexer.SetLexerPosition(6);
  ASSERT_TRUE(lexer.NextToken());
  EXPECT_EQ(6u, lexer.TokenOffset());
  EXPECT_EQ("b", std::string(lexer.TokenText().CString()));
  lexer.SetLexerPosition(1000);
  EXPECT_FALSE(lexer.NextToken());
}

// Another text read in between, by a private lexer or under a pause, may go
// before the global reading's last token is asked for: that token keeps its
// own text (an over-read shows under the address sanitizer).
TEST(LexerWrapper, TheGlobalLastTokenOutlivesTextsReadInBetween) {
  InitLexer("outer1 outer2\n");
  ASSERT_EQ(kTok_IDENTIFIER, GetToken());
  {
    // Kept in its own block so that the private lexer and its text are destroyed before the global
    // token's text is asked for.
    auto other = std::make_unique<Lexer>(string("inner1 inner2"));
    while (other->NextToken()) {
    }
  }
  EXPECT_STREQ("outer1", LastTokenInfo().mText.CString());
  // Read without a value, so no node holds the name and its text has to come from what the lexer
  // itself keeps.
  ASSERT_EQ(kTok_IDENTIFIER, GetTokenWithoutValue());
  {
    // The pause is declared before the text, so on leaving the block the text is freed first and
    // the outer reading resumes afterwards, with the paused text already gone.
    LexerPause pause;
    auto text = std::make_unique<std::string>("paused1 paused2");
    InitLexer(text->c_str());
    GetToken();
    GetToken();
  }
  ReleaseLexerText();
  EXPECT_STREQ("outer2", LastTokenInfo().mText.CString());
  // Releasing the text does not end the reading: the next token still follows in order, here from
  // a string literal that is still in memory.
  EXPECT_EQ(kTok_EOL, GetToken());
}

}  // namespace

// The pre-pass's reading: the tokens and literal nodes GetToken gives, names
// as text only (the body a node would have held), gone with the next token.
TEST(LexerNameText, NamesWithoutNodesLiteralsWithThem) {
  char const* text = "Function F(a As Integer = 5) As Integer\n  x = \"s\"\nEnd Function";
  // The reference tokens come from LexAll, which restarts the global lexer, so it must run before
  // the InitLexer below.
  std::vector<LexedToken> with = LexAll(text);
  InitLexer(text);
  string first;
  for (LexedToken const& expected : with) {
    int token = GetTokenWithNameText();
    ASSERT_EQ(expected.token, token);
    string const* name = LastNameText();
    if (token == kTok_IDENTIFIER) {
      EXPECT_EQ(yylval, kNullSemBase);
      ASSERT_NE(nullptr, name);
      EXPECT_EQ(expected.text, std::string(name->CString(), size_t(name->Length())));
      // "Integer" occurs twice, as the parameter's type and as the return type. The first
      // occurrence is remembered and the second must have the same address.
      if (expected.text == "Integer") {
        if (!first.Length()) first = *name;
        EXPECT_EQ(first.CString(), name->CString());  // one body per spelling
      }
    } else {
      // The name text lasts for one token: after "F" the '(' must already report null, so a caller
      // has to copy the name before reading on.
      EXPECT_EQ(nullptr, name) << expected.text;
      // Literals keep their nodes in this mode, so the default value 5 of the parameter is
      // available as a constant.
      if (token == kTok_INTEGER_LITERAL || token == kTok_STRING_LITERAL) {
        ASSERT_TRUE(yylval && yylval->IsConstant());
      }
    }
  }
  // A name read by GetToken has its node, and no name text is left over.
  InitLexer("abc def");
  GetTokenWithNameText();
  ASSERT_NE(nullptr, LastNameText());
  GetToken();
  EXPECT_EQ(nullptr, LastNameText());
  ASSERT_TRUE(yylval && yylval->IsIdentifier());
  // A peek forgets it too, as it replaces yylval.
  InitLexer("abc\n");
  GetTokenWithNameText();
  // The result is ignored; the call is made for its side effect on the remembered name.
  IsAtEndOfLine();
  EXPECT_EQ(nullptr, LastNameText());
}
