// Structures: member access on structure values and through a structure's name.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"

// expr.ident for a structure value (or a reference to one).
SemBase* StructureScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                              FunctionResultMode mode);
// The same with expr naming the structure type.
SemBase* StaticStructureScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments,
                                    SemBase* value, FunctionResultMode mode);
