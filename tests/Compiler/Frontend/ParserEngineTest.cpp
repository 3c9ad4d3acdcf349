// The parser engine: operator precedence and associativity, syntax-error
// reports and recovery, the stack limit and the progress check.
#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "Compiler/SemBase.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

using ParserEngineTest = ParserTest;

// The value handed to the assignment of r, as the stand-ins print it.
std::string AssignedValue(std::vector<std::string> const& calls) {
  for (std::string const& call : calls) {
    std::string head = "CompileLookup(r, null, ";
    if (call.compare(0, head.size(), head) == 0) {
      std::string rest = call.substr(head.size());
      return rest.substr(0, rest.size() - std::string(", 1, 11, false)").size());
    }
  }
  return "?";
}

TEST_F(ParserEngineTest, PrecedenceAndAssociativity) {
  struct Case {
    char const* expression;
    char const* tree;
  } const cases[] = {
      {"Not a = b", "Binop(Not(a), 61, b)"},
      {"-2 ^ 2", "Negation(Binop(2, 94, 2))"},
      {"2 ^ 3 ^ 2", "Binop(2, 94, Binop(3, 94, 2))"},
      {"a Or b And c", "Or(a, And(b, c))"},
      {"a Xor b Or c", "Or(Xor(a, b), c)"},
      {"x + y IsA Object", "Binop(x, 43, IsA(y, Object))"},
      {"a - b - c", "Binop(Binop(a, 45, b), 45, c)"},
      {"a + b * c", "Binop(a, 43, Binop(b, 42, c))"},
      {"a * b Mod c \\ d", "Binop(Binop(Binop(a, 42, b), 37, c), 92, d)"},
      {"a < b = c", "Binop(Binop(a, 60, b), 61, c)"},
      {"a <> b", "Binop(a, 8509, b)"},
      {"a >= b Or a <= b", "Or(Binop(a, 15933, b), Binop(a, 15421, b))"},
      {"a Is b And Not c", "And(Is(a, b), Not(c))"},
      {"a + -b", "Binop(a, 43, Negation(b))"},
      {"(a + b) * c", "Binop(Binop(a, 43, b), 42, c)"},
      {"a = b = c", "Binop(Binop(a, 61, b), 61, c)"},
  };
  for (Case const& c : cases) {
    standin::Reset();
    ASSERT_EQ(Parse(std::string("r = ") + c.expression), 0) << c.expression;
    EXPECT_EQ(AssignedValue(Calls()), c.tree) << c.expression;
    EXPECT_FALSE(ErrorFlag()) << c.expression;
  }
}

TEST_F(ParserEngineTest, EmptySourceCompilesAnEmptyProgram) {
  EXPECT_EQ(Parse(""), 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{});
  EXPECT_EQ(yychar, 0);
  EXPECT_EQ(yynerrs, 0);
}

TEST_F(ParserEngineTest, RecoveryInsideAStatementList) {
  std::string const source =
      "Sub S()\n"
      "  x = 1\n"
      "  y = ) ) 2\n"
      "  z = 3\n"
      "End Sub";
  // With a delegate that never stops: one report, the rest of the body is read.
  EXPECT_EQ(Parse(source), 0);
  EXPECT_EQ(mDelegate.mErrors, std::vector<int>{1});
  EXPECT_EQ(mDelegate.mLines, std::vector<uint32_t>{2});
  EXPECT_EQ(yynerrs, 1);
  EXPECT_TRUE(ErrorFlag());
  EXPECT_TRUE(Called("CompileLookup(z, null, 3"));
  EXPECT_TRUE(Called("CompileEndFunction(S"));
}

TEST_F(ParserEngineTest, EachParseCountsItsOwnSyntaxErrors) {
  EXPECT_EQ(Parse("Sub S()\n  x = 1\n  y = ) ) 2\nEnd Sub"), 0);
  EXPECT_EQ(yynerrs, 1);
  EXPECT_EQ(Parse("Sub S()\n  y = 2\nEnd Sub"), 0);
  EXPECT_EQ(yynerrs, 0);
}

TEST_F(ParserEngineTest, WithoutDelegateTheFirstCheckAfterAnErrorStops) {
  std::string const source =
      "Sub S()\n"
      "  x = 1\n"
      "  y = ) 2\n"
      "  z = 3\n"
      "End Sub";
  EXPECT_EQ(Parse(source, false), 1);
  EXPECT_TRUE(ErrorFlag());
  EXPECT_FALSE(Called("CompileLookup(z"));
}

