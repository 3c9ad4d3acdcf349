// Fixtures of the code generator tests: TacTest builds TAC by hand (the
// shared operands live as long as a context has existed, so the context
// comes first); GeneratedCodeTest also generates and links what was built.
#pragma once

#include <gtest/gtest.h>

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
  // resolve are added to mLinker before.
  void Build(CGIA32Options const& options = CGIA32Options()) {
    CGIA32 generator;
    Build(generator, options);
  }
  void Build(CGIA32& generator, CGIA32Options const& options) {
    mModule = b.Generate(generator, options);
    ASSERT_TRUE(mModule) << "generation failed";
    ASSERT_TRUE(mLinker.Link(*mModule.operator->())) << mLinker.mError;
  }
  void* Fn(char const* name) { return mLinker.Function(name); }

  TestLinker mLinker;
  Ref<CodeModule> mModule;
};
