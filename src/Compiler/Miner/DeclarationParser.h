// The declaration pre-pass: reads a script's declarations, without their
// bodies, into a unit table before the full parse, and turns the host's
// one-line method and property declarations into symbols. It drives the
// process-wide lexer, so none of these may run while a compile or another
// pre-pass is reading. Each call frees the nodes and literals it made (when no
// compile is in progress) before it returns.
#pragma once

#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/ZORVstring.h"

class CompilerDelegate;
class DirectiveForesight;

// Every declaration of source, in a unit table named unitName that the caller
// owns; null when a syntax error was reported (each reaches delegate, which may
// be null, as compile error 1 on its line). With foresight, the top level's
// #if branches that conditional compilation will skip are skipped here too;
// without, or where foresight cannot tell, every branch is recorded.
UnitSymbolTable* ParseDeclarations(string unitName, string source, CompilerDelegate* delegate,
                                   DirectiveForesight* foresight = nullptr);

// A host method line ("Private Shared Function F(x As Integer) As String") as a
// new method owned by the caller; null when the line is not a Sub or Function.
// With an owner the method gets the implicit self and may handle an event.
MethodSymbol* ExtractMethodDeclaration(string declaration, TypeSymbol* owner);

// A host property line ("Shared Dim Count As Integer") as a new property owned
// by the caller; null when no name follows the optional keywords.
PropertySymbol* ExtractPropertyDeclaration(string declaration);
