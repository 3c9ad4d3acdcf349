// The project's sample scripts through the engine's compile road with code
// type 0: each becomes a big-endian PowerPC module whose fix-ups are only of
// the kinds that generator writes, at word boundaries inside their blocks,
// and whose every word decodes as an instruction or belongs to an
// exception-region mark.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "CodeListing.h"
#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/Minilinker/QXScriptIntrinsics.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/compiler.h"

namespace {

class Errors : public CompilerDelegate {
 public:
  void CompilerError(CompileError error) override {
    mText += "error " + std::to_string(int(error.Type())) + " at line " +
             std::to_string(error.Location().mStartLine) + "\n";
  }
  void CompilerFailed(string message) override {
    mText += std::string("failed: ") + static_cast<char const*>(message.CString()) + "\n";
  }
  std::string mText;
};

// The built-in functions as the script class declares them to the engine.
void DeclareBuiltins(GlobalSymbolTable* decls) {
  SrcContext context;
#define QX_BUILTIN(declaration, entryName)                                          \
  if (MethodSymbol* m = ExtractMethodDeclaration(string(declaration), nullptr)) {   \
    m->SetLinkID(string(entryName));                                                \
    m->SetExternal(true);                                                           \
    decls->AddMethod(m);                                                            \
  }
#include "Plugin/QXScriptBuiltins.def"
#undef QX_BUILTIN
}

// The engine's compile step (runtime and built-in declarations, pre-pass,
// resolver, restricted mode) with the given code type.
Ref<CodeModule> CompileAs(std::string const& text, uint32_t codeType, Errors* errors) {
  string source((text + "\n").c_str());
  std::unique_ptr<GlobalSymbolTable> decls(
      MakeQxScriptRuntimeDeclarations(reinterpret_cast<QxScriptCorrespondent*>(0x1234)));
  DeclareBuiltins(decls.get());
  Compiler compiler;
  SetIntrinsicLinkNames(compiler);
  SetEngineTargets(compiler);
  compiler.mCodeType = codeType;
  compiler.SetDelegate(errors);
  UnitSymbolTable* unit = ParseDeclarations(string(), source, errors, &compiler);
  if (!unit) return Ref<CodeModule>();
  decls->MergeUnitSymbols(unit, string());
  delete unit;
  ResolveDeclarations(decls.get(), errors);
  return compiler.Compile(source, string(), decls.get());
}

std::string ReadFile(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Sample {
  char const* path;
  bool functionPointers;
  bool tryBlocks;
};

class PowerPCCompile : public ::testing::TestWithParam<Sample> {};

TEST_P(PowerPCCompile, SampleBecomesABigEndianModule) {
  std::string text = ReadFile(std::string(QX_SOURCE_DIR) + "/" + GetParam().path);
  ASSERT_FALSE(text.empty()) << GetParam().path;
  Errors errors;
  Ref<CodeModule> module = CompileAs(text, Compiler::kCodeTypePowerPC, &errors);
  ASSERT_TRUE(module) << errors.mText;
  EXPECT_EQ(module->mProcessorFamily, uint32_t(CodeModule::kFamilyPowerPC));
  ASSERT_GT(module->mFunctions.size(), 0u);

  // With the default options: branches, globals, function descriptors off
  // r2 and literals off r2.
  std::set<uint32_t> const written = {Import::kImportPPCBranch, Import::kImportPPCGlobal,
                                      Import::kImportCodeAddressLow, Import::kImportStringLow};
  std::set<uint32_t> seen;
  bool mainBody = false;
  int marks[3] = {0, 0, 0};  // handler, try begin, try end
  for (unsigned long i = 0; i < module->mFunctions.size(); ++i) {
    FunctionBlock* f = module->mFunctions[i];
    std::string name = static_cast<char const*>(f->mName.CString());
    SCOPED_TRACE(name);
    mainBody = mainBody || f->mName == string(CodeGenerator::kMainBodyFunctionName);
    EXPECT_TRUE(f->IsBigEndian());
    EXPECT_EQ(f->Length() % 4, 0u);
    for (unsigned long k = 0; k < f->mImports.size(); ++k) {
      Import const& import = f->mImports[k];
      seen.insert(import.mType);
      EXPECT_TRUE(written.count(import.mType)) << "kind " << import.mType;
      EXPECT_EQ(import.mOffset % 4, 0u);
      EXPECT_LT(import.mOffset, f->Length());
      EXPECT_GT(import.mName.Length(), 0u);
    }
    CodeListing listing(*module.operator->(), name.c_str());
    ASSERT_TRUE(listing.Ok()) << listing.Error();
    std::vector<std::string> const& lines = listing.Lines();
    for (size_t n = 0; n < lines.size(); ++n) {
      if (lines[n].compare(0, 5, ".long") != 0) continue;
      // Only mark words, and the handler's exception-variable slot after its mark.
      bool slot = n > 0 && lines[n - 1] == ".long 0x411";
      bool mark = false;
      for (int k = 0; k < 3; ++k) {
        if (lines[n] != ".long 0x41" + std::to_string(k + 1)) continue;
        // A mark word follows the branch over it.
        EXPECT_EQ(lines[n - 1].compare(0, 2, "b "), 0) << "word " << n << "\n" << listing.Text();
        ++marks[k];
        mark = true;
      }
      EXPECT_TRUE(mark || slot) << "word " << n << ": " << lines[n] << "\n" << listing.Text();
    }
    EXPECT_EQ(lines.empty() ? std::string() : lines.back(), "blr") << listing.Text();
  }
  EXPECT_TRUE(mainBody);
  // Each Try opens and closes one region and has a handler (the main body
  // has handlers of its own).
  EXPECT_EQ(marks[1], marks[2]);
  EXPECT_EQ(marks[1] > 0, GetParam().tryBlocks);
  EXPECT_GE(marks[0], marks[1]);
  // Every sample calls the runtime, keeps globals and has string literals;
  // those with classes take the addresses of their methods.
  std::set<uint32_t> expected = {Import::kImportPPCBranch, Import::kImportPPCGlobal,
                                 Import::kImportStringLow};
  if (GetParam().functionPointers) expected.insert(Import::kImportCodeAddressLow);
  EXPECT_EQ(seen, expected);
}

// Examples and scripts of the engine's golden runs that compile without
// errors and need no context object.
INSTANTIATE_TEST_SUITE_P(
    Samples, PowerPCCompile,
    ::testing::Values(Sample{"examples/hello.qxs", false, false},
                      Sample{"examples/arrays.qxs", false, false},
                      Sample{"examples/classes.qxs", true, false},
                      Sample{"examples/exceptions.qxs", false, true},
                      Sample{"examples/input.qxs", false, false},
                      Sample{"tests/scripts/qxrun/control_flow.qxs", false, false},
                      Sample{"tests/scripts/qxrun/exceptions_flow.qxs", false, true},
                      Sample{"tests/scripts/qxrun/objects.qxs", true, true},
                      Sample{"tests/scripts/qxrun/structures.qxs", false, false},
                      Sample{"tests/scripts/qxrun/variant.qxs", false, false},
                      Sample{"tests/scripts/qxrun/builtins_numbers.qxs", false, false},
                      Sample{"tests/scripts/qxrun/builtins_text.qxs", false, false}),
    [](::testing::TestParamInfo<Sample> const& info) {
      std::string name = info.param.path;
      name = name.substr(name.rfind('/') + 1);
      return name.substr(0, name.find('.'));
    });

// Beside them the same scripts still compile for IA-32, with none of the
// PowerPC kinds.
TEST(PowerPCCompileContrast, IA32ModulesKeepTheirOwnKinds) {
  std::string text = ReadFile(std::string(QX_SOURCE_DIR) + "/examples/classes.qxs");
  Errors errors;
  Ref<CodeModule> module = CompileAs(text, Compiler::kCodeTypeIA32, &errors);
  ASSERT_TRUE(module) << errors.mText;
  EXPECT_EQ(module->mProcessorFamily, uint32_t(CodeModule::kFamilyIA32));
  for (unsigned long i = 0; i < module->mFunctions.size(); ++i) {
    FunctionBlock* f = module->mFunctions[i];
    EXPECT_FALSE(f->IsBigEndian());
    for (unsigned long k = 0; k < f->mImports.size(); ++k) {
      uint32_t kind = f->mImports[k].mType;
      EXPECT_TRUE(kind == 1 || kind == 3 || kind == 7 || kind == 11) << kind;
    }
  }
}

}  // namespace
