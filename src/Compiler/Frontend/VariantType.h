// Variant operators: arithmetic, comparison, And, Or, Not and negation of
// Variant operands through the host's Variant entries, and the members of
// Variant values. Boxing and unboxing (CompileConvertToVariant and
// CompileConvertFromVariant, declared with the conversions in
// TypeConversions.h) are translated beside them.
#pragma once

#include <cstdint>

class SemBase;

SemBase* VariantBinop(SemBase* opA, unsigned long op, SemBase* opB);
SemBase* VariantAnd(SemBase* opA, SemBase* opB);
SemBase* VariantOr(SemBase* opA, SemBase* opB);
SemBase* VariantNot(SemBase* expr);
SemBase* VariantNegation(SemBase* expr);

// Members of Variant values and of the type name Variant.
enum FunctionResultMode : int32_t;
SemBase* VariantScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                            FunctionResultMode mode);
SemBase* StaticVariantScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments,
                                  SemBase* value, FunctionResultMode mode);
