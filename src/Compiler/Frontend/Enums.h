// Enumerations: member access through an enumeration's name.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"

// EnumName.ident: expr is the identifier naming the enumeration type.
SemBase* EnumScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                         FunctionResultMode mode);
