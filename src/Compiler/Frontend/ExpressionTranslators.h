// Translators of expressions and statements: the entry points that the
// grammar's actions and the program-assembly helpers call to turn parsed
// expressions and statements into TAC. Each takes and yields semantic nodes
// and reads the compilation context (gContext): its current local table,
// block stack and literal pool. Script faults are reported through Error and
// a usable node (often an empty code node) is yielded so the parse goes on.
#pragma once

#include "Compiler/Frontend/BlockContext.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/InterRep.h"
#include "Compiler/datatypes.h"
#include "Universal/SimpleVector.h"

class LocalSymbolTable;
class MethodSymbolTable;
class PropertySymbol;
class SemBase;
class VariableSymbol;

// Whether a look-up or call must yield a value.
enum FunctionResultMode : int32_t {
  kRequireFunctionResult = 0,
  kProhibitFunctionResult = 1,
  kAllowFunctionResult = 2
};

// The implicit "self" parameter of an instance method of the open class (shared null).
void AddSelfParameter(SemBase* shared);
// The local table of the method (or accessor) whose header has the name node:
// the method's own table when the pre-pass declared one there, so overloads
// never share their Static data; else a table named by the text. Not pushed.
MethodSymbolTable* NewMethodScope(SemBase* name);
// Adds the creation of an array with the given upper bounds; yields the array's node.
SemBase* AllocateNewArray(SimpleVector<SemBase*>& bounds, SemBase* code);
// Stores value into the variable at target (conversion, locks); error 115 for a constant.
void AssignToSymbol(TacAddr const* target, SemBase* value, SemBase* code);
// Whether the block is a whole function (its first line is Enter).
bool BlockIsFunction(TacBlock* block);

// expression = expression "And" expression
SemBase* CompileAnd(SemBase* a, SemBase* b);
// An array literal; the element type from the elements when type is no type.
SemBase* CompileArrayFactory(SemBase* elements, IRDataType type);
// Two-operand operators by code: a character, or first * 256 + second ("!=" 8509).
SemBase* CompileBinop(SemBase* a, unsigned long op, SemBase* b);
// One TAC operation on both operands converted to their common type.
SemBase* CompileBitwiseOperation(SemBase* a, SemBase* b, TacOpcode op);
// Completes one Case branch in code; yields code.
SemBase* CompileCase(SemBase* test, SemBase* code, SemBase* block);
// Completes the default branch and clears the innermost selector; yields code.
SemBase* CompileCaseElse(SemBase* code, SemBase* block);
// The class or interface record of Class T (error 63 otherwise).
SemBase* CompileClassReference(SemBase* type);
// A name that must denote a constant (error 126).
SemBase* CompileConstVal(SemBase* name);
// Jump to the continue label of the innermost matching loop (errors 103, 104).
SemBase* CompileContinue(BlockContext::Type kind, SemBase* name);
// Opens a Do block; yields an empty code node with a debug entry.
SemBase* CompileDoLoop(SemBase* condition);
// One ElseIf branch.
SemBase* CompileElseIf(SemBase* condition, SemBase* block);
// Completes an If in code and leaves the If block (error 72 for a null condition).
SemBase* CompileEndIf(SemBase* condition, SemBase* code, SemBase* thenBlock, SemBase* elseIfs,
                      SemBase* elseBlock);
// Leaves the innermost enum block (one must be open); yields an empty code node.
SemBase* CompileEndEnum(SemBase* name);
// Completes the current method, leaves its block and pops its table.
SemBase* CompileEndFunction(SemBase* name, SemBase* scope, SemBase* parameters,
                            SemBase* handles, SemBase* body);
// Places the Select's exit label and leaves the Select block.
SemBase* CompileEndSelect(SemBase* head, SemBase* cases);
// Appends rest and EndTry to code.
SemBase* CompileEndTry(SemBase* code, SemBase* rest);
// Enters the block of the enum declared at this line (errors 22, 113, 114); yields name.
SemBase* CompileEnum(SemBase* name, SemBase* type);
// Checks one enum value line (errors 22, 113); yields name.
SemBase* CompileEnumValue(SemBase* name, SemBase* value);
// One Catch branch (error 35).
SemBase* CompileExceptionBlock(SemBase* block, SemBase* variable, SemBase* type);
// Jump to the exit label of the innermost matching block (error 104).
SemBase* CompileExit(BlockContext::Type kind, SemBase* name);
// Opens a For block; yields an empty code node with a debug entry.
SemBase* CompileForEachLoop(SemBase* variable, SemBase* collection);
// Opens a For block; yields the assignment of start with a debug entry.
SemBase* CompileForLoop(SemBase* variable, SemBase* start);
// Enters the method's block, declares the result variable, pushes the pragmas.
void CompileFunction(SemBase* name, SemBase* alias, SemBase* parameters, SemBase* returnType,
                     SemBase* handles, SemBase* shared);
