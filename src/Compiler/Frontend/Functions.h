// Method bodies: the translation of a Sub or Function with its parameters,
// locals and Return into one TAC function (Enter, prolog, body, exit label,
// the finalisation under the default handler, Leave), and the checks of its
// parameters and signature. The entries the grammar calls are declared in
// ExpressionTranslators.h (AddSelfParameter, CompileFunction,
// CompileEndFunction, CompileParameter, CompileMeParam, CompileReturn,
// BlockIsFunction); this header holds what other translators use.
#pragma once

#include "Universal/SimpleVector.h"

class IRDataType;
class MethodSymbol;
class SemBase;
struct SourceLocation;

// Lines 2 to 7 of a method: GetParam per parameter (last first), the
// structure result's address, zeroing of the table's variables, the locks of
// reference-counted parameters, the stack check and the wait-cursor call.
// Checks the order of Assigns, Extends and ParamArray (errors 80 to 84).
// parameters may be null (generated initialisers). The lines carry
// location's line (the method's declaration), so a stack overflow is
// reported there; without one, the current line.
SemBase* CompileFunctionProlog(SemBase* tableIndex, SemBase* parameters,
                               SourceLocation const* location = nullptr);

// The items of a parameter list (modifier words, defaults and names of
// CompileParameter's items) in order, nested lists flattened; none for null.
SimpleVector<SemBase*> ParameterItems(SemBase* parameters);

// Whether the modifier words (null, one identifier or a list) may be
// combined; reports errors 74 to 79. A default counts as Optional.
bool ValidateParameterModifiers(SemBase* modifiers, SemBase* defaultValue);
// Errors 36 and 37 at location when method's return type does not fit the
// method it overrides or an interface method it implements.
void ValidateMethodReturnType(MethodSymbol* method, SourceLocation const& location);
// Whether a method returning actual may stand where expected is returned.
bool CompareMethodReturnTypes(IRDataType const& expected, IRDataType const& actual);
