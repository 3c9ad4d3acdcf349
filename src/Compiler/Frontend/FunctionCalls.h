// Calls and overload resolution. CompileCall turns a chosen method, its
// receiver and its arguments into TAC for the method's dispatch kind: a
// direct call by link name, a slot of the class's method table or of an
// interface's table, an event handler found in the object, a library symbol
// loaded at run time, an Objective-C message or a delegate's invoker. Every
// kind shares one argument-passing step that pairs arguments with parameters,
// fills defaults, packs ParamArray arguments into an array and passes ByRef
// arguments by address. SelectAppropriateVariant picks the candidate a call
// can use. Relies on the conversions (TypeConversions.h), array literals
// (ExpressionTranslators.h) and the interface records (Classes.h).
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/SymbolTable/MemberSymbols.h"

// An error slot that holds no reason yet.
constexpr CompileErrorCode kNoCompileError = static_cast<CompileErrorCode>(0);

// The whole call of target (not null) as a code node typed by its return
// type; receiver is the object or extended value, or null.
SemBase* CompileCall(MethodSymbol* target, SemBase* receiver, SemBase* arguments);
// The same, always a direct call by link name (an ancestor's implementation);
// only for Normal and method-table methods.
SemBase* CompileStaticCall(MethodSymbol* target, SemBase* receiver, SemBase* arguments);
// The node passed for one parameter: the argument converted to its type, or
// for a ByRef parameter the variable's address (errors 21 and 2).
SemBase* PushOneArgument(IRDataType const& parameterType, SemBase* argument, SemBase* code);
// Appends the release of a reference-counted result temporary, so a
// temporary written again (in a loop) drops what it held.
void ResetReturnTemp(TacAddr const* result, SemBase* code);
// Parameters that may go without an argument: the optional ones and a ParamArray.
unsigned int CountParameterDefaults(MethodSymbol* method);

// The candidate the call can use, or null. The reason a candidate failed goes
// to errorSlot (see the slot rule in the .cpp); ambiguity is error 24 in the
// slot, or reported at the current line without one. Never clones arguments.
MethodSymbol* SelectAppropriateVariant(MethodList candidates, SemBase* receiver, SemBase* arguments,
                                       FunctionResultMode mode, CompileErrorCode* errorSlot);
// 0 when method can be called with that receiver, arguments and result use;
// else 67, 31, 11, 7, 6 or 9.
CompileErrorCode IsLegalMethodVariant(MethodSymbol* method, SemBase* receiver, SemBase* arguments,
                                      FunctionResultMode mode);
// Whether argument (not null) converts to the parameter type; *conversions
// (when given) becomes 0 for the same type, 1 otherwise.
bool ParamAndArgAreCompatible(IRDataType const& parameterType, SemBase* argument, int* conversions);
// Whether shadower is an instance method of a strict subclass of shadowee's class.
bool MethodShadowsInherited(MethodSymbol* shadower, MethodSymbol* shadowee);

// Whether node is the current method's self (or me) value, which no callee may replace.
bool IsSelfValue(SemBase* node);
