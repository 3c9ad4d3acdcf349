// Classes and interfaces: what other translators need of their run-time
// records.
#pragma once

#include <cstdint>

class ClassSymbol;
class InterfaceSymbol;
class SemBase;

// A code node whose result is the run-time record of the class or interface
// (built by its retriever when needed); the symbol must not be null.
SemBase* LookupClassRecord(ClassSymbol* theClass);
SemBase* LookupInterfaceRecord(InterfaceSymbol* theInterface);

// Member access on objects (used by the look-ups).
class ConstantSymbol;
class MethodSymbol;
class PropertySymbol;
enum FunctionResultMode : int32_t;
// The object value with a nil test in front when nil-object checking is on.
SemBase* CheckForNilObject(SemBase* value);
// Whether the code being translated may use the member reached through target.
bool CurrentlyHasPermissionToAccessFunction(ClassSymbol* target, MethodSymbol* member);
bool CurrentlyHasPermissionToAccessProperty(ClassSymbol* target, PropertySymbol* member);
bool CurrentlyHasPermissionToAccessConstant(ClassSymbol* target, ConstantSymbol* member);
// value.ident for a value of type Class.
SemBase* ClassScopeLookup(SemBase* value, SemBase* ident, SemBase* arguments, SemBase* assigned,
                          FunctionResultMode mode);
// A property with accessors read or assigned on object; a reference to a plain field.
SemBase* CallPropertyGetter(SemBase* object, PropertySymbol* property);
SemBase* CallPropertySetter(SemBase* object, PropertySymbol* property, SemBase* value);
SemBase* CreatePropertyStorageReference(SemBase* object, PropertySymbol* property);
