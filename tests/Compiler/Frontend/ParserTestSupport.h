// A compile context for parser tests: runs the parser over a text with the
// recording stand-ins, keeps the compile errors and progress calls the
// delegate saw, and checks that the scopes, blocks and pragma stack are back
// at their start after every parse.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compiler/CompilerDelegate.h"
#include "Standin.h"

class SrcContext;

class RecordingDelegate : public CompilerDelegate {
 public:
  bool CompilerFrontendProgress(uint32_t line, uint32_t totalLines) override;
  void CompilerError(CompileError error) override;

  std::vector<int> mErrors;       // error numbers in report order
  std::vector<uint32_t> mLines;   // the line of each
  unsigned int mProgressCalls = 0;
  // Answer true from this progress call on (0: never).
  unsigned int mStopAtCall = 0;
};

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Parses text (a newline is appended) with the delegate attached or not.
  int Parse(std::string const& text, bool withDelegate = true);
  // The trace without the statement wrappers (debug entries, temporaries).
  std::vector<std::string> Calls() const;
  std::vector<std::string> const& FullTrace() const { return standin::Trace(); }
  // Whether some trace entry starts with the text.
  bool Called(std::string const& prefix) const;
  // The entries starting with the text.
  std::vector<std::string> CallsOf(std::string const& prefix) const;
  // Scopes, blocks and pragmas back at the start of the parse.
  void ExpectBalanced() const;
  bool ErrorFlag() const;

  SrcContext* mContext = nullptr;
  RecordingDelegate mDelegate;
  std::string mText;
};
