// ResolveDeclarations, the resolver's entry point: the five passes in their
// fixed order, the container links of pass 1, the module-tree walk the passes
// share and the funnel for the few declaration faults the resolver refuses.
#include "Compiler/Miner/Miner.h"

#include <set>

#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Miner/MinerInternal.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Only set while ResolveDeclarations runs.
CompilerDelegate* sDelegate = nullptr;
std::set<void const*>* sReported = nullptr;
// The table of the last resolve and whether that resolve reported an error.
GlobalSymbolTable const* sLastResolved = nullptr;
bool sLastReported = false;

}  // namespace

namespace miner {

std::vector<ModuleSymbol*> ModulesDepthFirst(ModuleSymbol* root) {
  std::vector<ModuleSymbol*> order;
  std::vector<ModuleSymbol*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    ModuleSymbol* m = pending.back();
    pending.pop_back();
    order.push_back(m);
    std::vector<ModuleSymbol*> nested;
    ModuleSymbolIterator it = m->IterateModules();
    while (it.Next()) nested.push_back(it.Value());
    for (auto n = nested.rbegin(); n != nested.rend(); ++n) pending.push_back(*n);
  }
  return order;
}

void ReportDeclarationError(CompileErrorCode code, Symbol const* at) {
  QX_ASSERT(at);
  SourceLocation where(at->SourceLine());
  SimpleVector<string> parameters;
  parameters.push_back(at->Name());
  if (sReported) sLastReported = true;  // within ResolveDeclarations
  if (gContext) {
    Error(code, where, parameters);
  } else if (sDelegate) {
    sDelegate->CompilerError(CompileError(code, where, parameters));
  }
}

bool FirstReport(void const* key) {
  // A pass called on its own reports every time it meets the fault.
  return sReported ? sReported->insert(key).second : true;
}

}  // namespace miner

int CharInStr(int start, string text, char c) {
  long length = text.Length();
  if (length == 0) return -1;
  if (start < 0) start = 0;
  for (long i = start; i < length; ++i)
    if (text[i] == c) return static_cast<int>(i);
  return -1;
}

void LinkModuleContainers(ModuleSymbol* root) {
  for (ModuleSymbol* m : miner::ModulesDepthFirst(root)) {
    ModuleSymbolIterator it = m->IterateModules();
    while (it.Next()) {
      ModuleSymbol* nested = it.Value();
      // A second resolve of the same table finds the links already made.
      if (nested->Container() == nullptr) nested->SetContainer(m);
    }
  }
}

void ResolveDeclarations(GlobalSymbolTable* decls, CompilerDelegate* delegate) {
  QX_ASSERT(decls);
  std::set<void const*> reported;
  sDelegate = delegate;
  sReported = &reported;
  sLastResolved = decls;
  sLastReported = false;

  LinkModuleContainers(decls);
  ResolveModuleTypes(decls);
  ComputeScopeLinkIDs(decls);
  ComputeMemberLinkIDs(decls);
  ComputeTypeMetadata(decls);

  sReported = nullptr;
  sDelegate = nullptr;
}

bool ResolveReportedErrors(GlobalSymbolTable const* decls) {
  return decls == sLastResolved && sLastReported;
}
