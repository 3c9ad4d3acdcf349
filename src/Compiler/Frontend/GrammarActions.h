// The parser's own steps of the rule actions: the scope pushes of the empty
// nonterminals, the terminator checks of compound statements, the values the
// actions make themselves, and the statement-list marks from which error
// recovery unwinds the scopes and blocks that an abandoned construct left
// open. Each entry serves the rules named above it in GrammarActions.cpp.
#pragma once

#include <cstdint>

class SemBase;

// Operator codes of CompileBinop for the operators written with two
// characters (inequality travels as "!=") and for Mod.
constexpr unsigned long kOpGE = ('>' << 8) | '=';
constexpr unsigned long kOpLE = ('<' << 8) | '=';
constexpr unsigned long kOpNE = ('!' << 8) | '=';
constexpr unsigned long kOpMod = '%';

// The depth of the parser's stacks (fixed: the engine never allocates) and
// so the most statement-list marks, one per stack entry.
constexpr int kParserStackDepth = 400;

// The Int32 literal 1, the Int32 literal -1, the Boolean true and the Nil
// constant, as value nodes without location.
SemBase* OneNode();
SemBase* MinusOneNode();
SemBase* TrueNode();
SemBase* NilNode();
// An identifier node with a fixed text.
SemBase* KeywordNode(char const* text);
// A code node of no type without location.
SemBase* EmptyCodeNode();

// Scopes opened by the empty nonterminals.
SemBase* OpenMethodScope(SemBase* name, SemBase* shared);
void OpenNamedMethodScope(SemBase* name);
SemBase* OpenInterfaceScope(SemBase* name);
void OpenBlockScope();
SemBase* CloseSignatureScope(SemBase* name);
void EnterStaticStorageMode();
void EnterWeakDeclarationMode();

// Declarations.
SemBase* DeclareCatchVariable(SemBase* variable);
SemBase* DeclareTypedCatchVariable(SemBase* variable, SemBase* type);
SemBase* CompleteCatchBlock(SemBase* block, SemBase* variable, SemBase* type);
SemBase* CompileFinallyBlock(SemBase* block);
SemBase* DeclaredMeName();
SemBase* DeclaredReservedName();
SemBase* CompleteExternDeclaration(SemBase* name, SemBase* library, SemBase* alias,
                                   SemBase* parameters, SemBase* returnType);
SemBase* ReportMissingReturnType();
SemBase* CompleteSimpleProperty(SemBase* name, SemBase* bounds, SemBase* type,
                                SemBase* defaultValue, SemBase* shared);
SemBase* CompileInheritsLine(SemBase* type);
SemBase* CompleteEvent(SemBase* name, SemBase* parameters, SemBase* returnType);
SemBase* CompleteInterface(SemBase* name, SemBase* scope);
SemBase* CompleteEnum(SemBase* name);

// Expressions and statements.
SemBase* ReportUnterminatedString(SemBase* literal);
SemBase* CompleteCountingLoop(SemBase* variable, SemBase* code, bool downTo, SemBase* limit,
                              SemBase* step, SemBase* body, SemBase* nextName,
                              SemBase* terminator);
SemBase* CompleteEachLoop(SemBase* variable, SemBase* collection, SemBase* code, SemBase* body,
                          SemBase* nextName, SemBase* terminator);
SemBase* CompleteWhileLoop(SemBase* condition, SemBase* code, SemBase* body,
                           SemBase* terminator);
SemBase* CompleteDoLoop(SemBase* topCondition, SemBase* code, SemBase* body,
                        SemBase* bottomCondition, SemBase* terminator);
SemBase* CompleteBlockIf(SemBase* condition, SemBase* code, SemBase* thenBlock,
                         SemBase* elseIfs, SemBase* elseBlock, SemBase* terminator);
SemBase* ReportMissingThen();
SemBase* CompleteSelect(SemBase* head, SemBase* cases, SemBase* terminator);
SemBase* OpenCaseBranch();
SemBase* CompileSelectorTest(unsigned long op, SemBase* operand);
SemBase* CompileSelectorRange(SemBase* lower, SemBase* upper);
SemBase* CompleteTry(SemBase* code, SemBase* block, SemBase* catches, SemBase* finallyBlock,
                     SemBase* terminator);
SemBase* CompileRedimOfName(SemBase* name, SemBase* bounds);
SemBase* CompileRedimOfMember(SemBase* base, SemBase* name, SemBase* bounds);
SemBase* CompileExplicitCall(SemBase* name, SemBase* arguments);
SemBase* CompileExplicitMemberCall(SemBase* base, SemBase* name, SemBase* arguments);

// Error recovery. slot is the value-stack entry of a statement list.
void MarkStatementList(SemBase* const* slot);
void RecoverStatementList(SemBase* const* slot);

// The engine's messages as yyerror takes them.
char const* GrammarMessage(char const* message);

// Engine-side state of one parse: BeginGrammarParse before the tables run,
// EndGrammarParse after (closes what an abandoned parse left open).
void BeginGrammarParse();
void EndGrammarParse();
// The generated engine.
int RunGrammarTables();
