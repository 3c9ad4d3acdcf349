// Structures: the declaration's checks and generated functions (byte-order
// swappers, StringValue getter and setter, accessors of fixed-size string
// and array fields), member access on structure values and through a
// structure's name, and the restricted-mode field refusal.
#pragma once

#include <cstdint>

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ParserError.h"

class ModuleSymbol;
class StructureSymbol;
class StructureFieldSymbol;

// Structures larger than this never travel by value on the stack.
constexpr unsigned int kLargestStackStructure = 32 * 1024;

// Error 137 at location, as for any other declaration too large: the size
// and the bound in KiB.
void ReportTooLarge(uint64_t bytes, uint64_t bound, SourceLocation const& location);

class MethodSymbol;
// Error 137 at location for each ByVal parameter and a result of a
// structure type larger than kLargestStackStructure: pushed word by word it
// would move the stack past every guard.
void RefuseLargeStructureValues(MethodSymbol* method, SourceLocation const& location);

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

// F.Get and F.Set of a fixed-size string field of n bytes, as a list.
SemBase* StructureStringField(StructureFieldSymbol* field, int n);
SemBase* StructureCStringField(StructureFieldSymbol* field, int n);
SemBase* StructurePStringField(StructureFieldSymbol* field, int n);
SemBase* StructureWStringField(StructureFieldSymbol* field, int n);
// F.Get, F.Set and, when its elements need it, F.EndianSwap of an array
// field, as a list; the bound and element size are the ones the pre-pass
// recorded. Null when the element type did not resolve.
SemBase* StructureArrayField(StructureFieldSymbol* field);
SemCode* MakeStructureArrayGetter(StructureFieldSymbol* field);
SemCode* MakeStructureArraySetter(StructureFieldSymbol* field);
// F.EndianSwap of an array field, or null when its elements need no swapping.
SemCode* MakeArrayFieldEndianSwapper(StructureFieldSymbol* field);
// Whether an array field's elements are byte-swapped (not String, wider than a byte).
bool ArrayFieldNeedsSwapping(StructureFieldSymbol* field);

// Restricted compiles: pointer-like fields and elements (133), plain WString fields (111).
void RefuseRestrictedStructureFields(ModuleSymbol* root);
