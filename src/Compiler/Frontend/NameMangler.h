// Link names: the one string by which every later stage refers to a module,
// type, method, property, field or variable. QualifyName joins scopes,
// MangledMethodName adds designator marks and type codes, TypeCode gives each
// data type its short code. Results are built in growing strings (no length
// limit) and tagged UTF-8; declared names are copied byte for byte.
#pragma once

#include "Compiler/datatypes.h"
#include "Universal/ZORVstring.h"

class MethodSymbol;

// The code of a type: "i4", "s", "o<C>", "&A2i4", "i4<E>" for an enum, ...
string TypeCode(IRDataType const& type);
// "<", name, ">".
string TypeNameToken(string const& name);
// "<", the type's text, ">" when the type has a declaring symbol, else "".
string EnumTypeToken(IRDataType const& type);

// name alone for an empty scope, else scope "." name.
string QualifyName(string const& scope, string const& name);
// The stored link ID of an external method, else its alias, else scope "."
// marks name "%" return code "%" parameter codes (method must not be null).
string MangledMethodName(MethodSymbol* method, string const& scope);

// Appends "%%" when name holds no "%", then the type's code.
string AddParameterDescriptionToName(string const& name, IRDataType const& type);
// Puts the return code between the two marks, adding them when missing
// ("" for no type): Width -> Width%i4%.
string AddReturnTypeDescriptionToName(string const& name, IRDataType const& type);
// className ":" interfaceName.
string AddInterfaceToClassName(string const& className, string const& interfaceName);
// "~" className.
string MakeOldDestructorBaseName(string const& className);
// className ".__Lookup%x%".
string ClassLookupFunctionLinkName(string const& className);
// Whether name lies in the generated space ("__" first), which scripts may not declare.
bool IsGeneratedStyleName(string const& name);

// Inserts designator after the last "." of name (at the start when none).
string AddDesignatorToName(string const& name, string const& designator);
string AddAssignsDesignatorToName(string const& name);     // "="
string AddExtendsDesignatorToName(string const& name);     // "$"
string AddParamArrayDesignatorToName(string const& name);  // "*"
