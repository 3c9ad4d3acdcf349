#include "ParserTestSupport.h"

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"

bool RecordingDelegate::CompilerFrontendProgress(uint32_t line, uint32_t totalLines) {
  (void)line;
  (void)totalLines;
  ++mProgressCalls;
  // With mStopAtCall at 1 the first call already answers true; 0 never stops.
  return mStopAtCall != 0 && mProgressCalls >= mStopAtCall;
}

void RecordingDelegate::CompilerError(CompileError error) {
  mErrors.push_back(error.Type());
  mLines.push_back(error.Location().mStartLine);
}

void ParserTest::SetUp() {
  standin::Reset();
  mContext = new SrcContext();
}

void ParserTest::TearDown() {
  // Must come before the delete, as it reads the context.
  ExpectBalanced();
  delete mContext;
  mContext = nullptr;
  standin::Reset();
}

int ParserTest::Parse(std::string const& text, bool withDelegate) {
  // Kept in a member so the characters outlive the parse and can be printed by ExpectBalanced.
  mText = text + "\n";
  mContext->mDelegate = withDelegate ? &mDelegate : nullptr;
  InitLexer(mText.c_str());
  int result = yyparse();
  ExpectBalanced();
  return result;
}

std::vector<std::string> ParserTest::Calls() const {
  std::vector<std::string> calls;
  for (std::string const& call : standin::Trace()) {
    // 17 and 24 are the lengths of the two names, making these prefix tests.
    if (call.compare(0, 17, "CompileDebugEntry") == 0) continue;
    if (call.compare(0, 24, "FilterTemporaryVariables") == 0) continue;
    calls.push_back(call);
  }
  return calls;
}

bool ParserTest::Called(std::string const& prefix) const { return !CallsOf(prefix).empty(); }

std::vector<std::string> ParserTest::CallsOf(std::string const& prefix) const {
  std::vector<std::string> calls;
  for (std::string const& call : standin::Trace())
    if (call.compare(0, prefix.size(), prefix) == 0) calls.push_back(call);
  return calls;
}

void ParserTest::ExpectBalanced() const {
  // Ends only this function on failure, before the null pointer would be used.
  ASSERT_TRUE(mContext);
  EXPECT_EQ(mContext->mSymbols, mContext->mLocalTables->GetGlobalTable()) << mText;
  EXPECT_EQ(mContext->blocks.Count(), 0u) << mText;
  EXPECT_EQ(mContext->mOptionStack.size(), 0u) << mText;
}

bool ParserTest::ErrorFlag() const { return mContext->mErrorFlag; }
