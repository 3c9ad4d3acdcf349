// The compile driver: the steps of one compile, from context creation to the
// module handed to the linker. Each step is one call, named after the file
// that implements it: SrcContext, BlockContext, Lexer, Parser (Grammar.y),
// the code generator of the code type (CGIA32, CGPPC), DebuggerSymbolFactory.
// OldMonolithCompile runs the pre-pass (DeclarationParser) and the resolver
// (Miner) in front of them, for a single source in one call.
#include "Compiler/compiler.h"

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/PowerPC/CGPPC.h"
#include "Compiler/DebuggerSymbolFactory.h"
#include "Compiler/DebuggerSymbols.h"
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/ExternalDeclarations.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

Compiler::Compiler()
    : mIntrinsicNames(),
      // The processor the engine itself runs on.
      mCodeType(kCodeTypeIA32),
      mNoTopLevelWrapper(false),
      mDebugData(false),
      mStaticClassData(false),
      mRestrictedMode(false),
      mDelegate(nullptr),
      mTacObserver(nullptr),
      mTacObserverCookie(nullptr),
      mTranslateOnly(false) {
  for (long i = 0; i < kQtyIntrinsics; ++i) mIntrinsicNames.push_back(string());
}

Compiler::~Compiler() = default;

namespace {

void AddBooleanConstant(GlobalSymbolTable* decls, string const& name, bool truth) {
  ConstantSymbol* constant = new ConstantSymbol(name);
  constant->SetScope(MemberSymbol::kPublic);
  constant->SetType(IRDataType(kBooleanType));
  constant->SetValue(IRValue::SInt32(truth ? 1 : 0));
  decls->AddConstant(constant);
}

// Null for a code type without a generator.
CodeGenerator* MakeCodeGenerator(Compiler const& compiler) {
  if (compiler.mCodeType == Compiler::kCodeTypePowerPC) {
    CGPPC* generator = new CGPPC();
    generator->Configure(compiler.mPPCOptions, compiler.mIntrinsicNames);
    return generator;
  }
  if (compiler.mCodeType != Compiler::kCodeTypeIA32) return nullptr;
  CGIA32* generator = new CGIA32();
  CGIA32Options options = compiler.mIA32Options;
  // A debugger finds variables at the offsets their tables gave them.
  if (compiler.mDebugData) options.mReuseFrameSlots = 0;
  if (compiler.mDebugData) options.mParametersInPlace = 0;
  generator->Configure(options, compiler.mIntrinsicNames);
  return generator;
}

}  // namespace

SrcContext* Compiler::CreateCompilationContext(string unitName) {
  QX_ASSERT_AT(mCodeType == kCodeTypePowerPC || mCodeType == kCodeTypeIA32,
               "Compiler/Driver/compiler.cpp", __LINE__, "unknown code type");
  SrcContext* context = new SrcContext();
  context->mDelegate = mDelegate;
  context->mOptions = mLanguageOptions;
  context->mNoTopLevelWrapper = mNoTopLevelWrapper;
  context->mUnitName = unitName;
  context->mBigEndian = mCodeType == kCodeTypePowerPC;
  context->mStaticClassData = mStaticClassData;
  context->mRestrictedMode = mRestrictedMode;
  return context;
}

void Compiler::AddIntrinsicConstantDeclarations(GlobalSymbolTable* decls, SrcContext* ourContext) {
  QX_ASSERT(decls);
  QX_ASSERT(ourContext);
  StringMapIterator<bool>* it = mTargetConstants.NewIterator();
  bool truth = false;
  while (it->Next(truth)) AddBooleanConstant(decls, it->Key(), truth);
  delete it;
  AddBooleanConstant(decls, string("TargetBigEndian"), ourContext->mBigEndian);
  AddBooleanConstant(decls, string("TargetLittleEndian"), !ourContext->mBigEndian);
}

Ref<CodeModule> Compiler::Compile(string source, string unitName, GlobalSymbolTable* decls) {
  // 1. The result starts empty.
  Ref<CodeModule> result;
  QX_ASSERT(decls);
  // 2. The context of this compile becomes gContext.
  SrcContext* context = CreateCompilationContext(unitName);
  // 3. Top-level look-ups reach the global declarations.
  context->blocks.Enter(decls);
  // 4. Restricted compiles: script methods keep their own link names.
  if (mRestrictedMode) IgnoreScriptMethodAliases(decls);
  // 5. The target constants that #if lines test.
  AddIntrinsicConstantDeclarations(decls, context);
  // Names of the generated space, wherever the pre-pass found them (also in
  // text that conditional compilation skips in the parse).
  RefuseGeneratedStyleNames(decls);
  // Declare members, also those hidden from the parse, in restricted compiles.
  RefuseRestrictedExternals(decls);
  // Structure fields that would let a script forge pointers.
  RefuseRestrictedStructureFields(decls);
  // 6. Lexer and parser; the actions translate everything into the main body.
  InitLexer(source.CString());
  int parsed = yyparse();
  ReleaseLexerText();
  context->blocks.Leave(decls);
  // 7. Any error or a stop skips generation, also an error the resolver
  // reported before this compile began.
  bool failed = parsed != 0 || context->mErrorFlag || ResolveReportedErrors(decls);
  if (mTacObserver) mTacObserver(*context->mMainBody->Code(), mTacObserverCookie);
  // 8. Code generation by code type. The program's lines leave the main
  // body first and the semantic nodes, needed no more, go before the code is
  // made: their memory serves the generator.
  if (!failed && !mTranslateOnly) {
    CodeGenerator* generator = MakeCodeGenerator(*this);
    if (!generator) {
      if (mDelegate) mDelegate->CompilerFailed(string("no code generator for this code type"));
    } else {
      TacBlock program;
      program.Append(*context->mMainBody->Code());
      SemBase::PostCompileCleanup();
      generator->SetDelegate(mDelegate);
      result = generator->Generate(unitName, &program, context->mLocalTables);
      delete generator;
    }
  }
  // 9. The context's products move into the module.
  if (result) {
    CodeModule* module = result.operator->();
    context->CopyDependencyList(&module->mDependencies);
    if (mDebugData) {
      if (!module->DebugData()) module->SetDebugData(new DebuggerCodeModuleData());
      CopyLocalSymbolsToDebugData(unitName, context, module->DebugData());
    }
    StringMapIterator<string>* it = context->mInitializers.NewIterator();
    string linkName;
    while (it->Next(linkName)) module->mInitializers.AddEntry(it->Key(), linkName);
    delete it;
    it = context->mFinalizers.NewIterator();
    while (it->Next(linkName)) module->mFinalizers.AddEntry(it->Key(), linkName);
    delete it;
    context->MoveStaticDataBlocks(&module->mStaticData);
  }
  // 10. Ends the compile's nodes, scopes and literals; gContext is null again.
  delete context;
  return result;
}

Ref<CodeModule> Compiler::OldMonolithCompile(string source, GlobalSymbolTable* decls) {
  Ref<CodeModule> result;
  UnitSymbolTable* unit = ParseDeclarations(string(), source, mDelegate, this);
  if (unit) {
    QX_ASSERT(decls);
    decls->AdoptUnitSymbols(unit);
    delete unit;
    ResolveDeclarations(decls, mDelegate);
    result = Compile(source, string(), decls);
    if (result && mDebugData) {
      CodeModule* module = result.operator->();
      if (!module->DebugData()) module->SetDebugData(new DebuggerCodeModuleData());
      CopyGlobalSymbolsToDebugData(decls, module->DebugData());
    }
  }
  delete decls;
  return result;
}
