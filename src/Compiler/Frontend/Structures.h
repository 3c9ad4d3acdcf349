// Structures: the declaration's checks and generated functions (byte-order
// swapper, StringValue getter and setter), member access on structure values
// and through a structure's name, and the restricted-mode field refusal.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ParserError.h"

class ModuleSymbol;
class StructureSymbol;
class StructureFieldSymbol;

// Structures larger than this never travel by value on the stack.
constexpr unsigned int kLargestStackStructure = 32 * 1024;

// expr.ident for a structure value (or a reference to one).
SemBase* StructureScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                              FunctionResultMode mode);
// The same with expr naming the structure type.
SemBase* StaticStructureScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments,
                                    SemBase* value, FunctionResultMode mode);

// Whether field's type holds s, directly or through nested or array fields.
bool CheckStructureRecursion(StructureSymbol* s, StructureFieldSymbol* field);

// Field access through base, a reference to the structure: the access, or
// null with error set.
SemBase* HandleSimpleField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                           CompileErrorCode& error);
SemBase* HandleStringField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                           CompileErrorCode& error);
SemBase* HandleArrayField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                          CompileErrorCode& error);

SemBase* CallStringValueGetter(SemBase* expr, SemBase* args);
SemBase* CallStringValueSetter(SemBase* expr, SemBase* args, SemBase* rhs);

// The generated functions S.EndianSwap, S.StringValue.Get, S.StringValue.Set.
SemCode* MakeEndianSwapper(StructureSymbol* s);
SemCode* MakeStringValueGetter(StructureSymbol* s);
SemCode* MakeStringValueSetter(StructureSymbol* s);

// The accessors of a fixed-size string or array field (ubound null for a
// string field), as a list of code nodes.
SemBase* StructureFieldAccessors(StructureFieldSymbol* field, SemBase* ubound);
// Whether an array field's elements are byte-swapped (not String, wider than a byte).
bool ArrayFieldNeedsSwapping(StructureFieldSymbol* field);

// Restricted compiles: pointer-like fields and elements (133), plain WString fields (111).
void RefuseRestrictedStructureFields(ModuleSymbol* root);
