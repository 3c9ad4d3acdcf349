// Front-end symbol utilities: entering and leaving local scopes, declaring
// names after the clash checks (the only compile errors here, 22 and 56 to
// 61), finding method-level variables, and turning an expression that
// carries code into a plain value. All work on the compilation context's
// current local table and take semantic nodes; an identifier's name is its
// toString() text and its declared type its GetType().
#pragma once

class LocalSymbolTable;
class SemBase;
class VariableSymbol;
class string;

// Activates the table inside the current one, makes it current, records it in
// the compile's table list and returns its index there.
int PushSymTable(LocalSymbolTable* table);
// Deactivates the current table; its enclosing table becomes current. The
// outermost table stays current (there is always one).
void PopSymTable();
// A variable of the identifier's name and type in the current table; no clash test.
void AddSymbol(SemBase* ident);
// Reports a compile error when the name clashes with a visible declaration.
void VerifyUniqueName(SemBase* ident);
// VerifyUniqueName, then AddSymbol (also after a clash); returns ident.
SemBase* AddDeclaredName(SemBase* ident);
// A value node of a variable found in a method scope (or a block of one), else null.
SemBase* FindLocalSymbol(SemBase* ident);
// The variable FindLocalSymbol would wrap, found by its name, else null.
VariableSymbol* FindLocalVariable(string const& name);
// The caller takes over the variable's initialization / finalization.
void ProhibitSymbolInitialization(SemBase* ident);
void ProhibitSymbolFinalization(SemBase* ident);
// expr with code: appended to code, replaced by a value node of its result.
SemBase* FlattenExpression(SemBase* expr, SemBase* code);
