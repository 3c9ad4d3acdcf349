// Operators: the binary arithmetic, comparison and string operators, the
// logical and bitwise And/Or/Xor/Not, unary minus, and the constant folding
// behind them. The grammar's entries (CompileBinop, CompileAnd, ...) are
// declared in ExpressionTranslators.h; this header holds what other
// translators use. Folding never faults the compiler: a combination it cannot
// compute safely is left to run time.
#pragma once

#include "Compiler/Frontend/GrammarActions.h"
#include "Compiler/SemBase.h"
#include "Compiler/datatypes.h"

// Operator codes: a character ('+', '<', '\\' ...) or the kOp... codes of
// GrammarActions.h. Whether the code is one of the six comparisons.
bool IsComparisonOperator(unsigned long op);

// The value of left op right when both are constants and the combination
// folds (common as ComputeCommonType gave it); null to leave it to run time.
SemBase* ConstantBinop(SemBase* left, unsigned long op, SemBase* right, IRDataType common,
                       SourceLocation location);
// The negated constant; error 12 and an empty code node for a type it cannot negate.
SemBase* ConstantNegation(SemBase* arg);
// Not on an integer operand: the complement (folded for 32- and 64-bit constants).
SemBase* CompileBitwiseNot(SemBase* arg);

// A numeric constant node's value read by the constant's own type (not null,
// constant, numeric); floating values truncate toward zero, saturating.
template <typename T>
T ConvertSemValue(SemBase* ref);
extern template long long ConvertSemValue<long long>(SemBase*);
extern template unsigned long long ConvertSemValue<unsigned long long>(SemBase*);
extern template double ConvertSemValue<double>(SemBase*);

// A constant node of type (Int32, UInt32, Int64, UInt64, Single, Double)
// holding value, from the literal pool, at location (null: the current line).
template <typename T>
SemBase* MakeSemValue(T value, IRDataType type, SourceLocation const* location);
extern template SemBase* MakeSemValue<int>(int, IRDataType, SourceLocation const*);
extern template SemBase* MakeSemValue<long long>(long long, IRDataType, SourceLocation const*);
extern template SemBase* MakeSemValue<unsigned long long>(unsigned long long, IRDataType,
                                                          SourceLocation const*);
extern template SemBase* MakeSemValue<double>(double, IRDataType, SourceLocation const*);

// T(x) when T names a type: checked object casts and same-size bit copies.
SemBase* CompileTypecast(IRDataType target, SemBase* argument, SourceLocation const& location);
