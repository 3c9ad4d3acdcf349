// Compiler: the settings and driver of one compile. From a script source and
// a global symbol table whose declarations were already mined and resolved,
// Compile runs the parser (whose actions translate into TAC) and, when no
// error was reported, the code generator of the code type, giving a module
// ready for linking. The driver's code is in Compiler/Driver/compiler.cpp;
// it relies on the front end, the pre-pass and resolver, and the IA-32 and
// PowerPC generators.
#pragma once

#include <cstdint>

#include "Compiler/CompilerDelegate.h"
#include "Compiler/GeneratorOptions.h"
#include "Compiler/LanguageOptions.h"
#include "Compiler/Miner/DirectiveForesight.h"
#include "Compiler/SmartRef.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"
#include "Universal/stringmap.h"

class CodeModule;
class GlobalSymbolTable;
class SrcContext;
class TacBlock;

class Compiler;

// The engine's fixed settings of a compile (Driver/EngineSettings.cpp): the
// 137 intrinsic link names; the target constants (IA-32 on Linux, every
// other target false), the IA-32 code type and restricted mode; the
// generator's options.
void SetIntrinsicLinkNames(Compiler& compiler);
void SetEngineTargets(Compiler& compiler);
// The code generator's improvements: on in every engine compile, unless a
// test turned them off for the compiles that follow, to compare the plain
// code's behaviour with the improved code's.
void SetEngineCodeOptions(Compiler& compiler);
void SetEngineCodeImprovements(bool on);

class Compiler : public DirectiveForesight {
 public:
  enum : uint32_t { kCodeTypePowerPC = 0, kCodeTypeIA32 = 1 };

  Compiler();
  virtual ~Compiler();
  Compiler(Compiler const&) = delete;
  Compiler& operator=(Compiler const&) = delete;

  // Not owned; receives progress and errors of every stage.
  void SetDelegate(CompilerDelegate* delegate) { mDelegate = delegate; }

  // Compiles source (UTF-8, ending with a line end) against decls (not null,
  // merged and resolved; the target constants are added to it). Empty after
  // any compile error or a stop asked by the delegate.
  Ref<CodeModule> Compile(string source, string unitName, GlobalSymbolTable* decls);
  // The context of one compile, made from the settings; the caller owns it.
  SrcContext* CreateCompilationContext(string unitName);
  // Declares the target constants, then TargetBigEndian and TargetLittleEndian.
  void AddIntrinsicConstantDeclarations(GlobalSymbolTable* decls, SrcContext* ourContext);
  // Pre-pass, merge, resolve and Compile in one call; takes ownership of decls.
  Ref<CodeModule> OldMonolithCompile(string source, GlobalSymbolTable* decls);
  // For the pre-pass (Driver/Foresight.cpp): a condition over the target
  // constants, literals and operators as conditional compilation will judge
  // it with these settings; kUnknown for any other, or during a compile.
  Outcome Foresee(bool elseIf, string const& condition) override;

  LanguageOptions mLanguageOptions;
  SimpleVector<string> mIntrinsicNames;  // link name per intrinsic number
  uint32_t mCodeType;                    // 0 PowerPC, 1 IA-32
  CGPPCOptions mPPCOptions;
  CGIA32Options mIA32Options;
  StringMap<bool> mTargetConstants;  // name -> truth, in insertion order
  bool mNoTopLevelWrapper;
  bool mDebugData;
  bool mStaticClassData;
  bool mRestrictedMode;
  CompilerDelegate* mDelegate;
  // Debug and test hook: sees the main body's TAC once the parse ended, also
  // after errors, before generation. Null by default.
  void (*mTacObserver)(TacBlock const& mainBody, void* cookie);
  void* mTacObserverCookie;
  // Test hook: the compile ends after translation, without generation or module.
  bool mTranslateOnly;

 private:
  // Whether condition's identifiers are all target constants and its other
  // tokens literals and operators.
  bool NamesOnlyTargets(string const& condition) const;
};
