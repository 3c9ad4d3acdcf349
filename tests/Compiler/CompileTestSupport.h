// Test support for the core model: a delegate that records every compile
// error, and a fixture that runs each test inside a compilation context with
// a global symbol table entered as the outermost block, as a compile does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

struct RecordedError {
  int code;
  unsigned int startLine;
  unsigned int endLine;
  int startColumn;
  std::vector<std::string> parameters;
};

class RecordingDelegate : public CompilerDelegate {
 public:
  void CompilerError(CompileError error) override {
    RecordedError r{error.Type(), error.Location().mStartLine, error.Location().mEndLine,
                    error.Location().mStartColumn, {}};
    for (unsigned long i = 0; i < error.Parameters().size(); ++i)
      r.parameters.push_back(error.Parameters()[i].CString());
    errors.push_back(r);
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (auto const& e : errors) codes.push_back(e.code);
    return codes;
  }
  std::vector<RecordedError> errors;
};

class CompileContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(nullptr, gContext);
    context = new SrcContext();
    context->mDelegate = &delegate;
    decls = new GlobalSymbolTable();
    context->blocks.Enter(decls);
  }
  void TearDown() override {
    delete context;
    delete decls;
    EXPECT_EQ(nullptr, gContext);
  }

  RecordingDelegate delegate;
  SrcContext* context = nullptr;
  GlobalSymbolTable* decls = nullptr;
};