TEST_F(ParserEngineTest, UnrecoverableErrorsAbandonWithOneReport) {
  char const* const sources[] = {
      "x = )",                        // top-level code is no statement list
      "Sub S()\n  x = )\nEnd Sub",    // the first statement of a list
      "Class C\n  Dim )\nEnd Class",  // a class member line
      "With x\nEnd With",             // a word no rule uses
      "x = 1 _ + 2",                  // a lone continuation mark
  };
  for (char const* source : sources) {
    mDelegate = RecordingDelegate();
    mContext->mErrorFlag = false;
    standin::Reset();
    EXPECT_EQ(Parse(source), 1) << source;
    EXPECT_EQ(mDelegate.mErrors, std::vector<int>{1}) << source;
  }
}

TEST_F(ParserEngineTest, TwoErrorsOnOneLineGiveOneReport) {
  std::string const source =
      "Sub S()\n"
      "  x = 1\n"
      "  y = ) ) ( ( ) )\n"
      "  y = ) )\n"
      "  y = 1 + )\n"
      "  z = 3\n"
      "End Sub";
  EXPECT_EQ(Parse(source), 0);
  // The line after the first error shifts only two tokens before its own
  // error, so it is not reported; the third line is.
  EXPECT_EQ(mDelegate.mErrors, (std::vector<int>{1, 1}));
  EXPECT_EQ(mDelegate.mLines, (std::vector<uint32_t>{2, 4}));
}

// Recovery closes what the broken statement had opened: the For scope and
// block, the If block and the inner block scope.
TEST_F(ParserEngineTest, RecoveryUnwindsTheAbandonedConstruct) {
  std::string const source =
      "Sub S()\n"
      "  x = 1\n"
      "  For i = 1 To 2\n"
      "    If a Then\n"
      "      y = ) (\n"
      "  z = 3\n"
      "End Sub";
  EXPECT_EQ(Parse(source), 0);
  EXPECT_EQ(mDelegate.mErrors, std::vector<int>{1});
  EXPECT_TRUE(Called("CompileEndFunction(S"));
}

// ... and only that: the loop around the broken statement stays open and is
// closed by its own Next, without a mismatch report.
TEST_F(ParserEngineTest, RecoveryKeepsTheEnclosingConstructOpen) {
  std::string const source =
      "Sub S()\n"
      "  For i = 1 To 2\n"
      "    x = 1\n"
      "    y = ) (\n"
      "    z = 2\n"
      "  Next\n"
      "End Sub";
  EXPECT_EQ(Parse(source), 0);
  EXPECT_EQ(mDelegate.mErrors, std::vector<int>{1});
  EXPECT_TRUE(Called("CompileNext(i, "));
}

TEST_F(ParserEngineTest, StackOverflowReportsErrorFive) {
  std::string deep = "x = " + std::string(500, '(') + "1" + std::string(500, ')');
  EXPECT_EQ(Parse(deep), 2);
  ASSERT_FALSE(mDelegate.mErrors.empty());
  EXPECT_EQ(mDelegate.mErrors.back(), 5);
  EXPECT_TRUE(ErrorFlag());
  // 199 parentheses fit in the 400 entries.
  mDelegate = RecordingDelegate();
  mContext->mErrorFlag = false;
  EXPECT_EQ(Parse("x = " + std::string(190, '(') + "1" + std::string(190, ')')), 0);
  EXPECT_TRUE(mDelegate.mErrors.empty());
}

TEST_F(ParserEngineTest, TheDelegateStopsTheParse) {
  std::string const source =
      "Sub S()\n"
      "  x = 1\n"
      "  y = 2\n"
      "End Sub\n"
      "z = 3";
  mDelegate.mStopAtCall = 1;
  EXPECT_EQ(Parse(source), 1);
  EXPECT_EQ(mDelegate.mProgressCalls, 1u);
  EXPECT_FALSE(Called("CompileLookup(y"));
  // The program was never assembled.
  EXPECT_TRUE(mContext->mMainBody->Code()->IsEmpty());
  EXPECT_FALSE(ErrorFlag());
}

TEST_F(ParserEngineTest, ProgressChecksWithAndWithoutDelegate) {
  // Without a delegate a translator error stops at the next check.
  EXPECT_EQ(Parse("Dim Object As Integer\nx = 1", false), 1);
  EXPECT_FALSE(Called("CompileLookup(x"));
  // With a delegate that answers false, every error is reported.
  standin::Reset();
  mContext->mErrorFlag = false;
  EXPECT_EQ(Parse("Dim Object As Integer\nDim Each As Integer\nx = 1"), 0);
  // Only the reserved words: their placeholder names never clash (no 22).
  EXPECT_EQ(mDelegate.mErrors, (std::vector<int>{62, 62}));
  EXPECT_TRUE(Called("CompileLookup(x"));
  EXPECT_GT(mDelegate.mProgressCalls, 0u);
}

}  // namespace