SemBase* CompileGoto(SemBase* label);
// Opens an If block; yields an empty code node with a debug entry.
SemBase* CompileIf();
// CompileEndIf(condition, CompileIf(), statement, null, elseStatement).
SemBase* CompileInlineIf(SemBase* condition, SemBase* statement, SemBase* elseStatement);
SemBase* CompileIs(SemBase* a, SemBase* b);
SemBase* CompileIsA(SemBase* value, SemBase* type);
SemBase* CompileLabel(SemBase* name);
// Resolves a simple name and reads, assigns or calls it; notFound when found nowhere.
SemBase* CompileLookup(SemBase* name, SemBase* arguments, SemBase* value, FunctionResultMode mode,
                       CompileErrorCode notFound, bool call);
SemBase* CompileLookupClassOfExpression(SemBase* object);
// Completes a Do loop in code and leaves the Do block; yields code.
SemBase* CompileLoopUntil(SemBase* topCondition, SemBase* code, SemBase* body,
                          SemBase* bottomCondition);
SemBase* CompileMe();
// The declared name of a parameter written Me.
SemBase* CompileMeParam();
SemBase* CompileNegation(SemBase* value);
SemBase* CompileNew(SemBase* type, SemBase* arguments, bool flag);
// Completes a counting For loop in code and leaves the For block; yields code.
SemBase* CompileNext(SemBase* variable, SemBase* code, bool downTo, SemBase* limit, SemBase* step,
                     SemBase* body, SemBase* nextName);
// Completes a For Each loop in code and leaves the For block; yields code.
SemBase* CompileNextEachLoop(SemBase* variable, SemBase* collection, SemBase* code, SemBase* body,
                             SemBase* nextName);
SemBase* CompileNot(SemBase* value);
SemBase* CompileOr(SemBase* a, SemBase* b);
// Declares one parameter in the current method table.
SemBase* CompileParameter(SemBase* modifiers, SemBase* name, SemBase* type, SemBase* defaultValue);
SemBase* CompileRaiseEvent(SemBase* name, SemBase* arguments, FunctionResultMode mode);
SemBase* CompileRaiseException(SemBase* value);
SemBase* CompileRedim(SemBase* array, SemBase* bounds);
SemBase* CompileReturn(SemBase* value);
// Resolves a member of a base expression, class, module or namespace (error 11).
SemBase* CompileScopeLookup(SemBase* base, SemBase* name, SemBase* arguments, SemBase* value,
                            FunctionResultMode mode);
// Evaluates the selector into a temporary and opens a Select block holding it.
SemBase* CompileSelectCase(SemBase* selector);
SemBase* CompileSelf();
// Yields literal unchanged.
SemBase* CompileStringLiteral(SemBase* literal);
SemBase* CompileSuper();
// A code node that begins with BeginTry.
SemBase* CompileTry();
// Completes a While loop in code and leaves the While block; yields code.
SemBase* CompileWend(SemBase* condition, SemBase* code, SemBase* body);
// Opens a While block; yields an empty code node with a debug entry.
SemBase* CompileWhileLoop(SemBase* condition);
SemBase* CompileXor(SemBase* a, SemBase* b);
// node when it carries code, else error 15 and an empty code node.
SemBase* FilterCallTargets(SemBase* node);
void FinalizeStaticProperty(PropertySymbol* property, SemBase* code);
void FinalizeSymbols(LocalSymbolTable* table, SemBase* code);
void FinalizeVariable(VariableSymbol* variable, SemBase* code);
void InitializeSymbols(LocalSymbolTable* table, SemBase* code);
// Wraps a Finally block so it runs for every exception and re-raises.
SemBase* MakeDefaultExceptionHandler(SemBase* block);
// The innermost Select's selector (error 90 and an empty code node without one).
SemBase* PeekSelectExpr();
