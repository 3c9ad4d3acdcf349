// Enumerations: member access through an enumeration's name.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"

// EnumName.ident: expr is the identifier naming the enumeration type, or
// the qualifier a module look-up gives for M.EnumName.
SemBase* EnumScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                         FunctionResultMode mode);
