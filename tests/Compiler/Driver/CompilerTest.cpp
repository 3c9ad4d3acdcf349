// The compile driver on whole programs through the engine's road, with the
// translators and the real IA-32 generator.
#include <gtest/gtest.h>

#include "CompileRoad.h"
#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/FunctionBlock.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace {

// Keeps the order of the errors and any repeats, so comparing with a literal list checks how many
// errors came and in what order, as well as their numbers.
std::vector<int> Numbers(RoadResult const& result) {
  std::vector<int> numbers;
  for (RoadError const& e : result.errors) numbers.push_back(e.number);
  return numbers;
}

TEST(CompilerTest, DefaultsAreInitialised) {
  Compiler compiler;
  EXPECT_EQ(compiler.mCodeType, Compiler::kCodeTypeIA32);
  // An exact count: adding or removing an intrinsic name means changing this number too.
  EXPECT_EQ(compiler.mIntrinsicNames.size(), 137u);
  // One expectation covers four flags, so a failure here does not tell which of them was set.
  EXPECT_FALSE(compiler.mNoTopLevelWrapper || compiler.mDebugData || compiler.mStaticClassData ||
               compiler.mRestrictedMode);
  EXPECT_EQ(compiler.mDelegate, nullptr);
  EXPECT_EQ(compiler.mIA32Options.mAlignStack16, 0);
  EXPECT_TRUE(compiler.mLanguageOptions.BackgroundTasks);
}

TEST(CompilerTest, CleanProgramGivesAnIA32ModuleAndTheSameResultTwice) {
  std::string const text = "Dim x As Integer\nSub S()\n  Dim y As Integer\nEnd Sub\n";
  RoadResult first = RunRoad(text);
  // The same text compiled again in the same process: state left behind by the first compile would
  // show as a difference in the TAC text compared below.
  RoadResult second = RunRoad(text);
  EXPECT_TRUE(first.errors.empty());
  EXPECT_TRUE(first.compiled);
  EXPECT_EQ(first.processorFamily, static_cast<uint32_t>(CodeModule::kFamilyIA32));
  EXPECT_EQ(first.tac, second.tac);
  EXPECT_EQ(gContext, nullptr);
}

TEST(CompilerTest, ErrorsReachTheDelegateAndGiveNoModule) {
  // For the syntax error only the presence of some error is checked, not its number.
  RoadResult syntax = RunRoad("x = ) 1\n");
  EXPECT_FALSE(syntax.compiled);
  EXPECT_FALSE(syntax.errors.empty());
  RoadResult semantic = RunRoad("#pragma Nope\n' between\n#pragma Nada\n");
  EXPECT_FALSE(semantic.compiled);
  EXPECT_EQ(Numbers(semantic), (std::vector<int>{87, 87}));
  EXPECT_EQ(gContext, nullptr);
  // The next compile starts clean.
  EXPECT_TRUE(RunRoad("' nothing\n").compiled);
}

TEST(CompilerTest, TargetConstantsAndByteOrder) {
  // A constant added twice keeps its last value: the engine adds TargetX86
  // and TargetLinux false with the others, then true. A branch taken wrongly
  // reaches the unknown pragma.
  RoadResult engine = RunRoad(
      "#if TargetLittleEndian\n#else\n#pragma Bogus\n#endif\n"
      "#if TargetX86\n#else\n#pragma Bogus\n#endif\n"
      "#if TargetLinux\n#else\n#pragma Bogus\n#endif\n"
      "#if TargetWin32\n#pragma Bogus\n#endif\n");
  // The error text is streamed, so it is printed only when the expectation fails.
  EXPECT_TRUE(engine.compiled) << QxcOutput(engine, false);
  EXPECT_TRUE(engine.errors.empty()) << QxcOutput(engine, false);
  RoadResult noX86 = RunRoad("#if TargetX86\n#pragma Bogus\n#endif\n", [](Compiler& c) {
    c.mTargetConstants.AddEntry(string("TargetX86"), false);
  });
  EXPECT_TRUE(noX86.errors.empty());
}

// Code type 0 parses big-endian and generates PowerPC code.
TEST(CompilerTest, PowerPCCodeTypeGivesABigEndianModule) {
  auto powerPC = [](Compiler& c) { c.mCodeType = Compiler::kCodeTypePowerPC; };
  // The #else branch would raise an error if the parse saw a little-endian target, and F gives the
  // module a function besides the main body.
  RoadResult result = RunRoad(
      "#if TargetBigEndian\nDim x As Integer\n#else\n#pragma Bogus\n#endif\n"
      "Function F(a As Integer, b As Integer) As Integer\n  Return a + b\nEnd Function\n",
      powerPC);
  EXPECT_TRUE(result.errors.empty()) << QxcOutput(result, false);
  // Fatal on failure, because the lines below dereference the module.
  ASSERT_TRUE(result.compiled);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.processorFamily, static_cast<uint32_t>(CodeModule::kFamilyPowerPC));
  EXPECT_TRUE(result.module->IsBigEndian());
  // Every function ends with blr (its last word, no traceback tables).
  ASSERT_GT(result.module->mFunctions.size(), 1u);
  for (unsigned long i = 0; i < result.module->mFunctions.size(); ++i) {
    FunctionBlock const* f = result.module->mFunctions[i];
    // Must stay fatal and come first: the length is unsigned, so for an empty block Length() - 4
    // would wrap to a huge offset. A block of 8 bytes is read at offset 4.
    ASSERT_GE(f->Length(), 8u);
    EXPECT_EQ(f->Get32(f->Length() - 4), 0x4E800020u) << f->mName.CString();
  }
  EXPECT_EQ(gContext, nullptr);
}

TEST(CompilerTest, MainBodyWrapperAndItsAbsence) {
  RoadResult wrapped = RunRoad("Sub S()\nEnd Sub\n");
  // The source has no statement at the top level, so this call and the Stop come from the wrapper
  // alone.
  EXPECT_NE(wrapped.tac.find("Call String \"% initialize\""), std::string::npos);
  EXPECT_NE(wrapped.tac.find("Stop"), std::string::npos);
  // With the wrapper off and only a comment as source, no TAC is left, yet the compile still
  // counts as successful.
  RoadResult bare = RunRoad("' nothing\n", [](Compiler& c) { c.mNoTopLevelWrapper = true; });
  EXPECT_EQ(bare.tac, "");
  EXPECT_TRUE(bare.compiled);
}

TEST(CompilerTest, OldMonolithCompileRunsTheWholeRoad) {
  Compiler compiler;
  // The compiler is set up by hand here, since the test calls the method directly rather than
  // through RunRoad.
  ApplyEngineSettings(compiler);
  Ref<CodeModule> module =
      compiler.OldMonolithCompile(string("' nothing\n"), new GlobalSymbolTable());
  ASSERT_TRUE(module);
  EXPECT_EQ(module->DebugData(), nullptr);
  EXPECT_EQ(gContext, nullptr);
}

}  // namespace
