// The nodes the lexer hands the parser in yylval, and the literal pool they
// come from.
#include <gtest/gtest.h>

#include <string>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"

namespace {

std::string Text(string const& s) { return std::string(s.CString(), size_t(s.Length())); }

TEST(LexerValues, NodesOfIdentifiersLiteralsAndKeywords) {
  InitLexer("x = 1\n  Foo2 If \"s\" 3000000000 &HFFFFFFFF &CFF 2.5 True false (");
  // Read after InitLexer, because each InitLexer call renews the null node; a pointer taken
  // earlier would not match what yylval holds for tokens without a value.
  SemBase* null = kNullSemBase;
  ASSERT_NE(nullptr, null);
  ASSERT_EQ(kTok_IDENTIFIER, GetToken());
  ASSERT_TRUE(yylval->IsIdentifier());
  EXPECT_EQ("x", Text(yylval->toString()));
  EXPECT_EQ(kTok_ASSIGN, GetToken());
  EXPECT_EQ(null, yylval);
  EXPECT_EQ(kTok_INTEGER_LITERAL, GetToken());
  ASSERT_TRUE(yylval->IsValue());
  EXPECT_EQ(kSInt32Type, yylval->GetType().GetMainType());
  EXPECT_EQ(1, yylval->GetValue().uSInt32);
  EXPECT_EQ(kTok_EOL, GetToken());
  EXPECT_EQ(null, yylval);

  ASSERT_EQ(kTok_IDENTIFIER, GetToken());
  SourceLocation const& loc = yylval->Location();
  EXPECT_EQ(1u, loc.mStartLine);
  EXPECT_EQ(1u, loc.mEndLine);
  EXPECT_EQ(2, loc.mStartColumn);
  EXPECT_EQ(6, loc.mEndColumn);
  EXPECT_EQ(kTok_If, GetToken());
  EXPECT_EQ(null, yylval);

  // One row per literal, in the order of the text. 3000000000 is above the Int32 maximum of
  // 2147483647 and becomes Int64, while &HFFFFFFFF fits 32 bits and stays UInt32.
  struct {
    int token;
    SimpleDataType type;
  } const kLiterals[] = {{kTok_STRING_LITERAL, kStringType},  {kTok_INTEGER_LITERAL, kSInt64Type},
                         {kTok_INTEGER_LITERAL, kUInt32Type}, {kTok_COLOR_LITERAL, kColorType},
                         {kTok_FLOAT_LITERAL, kDoubleType},   {kTok_True, kBooleanType},
                         {kTok_False, kBooleanType}};
  for (auto const& l : kLiterals) {
    ASSERT_EQ(l.token, GetToken());
    ASSERT_TRUE(yylval->IsConstant());
    EXPECT_EQ(l.type, yylval->GetType().GetMainType());
    EXPECT_GE(yylval->Location().mStartColumn, 0);
  }
  // yylval still holds the last literal the loop read.
  EXPECT_EQ(0, yylval->GetValue().uSInt32);  // false
  EXPECT_EQ('(', GetToken());
  EXPECT_EQ(null, yylval);

  InitLexer("x");
  EXPECT_NE(null, kNullSemBase);  // renewed for each text
}

TEST(LexerValues, PoolOutsideAndInsideACompile) {
  InitLexer("\"same\" \"same\" \"Same\" True");
  GetToken();
  // Interning is checked by address: equal literals must share one pool entry, so comparing the
  // values would prove nothing.
  TacAddr const* first = yylval->GetAddr();
  GetToken();
  EXPECT_EQ(first, yylval->GetAddr());  // interned
  GetToken();
  EXPECT_NE(first, yylval->GetAddr());  // compared with case
  GetToken();
  EXPECT_EQ(1, yylval->GetValue().uSInt32);
  TacLiteralPool* outside = CurrentTLP();
  EXPECT_EQ(outside, CurrentTLP());
  {
    // The context is itself a literal pool and is the current one while it lives; the end of this
    // block destroys it and brings the outside pool back.
    SrcContext context;
    EXPECT_EQ(static_cast<TacLiteralPool*>(&context), CurrentTLP());
    InitLexer("True \"same\"");
    GetToken();
    // Inside a compile, True is the shared gTacTrue entry, and the same string gets an entry apart
    // from the outside pool's.
    EXPECT_EQ(gTacTrue, yylval->GetAddr());
    GetToken();
    EXPECT_NE(first, yylval->GetAddr());
  }
  EXPECT_EQ(outside, CurrentTLP());
}

}  // namespace
