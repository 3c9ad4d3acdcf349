// The parser of the script grammar (Grammar.y): the engine entry yyparse with
// its syntax-error report and progress check, and the parser helpers of the
// front end that the rule actions call for types, declarations, statements,
// pragmas and conditional compilation. One parse at a time in the process.
#pragma once

#include "Compiler/LanguageOptions.h"
#include "Compiler/datatypes.h"
#include "Universal/SimpleVector.h"

class LocalSymbolTable;
class SemBase;
class TypeSymbol;
struct SourceLocation;

// Parses the token stream of the started lexer: 0 accepted, 1 abandoned
// (unrecoverable syntax error or a stop asked by the progress check), 2 the
// parser stack overflowed. Needs a compilation context. The local scopes,
// blocks and pragma stack are back where they were when it returns.
int yyparse();
// Reports a syntax error: compile error 5 for "parser stack overflow", 1 otherwise.
void yyerror(char const* message);
// The progress check of the actions: true asks the parse to stop.
bool CheckDelegate();

// The lookahead token (-2 none, 0 end of input) and the syntax errors reported
// by the last parse.
extern int yychar;
extern int yynerrs;

// Pragmas and language options.
// Applies one #pragma line to the current options; yields null.
SemBase* CompilePragma(SemBase* ident, SemBase* value);
// Saves a copy of the current options (a method body begins).
void PushPragmas();
// Restores the saved options (a method body ends).
void PopPragmas();
// Copies the saved options back without removing them.
void ResetPragmas();
// The options as translation reads them. Restricted compiles keep the safety
// options whatever a #pragma said: stack, bounds and nil checks, yields in
// loops and locked parameters stay on, and every method uses the C calling
// convention that the runtime's callers of script code expect.
LanguageOptions TranslationOptions();

// Conditional compilation.
// Right after "Then" of an #if line: exp for the block form, null after the one-line form.
SemBase* CompileConditionalIf(SemBase* exp, SemBase* statement);
SemBase* CompileConditionalIfStatement(SemBase* exp, SemBase* thenWord);
void CompileConditionalElseIf(SemBase* exp);
void CompileConditionalElse();
void CompileConditionalEndIf();

// Types.
// The type a name denotes: a built-in type, else a type of the current module
// (its dependency recorded), else the unresolved named type.
IRDataType ResolveType(string name);
// Marks the source units of a class and of its ancestors as used (not null).
void RecordTypeDependency(TypeSymbol* typeDecl);
// The type node of the keyword Class (312) or Object (313).
SemBase* BasicType(int token);
// Resolves a type name node in place; yields it.
SemBase* CompileType(SemBase* name);
// The same with a namespace path; yields name.
SemBase* CompileType(SemBase* typeNamespace, SemBase* name);
// 1 plus the members of the comma list, as an Int32 value node.
SemBase* ArrayRank(SemBase* commas);
// A new identifier node of the element's type made an array of rank dimensions.
SemBase* ArrayType(SemBase* element, SemBase* rank);

// Scopes and names.
// Checks an access-scope word (Global 348, Public 318, Private 319, Protected
// 320) of a member; errors 122 and 124; yields null.
SemBase* CompileScope(int token);
// Error 62 and a harmless placeholder identifier that source text cannot
// write, so it clashes with no declared name.
SemBase* CompileReservedIdentifier();

// Declarations.
SemBase* CompileConst(SemBase* name, SemBase* value);
SemBase* CompileDeclaration(SemBase* declnames, SemBase* vartype, SemBase* init);
// Declares one name of a clause, an array when bounds are given; yields the
// store of its initial value (a code node) or its reference.
SemBase* DeclareOneVar(SemBase* name, SimpleVector<SemBase*>& bounds, SemBase* vartype, SemBase* init);
SemBase* CompileNewObjectDeclaration(SemBase* declnames, SemBase* vartype, SemBase* args);
// Completes a Static statement and returns the table to normal storage.
SemBase* CompileStaticDeclaration(SemBase* decls);

// Statements and program.
// The debugger hook in front of a statement's code when the Debug option is on.
SemBase* CompileDebugEntry(SemBase* code);
// Releases a statement's temporaries after its code.
SemBase* FilterTemporaryVariables(SemBase* code);
// Closes the block scope around its statements (pops it).
SemBase* CompileStatementBlock(SemBase* statements);
// Assembles the program once the whole source is parsed; yields null. The
// main body is a function of its own frame (MainFrameTable) with a catch-all
// handler after the top-level statements: an exception nobody handles is
// reported once and the program ends through its finalisation.
SemBase* CompileProgram(SemBase* items);
// The stack frame of the main body, made on first use: top-level handler
// variables live there, since a landing point stores into a stack slot.
LocalSymbolTable* MainFrameTable();
// Compile error 137 when the frame's named variables (its temporaries left
// out: the code generator checks the frame it lays out) take more, or a
// call in code pushes more (at the call's line, else at location).
// The bound is kMaxStackStepBytes (LocalSymbolTable.h).
void CheckStackSteps(LocalSymbolTable* frame, SemBase* code, SourceLocation const& location);
