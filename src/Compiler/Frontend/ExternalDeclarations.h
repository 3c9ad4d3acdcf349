// External declarations and Ptr memory access: the checks of a Declare
// statement (and the external method of one inside a method), the types an
// external function cannot take, the restricted-mode refusal of the external
// methods the pre-pass recorded, and the Ptr members that read and write
// memory. The grammar's entries are declared in DeclarationTranslators.h.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ParserError.h"

class IRDataType;
class ModuleSymbol;

// Whether the member name (a type name) is a Ptr memory access.
bool IsPotentialPtrMethodName(SemBase* ident);
// expr.ident(arguments) as a memory read, or a write of value.
SemBase* HandlePtrMethodCall(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                             FunctionResultMode mode);

// The error of a type an external function cannot take (one reference
// looked through): 51 String, 49 array, 50 Object or Variant; else 0.
CompileErrorCode TestExternalType(IRDataType const& type);
// Reports TestExternalType of the item's type at the item (not null).
void TestItemForDeclareLegality(SemBase* item);

// In restricted mode, error 132 at each external method of the compile's
// unit that the pre-pass recorded in a module, class or interface under root
// (also in text that conditional compilation skips in the parse), in line
// order. The declarations root holds itself (the runtime's and the host's),
// each class's record retriever and other units' declarations stay.
void RefuseRestrictedExternals(ModuleSymbol* root);
// Whether the Declare named here was refused that way before the parse.
bool RefusedBeforeTheParse(SemBase* name);
