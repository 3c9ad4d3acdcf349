// Optimizer: the inlining analysis over a whole compile's TAC. Its one pass,
// procedure integration, finds the functions whose overhead (parameter
// fetches, base references, stack checks, Leave) is at least as large as
// their body; it integrates none of them, so the TAC comes back unchanged.
// Relies on the TAC model and the local symbol tables of the core model.
#pragma once

#include "Compiler/InterRep.h"
#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/stringmap.h"

class Optimizer {
 public:
  // The TAC to generate from: code itself. code must not be null and symbols
  // must be bound.
  TacBlock const* Optimize(TacBlock const* code, Ref<LocalSymbolTableList> symbols);

  // Fills candidates with function name -> 1 when the function is small
  // enough to integrate, else 0; code must not be null.
  static void AnalyzeProcedureIntegration(TacBlock const* code,
                                          StringMap<unsigned char>& candidates);

 private:
  TacBlock const* IntegrateProcedures(TacBlock const* code, Ref<LocalSymbolTableList> symbols);
};
