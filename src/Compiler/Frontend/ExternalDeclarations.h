// External declarations and Ptr memory access.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"

// Whether the member name (a type name) is a Ptr memory access.
bool IsPotentialPtrMethodName(SemBase* ident);
// expr.ident(arguments) as a memory read, or a write of value.
SemBase* HandlePtrMethodCall(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                             FunctionResultMode mode);
