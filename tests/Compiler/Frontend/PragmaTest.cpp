// #pragma lines through their effect on the context's options, and #if
// selections through the statements that reach the translators.
#include <gtest/gtest.h>

#include "support/AssertCapture.h"
#include "ParserTestSupport.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

class PragmaTest : public ParserTest {
 protected:
  LanguageOptions const& Options() const { return mContext->mOptions; }
};

using Field = bool LanguageOptions::*;

TEST_F(PragmaTest, EachBooleanPragmaByValueForm) {
  struct Case {
    char const* line;
    Field field;
    bool expected;
  };
  Case const cases[] = {
      {"#pragma disableBoundsChecking True", &LanguageOptions::BoundsChecking, false},
      {"#pragma disableBackgroundTasks", &LanguageOptions::BackgroundTasks, false},
      {"#pragma disableAutoWaitCursor False", &LanguageOptions::DisableAutoWaitCursor, true},
      // No value and False switch off; any identifier switches on.
      {"#pragma BoundsChecking", &LanguageOptions::BoundsChecking, false},
      {"#pragma backgroundtasks False", &LanguageOptions::BackgroundTasks, false},
      {"#pragma StackOverflowChecking False", &LanguageOptions::StackOverflowChecking, false},
      {"#pragma NilObjectChecking", &LanguageOptions::NilObjectChecking, false},
      {"#pragma Debug On", &LanguageOptions::Debug, true},
      {"#pragma LockRefCountedParameters Off", &LanguageOptions::LockRefCountedParameters, true},
      {"#pragma ProfileCode True", &LanguageOptions::ProfileCode, true},
  };
  for (Case const& c : cases) {
    mContext->mOptions = LanguageOptions();
    ASSERT_EQ(Parse(c.line), 0) << c.line;
    EXPECT_EQ(Options().*c.field, c.expected) << c.line;
    EXPECT_TRUE(mDelegate.mErrors.empty()) << c.line;
  }
}

TEST_F(PragmaTest, DebugOffAlsoEndsProfiling) {
  ASSERT_EQ(Parse("#pragma ProfileCode True\n#pragma Debug True"), 0);
  EXPECT_TRUE(Options().ProfileCode);
  ASSERT_EQ(Parse("#pragma Debug False"), 0);
  EXPECT_FALSE(Options().ProfileCode);
  EXPECT_FALSE(Options().Debug);
}

TEST_F(PragmaTest, CallingConventionOnlyStdCallSetsOne) {
  struct Case {
    char const* line;
    uint16_t expected;
  } const cases[] = {{"#pragma X86CallingConvention StdCall", 1},
                     {"#pragma X86CallingConvention stdcall", 1},
                     {"#pragma X86CallingConvention CDecl", 0},
                     {"#pragma X86CallingConvention True", 0},
                     {"#pragma X86CallingConvention", 0}};
  for (auto const& c : cases) {
    mContext->mOptions.X86CallingConvention = 7;
    ASSERT_EQ(Parse(c.line), 0) << c.line;
    EXPECT_EQ(Options().X86CallingConvention, c.expected) << c.line;
  }
}

TEST_F(PragmaTest, UnknownNameReportsAndChangesNothing) {
  ASSERT_EQ(Parse("x = 1\n#pragma NoSuchOption False\n#pragma BindingPart a, \"b\", \"c\""), 0);
  EXPECT_EQ(mDelegate.mErrors, std::vector<int>{87});
  EXPECT_EQ(mDelegate.mLines, std::vector<uint32_t>{1});
  EXPECT_TRUE(Options().BoundsChecking && Options().BackgroundTasks);
}

TEST_F(PragmaTest, MalformedValueIsASyntaxError) {
  AssertCapture capture;
  EXPECT_NE(Parse("#pragma Debug 1"), 0);
  EXPECT_NE(Parse("#pragma Debug \"x\""), 0);
}

// A pragma inside a method lasts to the method's end; Reset there goes back
// to the method's start; Reset at top level keeps the options as they are.
TEST_F(PragmaTest, MethodScopeAndReset) {
  ASSERT_EQ(Parse("#pragma BoundsChecking False\n"
                  "Sub S()\n"
                  "  #pragma BackgroundTasks False\n"
                  "  #pragma Debug True\n"
                  "  #pragma Reset\n"
                  "  #pragma NilObjectChecking False\n"
                  "End Sub\n"
                  "#pragma Reset"),
            0);
  EXPECT_FALSE(Options().BoundsChecking);
  EXPECT_TRUE(Options().BackgroundTasks);
  EXPECT_TRUE(Options().NilObjectChecking);
  EXPECT_FALSE(Options().Debug);
  EXPECT_TRUE(mDelegate.mErrors.empty());
}

