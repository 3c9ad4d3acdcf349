// Scope entry: every variable of a scope starts at zero (0, 0.0, Nil, a
// cleared structure) unless its declaration took over its initialisation.
// InitializeSymbols, the whole-table form, is declared in
// ExpressionTranslators.h.
#pragma once

class LocalSymbolTable;
class SemBase;
class VariableSymbol;

// A Zero line for the variable when its initialisation is allowed (both not null).
void InitializeVariable(VariableSymbol* variable, SemBase* code);
// Entry of a nested block: a counted variable may still hold what an earlier
// pass left (a jump out skips the block's end), so it is released and
// cleared; every other allowed variable is zeroed.
void InitializeBlockSymbols(LocalSymbolTable* table, SemBase* code);
