// Modules: the accessor calls of module and shared properties.
#pragma once

class PropertySymbol;
class SemBase;

// A code node of the property's type whose result is the value its getter read.
SemBase* CallModulePropertyGetter(PropertySymbol* property);
// A code node without type that assigns value through the property's setter.
SemBase* CallModulePropertySetter(PropertySymbol* property, SemBase* value);
