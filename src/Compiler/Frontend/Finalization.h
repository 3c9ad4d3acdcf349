// Releases of reference-counted values: of a scope's variables at its end, of
// an object's stored properties, of shared and module properties, and the one
// release sequence every translator uses. A release first moves the value out
// of its variable into a hidden release slot (never finalised) and clears the
// variable, and only then unlocks: a destructor that raises during the unlock
// skips the rest of the statement, and a variable still naming the dead
// object would be released a second time later. FinalizeSymbols,
// FinalizeVariable and FinalizeStaticProperty are declared in
// ExpressionTranslators.h.
#pragma once

#include "Universal/SimpleVector.h"

class ClassSymbol;
class IRDataType;
class LocalSymbolTable;
class PropertySymbol;
class SemBase;
class TacAddr;
class VariableSymbol;

// Clears the reference-counted variable (any storage, not a constant), then
// releases the value it held.
void ReleaseVariable(TacAddr const* variable, SemBase* code);
// The current frame's release slot for values of the type's lock kind
// (String, WString, CFStringRef, or Object for Variants, objects and arrays):
// fill it with the old value, overwrite the variable, then Unlock the slot.
TacAddr const* ReleaseSlot(IRDataType const& type);
// A stored, reference-counted instance property released from its object field.
void FinalizeInstanceProperty(PropertySymbol* property, SemBase* code);
// FinalizeInstanceProperty for each non-shared property the class declares itself.
void FinalizeClassProperties(ClassSymbol* theClass, SemBase* code);
// Whether FinalizeClassProperties would release anything.
bool ClassPropertiesNeedFinalization(ClassSymbol* theClass);
// The table's variables in declaration order, collected so that the table
// may grow (a release adds the frame's slot) while they are visited.
SimpleVector<VariableSymbol*> VariablesOf(LocalSymbolTable* table);
