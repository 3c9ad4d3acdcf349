// Arrays: creation, element reads and writes, Redim, the global UBound, the
// built-in array methods and For Each over an array (the grammar's entries
// AllocateNewArray, CompileArrayFactory, CompileRedim and
// CompileNextEachLoop are in ExpressionTranslators.h), and the small checks
// other translators share with them.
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

// The runtime's element code for arrays of element; error 129 at location
// (and code 0) for a type without one. Structures take their size instead.
long ElementCode(IRDataType const& element, SourceLocation const& location);
// Whether Sort and SortWith accept arrays of element (integers to Currency, String).
bool SortableDatatype(IRDataType const& element);
// True when expr's type, one reference stripped, is an array; its element type to *outType.
bool FindArrayElementType(SemBase* expr, IRDataType* outType);
// Checks one declared upper bound: an integer constant (14, 48) not below -1 (30).
bool ValidateArrayUbound(SemBase* bound);
