// Fixtures of the code generator tests: TacTest builds TAC by hand in a
// compile context of its own; GeneratedCodeTest also generates and links
// what was built.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Compiler/Frontend/SrcContext.h"
#include "harness/TacBuilder.h"
#include "harness/TestLinker.h"

class TacTest : public ::testing::Test {
 protected:
  SrcContext mContext;
  TacBuilder b;
};

class GeneratedCodeTest : public TacTest {
 protected:
  // Generates and links; fails the test on any error. Names the linker must
  // resolve are added to mLinker before. A failure throws, so that it ends
  // the test (gtest reports the exception) before the test's body calls code
  // that was never made.
  void Build(CGIA32Options const& options = CGIA32Options()) {
    CGIA32 generator;
    Build(generator, options);
  }
  void Build(CGIA32& generator, CGIA32Options const& options) {
    mModule = b.Generate(generator, options);
    if (!mModule) throw std::runtime_error("generation failed");
    if (!mLinker.Link(*mModule.operator->())) throw std::runtime_error("link failed: " + mLinker.mError);
  }
  void* Fn(char const* name) { return mLinker.Function(name); }

  TestLinker mLinker;
  Ref<CodeModule> mModule;
};
