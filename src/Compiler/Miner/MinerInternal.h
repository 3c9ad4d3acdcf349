// Helpers the resolver's files share: the iterative walk over a module tree,
// the funnel through which the resolver reports a broken declaration, and
// the class part of pass 5.
#pragma once

#include <cstdint>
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

// v, or UINT32_MAX where it does not fit: sizes come from script text.
inline uint32_t Saturated(uint64_t v) {
  return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

// Parents, dispatch numbers, events, interfaces and instance storage of each
// class of classes and of its ancestors, each class after its parent, in
// time linear in the classes and their members. firstParent, when not null,
// is the parent classes[0] is to get instead of its declared one.
void ComputeClassMetadata(std::vector<ClassSymbol*> const& classes, ModuleSymbol* module,
                          ClassSymbol* firstParent);

}  // namespace miner
