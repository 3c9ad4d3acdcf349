/*
 * Takes one script through declaration parsing, merging, resolving and compiling, and gathers the
 * outcome in a RoadResult. RunRoad fixes the order of these steps; while they run, the delegate
 * and the TAC observer write into the same result, so it must outlive both. QxcOutput and
 * QxcStatus read the finished result and turn it into the driver's text and exit code.
 */
#include "CompileRoad.h"

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/TacPrinter.h"

namespace {

class RoadDelegate : public CompilerDelegate {
 public:
  explicit RoadDelegate(RoadResult& result) : mResult(result) {}
  void CompilerError(CompileError error) override {
    // The line stays counted from 0 here and QxcOutput adds the 1, so a stored 4 prints as 5.
    RoadError kept{static_cast<int>(error.Type()), error.Location().mStartLine, {}};
    for (unsigned long i = 0; i < error.Parameters().size(); ++i)
      kept.parameters.push_back(static_cast<char const*>(error.Parameters()[i].CString()));
    mResult.errors.push_back(kept);
  }
  void CompilerFailed(string message) override {
    mResult.failures.push_back(static_cast<char const*>(message.CString()));
  }

 private:
  RoadResult& mResult;
};

void KeepTac(TacBlock const& mainBody, void* cookie) {
  // The cookie must be a RoadResult; a later call replaces the text of an earlier one.
  static_cast<RoadResult*>(cookie)->tac = PrintTac(mainBody);
}

}  // namespace

void ApplyEngineSettings(Compiler& compiler) {
  SetIntrinsicLinkNames(compiler);
  SetEngineTargets(compiler);
  SetEngineCodeOptions(compiler);
}

RoadResult RunRoad(std::string const& text, std::function<void(Compiler&)> const& adjust,
                   std::string const& runtime) {
  RoadResult result;
  RoadDelegate delegate(result);
  string source((text + "\n").c_str());
  GlobalSymbolTable* decls = new GlobalSymbolTable();
  if (!runtime.empty()) {
    UnitSymbolTable* declared =
        ParseDeclarations(string("runtime"), string((runtime + "\n").c_str()), &delegate);
    if (declared) decls->MergeUnitSymbols(declared, string("runtime"));
    delete declared;
  }
  Compiler compiler;
  ApplyEngineSettings(compiler);
  compiler.SetDelegate(&delegate);
  compiler.mTacObserver = KeepTac;
  compiler.mTacObserverCookie = &result;
  // Runs after the settings, the delegate and the observer are in place, so it can override them,
  // but too late to affect the runtime unit.
  if (adjust) adjust(compiler);
  UnitSymbolTable* unit = ParseDeclarations(string(), source, &delegate, &compiler);
  // Without a unit table nothing can be merged: the errors gathered so far are returned, compiled
  // stays false and module empty.
  if (!unit) {
    result.prepassOk = false;
    delete decls;
    return result;
  }
  decls->MergeUnitSymbols(unit, string());
  delete unit;
  ResolveDeclarations(decls, &delegate);
  Ref<CodeModule> module = compiler.Compile(source, string(), decls);
  result.compiled = module;
  result.module = module;
  if (module) result.processorFamily = module->mProcessorFamily;
  delete decls;
  return result;
}

std::string QxcOutput(RoadResult const& result, bool tac) {
  std::string out;
  for (RoadError const& error : result.errors)
    out += std::to_string(error.line + 1) + ": error " + std::to_string(error.number) + "\n";
  for (std::string const& failure : result.failures) out += "failed: " + failure + "\n";
  if (tac) out += result.tac;
  return out;
}

int QxcStatus(RoadResult const& result) {
  return result.errors.empty() && result.failures.empty() && result.prepassOk ? 0 : 1;
}
