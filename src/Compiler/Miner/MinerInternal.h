// Helpers the resolver's files share: the iterative walk over a module tree
// and the funnel through which the resolver reports a broken declaration.
#pragma once

#include <vector>

#include "Compiler/Frontend/ParserError.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace miner {

// root and its nested modules, depth first, each before its nested ones, in
// member order. A list rather than recursion: nesting depth comes from script text.
std::vector<ModuleSymbol*> ModulesDepthFirst(ModuleSymbol* root);

// Reports code at the declaration's line with its name as parameter: through
// Error during a compile, else to the delegate ResolveDeclarations was given.
void ReportDeclarationError(CompileErrorCode code, Symbol const* at);

// True the first time for key within one ResolveDeclarations, so one fault
// met along several paths is reported once.
bool FirstReport(void const* key);

}  // namespace miner