TEST_F(PragmaTest, ResetRestoresTheSavedOptionsInsideAMethod) {
  mContext->mOptions.Debug = false;
  PushPragmas();
  mContext->mOptions.Debug = true;
  mContext->mOptions.BoundsChecking = false;
  ResetPragmas();
  EXPECT_FALSE(Options().Debug);
  EXPECT_TRUE(Options().BoundsChecking);
  EXPECT_EQ(mContext->mOptionStack.size(), 1u);
  PopPragmas();
}

// --- conditional compilation: which assignments reach the translators

class ConditionalTest : public ParserTest {
 protected:
  // The names a, b, c... whose assignment was compiled, in order.
  std::string Compiled() {
    std::string names;
    for (std::string const& call : CallsOf("CompileLookup(")) {
      std::string name = call.substr(14, call.find(',') - 14);
      if (name.size() == 1) names += name;
    }
    return names;
  }
};

TEST_F(ConditionalTest, Selections) {
  struct Case {
    char const* text;
    char const* compiled;
    std::vector<int> errors;
  } const cases[] = {
      {"#if True\na = 1\n#else\nb = 1\n#endif\nc = 1", "ac", {}},
      {"#if False\na = 1\n#else\nb = 1\n#endif\nc = 1", "bc", {}},
      {"#if False\na = 1\n#elseif True\nb = 1\n#elseif True\nc = 1\n#else\nd = 1\n#endif", "b", {}},
      {"#if False\na = 1\n#elseif False\nb = 1\n#else\nc = 1\n#endif\nd = 1", "cd", {}},
      // A nested block inside a skipped branch is skipped whole.
      {"#if False\n#if True\na = 1\n#else\nb = 1\n#endif\n#elseif True\nc = 1\n#endif", "c", {}},
      // Only the low 32 bits count; an Int32 condition selects, #elseif 1 is refused.
      {"#if &h100000000\na = 1\n#endif\n#if 1\nb = 1\n#endif", "b", {}},
      // A refused condition compiles the lines that follow.
      {"#if False\na = 1\n#elseif 1\nb = 1\n#endif\nc = 1", "bc", {45}},
      // A skip ends right after the End Sub of a skipped method.
      {"#if False\na = 1\nSub S()\nb = 1\nEnd Sub\nc = 1\n#endif\nd = 1", "cd", {}},
      // The one-line form keeps or drops its statement.
      {"#if True Then a = 1\n#if False Then b = 1\nc = 1", "ac", {}},
      {"#if True Then\na = 1\n#endif", "a", {}},
      // The skip also ends at the End Sub of the method it stands in.
      {"Sub S()\n#if False\na = 1\nEnd Sub\nb = 1\n#endif\nEnd Sub\nc = 1", "bc", {}},
      // Directives inside strings and comments of skipped lines are not directives.
      {"#if False\na = \"#endif\"\n' #endif\nb = 1\n#endif\nc = 1", "c", {}},
      {"#endif\n#else\n#elseif True\na = 1", "a", {44, 43, 43}},
  };
  for (Case const& c : cases) {
    standin::Reset();
    mDelegate.mErrors.clear();
    mContext->mIfDepth = 0;
    mContext->mIfStates.deleteAll();
    Parse(c.text);
    EXPECT_EQ(Compiled(), c.compiled) << c.text;
    EXPECT_EQ(mDelegate.mErrors, c.errors) << c.text;
  }
}

TEST_F(ConditionalTest, NonConstantConditionCompilesTheBlockAndKeepsTheCount) {
  ASSERT_EQ(Parse("#if True\n#if x\na = 1\n#elseif True\nb = 1\n#endif\nc = 1\n#endif\nd = 1"), 0);
  // x is read by the condition; the rejected #if adds to the count only, so its
  // #elseif reads the enclosing block's flag (already taken) and skips to the
  // inner #endif, which removes the enclosing block's flag.
  EXPECT_EQ(Compiled(), "xacd");
  EXPECT_EQ(mDelegate.mErrors, (std::vector<int>{46, 45}));
  EXPECT_EQ(mContext->mIfDepth, 0u);
  EXPECT_EQ(mContext->mIfStates.size(), 0u);
}

TEST_F(ConditionalTest, OneLineFalseOnTheLastLine) {
  ASSERT_EQ(Parse("a = 1\n#if False Then b = 1"), 0);
  EXPECT_EQ(Compiled(), "a");
  EXPECT_TRUE(mDelegate.mErrors.empty());
}

}  // namespace
