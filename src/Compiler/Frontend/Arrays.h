// Arrays: array literals, element reads and writes, the global UBound and
// the built-in array methods, as other translators call them.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"

// One element of array (indexes: one node or a list, given).
SemBase* GetArrayElement(SemBase* array, SemBase* indexes);
// Appends to code the store of value into one element of array.
void SetArrayElementValue(SemBase* array, SemBase* indexes, SemBase* value, SemBase* code);
// The global UBound(array [, dimension]).
SemBase* HandleUbound(SemBase* arguments);
// Whether name is one of the built-in array methods.
bool IsPotentialArrayMethodName(string name);
// expr.ident(arguments) for a built-in array method.
SemBase* HandleArrayMethodCall(SemBase* expr, SemBase* ident, SemBase* arguments,
                               FunctionResultMode mode);
