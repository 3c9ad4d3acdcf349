// Scope entry: the Zero lines that start every variable of a scope at zero.
#include "Compiler/Frontend/Initialization.h"

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

// Appends to the SemBase the lines that give a scope's variables their starting value; both
// table-wide forms hand variables to the single-variable one, which adds nothing where
// initialisation is not allowed.
void InitializeVariable(VariableSymbol* variable, SemBase* code) {
  QX_ASSERT(variable && code);
  if (variable->InitializationAllowed())
    code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, variable->GetAddr());
}

// Zeroes without releasing, so a counted variable that still held a reference would lose it; a
// null table adds no lines.
void InitializeSymbols(LocalSymbolTable* table, SemBase* code) {
  QX_ASSERT(code);
  if (!table) return;
  LocalVariableIterator it(table);
  while (it.Next()) InitializeVariable(it.Value(), code);
}

void InitializeBlockSymbols(LocalSymbolTable* table, SemBase* code) {
  QX_ASSERT(code);
  if (!table) return;
  SimpleVector<VariableSymbol*> variables = VariablesOf(table);
  for (unsigned long i = 0; i < variables.size(); ++i) {
    VariableSymbol* variable = variables[i];
    // ReleaseVariable is reached without InitializeVariable's check, so permission is tested here
    // too; a counted variable without it falls to the else branch and gets no line.
    if (variable->InitializationAllowed() && variable->GetType().RefCounted())
      ReleaseVariable(variable->GetAddr(), code);
    else
      InitializeVariable(variable, code);
  }
}
