// Modules: the accessor calls of module and shared properties (no object is
// passed); the Module block actions are declared in DeclarationTranslators.h.
#pragma once

class MethodSymbol;
class PropertySymbol;
class SemBase;
class TacAddr;

// A code node of the property's type whose result is the value its getter read.
SemBase* CallModulePropertyGetter(PropertySymbol* property);
// A code node without type that assigns value through the property's setter.
SemBase* CallModulePropertySetter(PropertySymbol* property, SemBase* value);
// The Call operands of an accessor: its link name and its library (- when it
// has none); both - for a missing accessor.
void AccessorCallTarget(MethodSymbol* accessor, TacAddr const** function, TacAddr const** library);
