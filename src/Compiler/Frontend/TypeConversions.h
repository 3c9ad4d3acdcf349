// Implicit conversions: CompileRefAs turns a value into the type a use site
// requires by trying a fixed ladder of conversion rungs, IsLegalConversion
// asks the same rungs without emitting anything (overload resolution), and
// ComputeCommonType gives the type two operator operands meet in. The Variant
// boxing rungs and user conversion methods are declared at the end; they are
// translated with the conversion operators. Every routine reads the
// compilation context (gContext) and appends TAC to the code node it is given.
#pragma once

#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/datatypes.h"

class SemBase;

// Converts op to type, appending op's code and the conversion to code (both
// not null); yields the node holding the converted value. No rung: error 2.
SemBase* CompileRefAs(SemBase* op, IRDataType const& type, SemBase* code);
// Whether source converts implicitly to target; *count (when given) becomes 0
// for the same type and 1 for any other legal conversion. A reference target
// accepts exactly its referenced type (count 0).
bool IsLegalConversion(IRDataType const& target, IRDataType source, int* count);
// The type both operands of an operator convert to; no type when none.
IRDataType ComputeCommonType(IRDataType const& left, IRDataType const& right);

// The rungs' tests, target first and source second.
bool IsVariant(IRDataType const& type);
// Nil or Variant: takes the other operand's type in ComputeCommonType.
bool IsChameleon(IRDataType const& type);
bool IsDereference(IRDataType const& target, IRDataType const& source);
bool IsNumericConversion(IRDataType const& target, IRDataType const& source);
bool IsDeclareStringConversion(IRDataType const& target, IRDataType const& source);
bool IsNilConstantConversion(IRDataType const& target, IRDataType const& source);
bool IsImplicitUpcast(IRDataType const& target, IRDataType const& source);
bool IsInterfaceCast(IRDataType const& target, IRDataType const& source);
bool IsDelegateIdentityConversion(IRDataType const& target, IRDataType const& source);
bool IsDelegatePtrConversion(IRDataType const& target, IRDataType const& source);
bool IsArrayElementNarrowingCast(IRDataType const& target, IRDataType const& source);
bool IsOperatorConversion(IRDataType const& target, IRDataType const& source);

// The rungs' emitters: op already flattened into code; yield the converted node.
SemBase* CompileNumericConversion(SemBase* op, IRDataType const& type, SemBase* code);
// String to or from an external string through the runtime's converters.
SemBase* CompileDeclareStringConversion(SemBase* op, IRDataType const& type, SemBase* code);
// The Nil constant as a zero constant of type; no code.
SemBase* CompileNilConstantConversion(SemBase* op, IRDataType const& type, SemBase* code);
// An array of a subclass seen as an array of an ancestor (error 20 beyond one dimension).
SemBase* CompileArrayElementCast(SemBase* op, IRDataType const& type, SemBase* code);
// A delegate's target function address as a Ptr, 0 for a nil delegate.
SemBase* DelegatePtrConversion(SemBase* op, IRDataType const& type, SemBase* code);
// The value a reference operand points to, in a new temporary.
SemBase* CompileDereference(SemBase* op, SemBase* code);

// Conversion methods and Variant boxing, translated with the conversion operators.
// The "Operator_Convert" methods that turn source into target (null or empty: none).
MethodList LookupConversionOperator(IRDataType const& target, IRDataType const& source);
SemBase* CompileOperatorConversion(SemBase* op, IRDataType const& target, SemBase* code);
SemBase* CompileConvertFromVariant(SemBase* op, IRDataType const& target, SemBase* code);
SemBase* CompileConvertToVariant(SemBase* op, IRDataType const& target, SemBase* code);
