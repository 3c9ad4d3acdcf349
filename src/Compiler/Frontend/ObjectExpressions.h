// Operators on objects: the operator methods of an operand's class
// ("Operator_Add", "Operator_Compare", ...), reference comparison when no
// class offers one, the comparison of delegates, the conversion methods
// ("Operator_Convert"), and the explicit cast T(x) (declared in Expressions.h).
// ObjectExpressions.cpp also holds Self, Me, Super, Class, Is, IsA, Class Of
// and New (declared in ExpressionTranslators.h).
#pragma once

#include "Compiler/InterRep.h"
#include "Compiler/SymbolTable/MemberSymbols.h"

class SemBase;

SemBase* ObjectBinop(SemBase* opA, unsigned long op, SemBase* opB);
SemBase* ObjectAnd(SemBase* opA, SemBase* opB);
SemBase* ObjectOr(SemBase* opA, SemBase* opB);
SemBase* ObjectNot(SemBase* expr);
SemBase* ObjectNegation(SemBase* expr);
SemBase* DelegateBinop(SemBase* opA, unsigned long op, SemBase* opB);

// The method name of base's class that fits args (null: Not and minus), or
// null; error 54 (the method still returned) when the current code may not call it.
MethodSymbol* LookupOperatorMethod(SemBase* base, string const& name, SemBase* args);

// One comparison line x op y into code's result (op one of the six
// comparisons; > and >= swap the operands of LT and LE).
void AddComparisonLine(unsigned long op, TacAddr const* x, TacAddr const* y, SemBase* code);

// The two call forms of a conversion method: converter on op, or a new
// instance of newType initialised by converter from op.
SemBase* CompileFromConversionOperator(MethodSymbol* converter, SemBase* op, SemBase* code);
SemBase* CompileToConversionOperator(IRDataType const& newType, MethodSymbol* converter, SemBase* op,
                                     SemBase* code);
