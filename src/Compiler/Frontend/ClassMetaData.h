// Run-time class records: the generated record initialiser of a class (the
// runtime allocates the record with its inherited tables copied; the
// initialiser writes the header, its own method, event, handler and property
// entries and asks for its interface entries), the names under which
// properties are listed, and the interface records and static record forms.
//
// Record layout, 32-bit words: 0 superclass, 4 name (String), 8 next record,
// 12 instance size (fields + 24), 16 is-an-interface, 20 initialiser,
// 24 destructor, 28 finaliser, then count and table address of the methods
// (32, 36), events (40, 44), shared methods (48, 52) and properties (56, 60),
// 64 the interface count and from 68 the 12-byte interface entries
// (interface record, method count, method table). Method and event entries
// are 8 bytes (code or handler, name), property entries 16 (name, offset,
// getter, setter; 1 in both accessor words marks a plain field).
#pragma once

#include "Universal/ZORVstring.h"

class ClassSymbol;
class InterfaceSymbol;
class MethodSymbol;
class PropertySymbol;
class SemBase;

// The record initialiser QualifyName(C, "__ctblinit"), entered in the
// static-initialiser map; init, destructor and exit are the link names of the
// instance initialiser, destructor and instance finaliser ("" for none).
SemBase* CreateClassInitializer(SemBase* name, ClassSymbol* theClass, SemBase* ctbl, string init,
                                string destructor, string exit);
// The property's name with its type's return mark: Count%i4%.
string MangledPropertyName(PropertySymbol* property);

// Interface records and implementations.
// The class's method table for one interface (inherited: rebuilt for a subclass).
SemBase* CreateInterfaceImplementationInitializer(InterfaceSymbol* theInterface, bool inherited);
// The record initialiser of an interface, run by its retriever on first use.
SemBase* CreateInterfaceInitializer(SemBase* name, InterfaceSymbol* theInterface, SemBase* ctbl);
// The method of the class or an ancestor that serves the interface method:
// same parameters and a result the interface's result type stands for; a
// subclass's own wins. Null when none.
MethodSymbol* FindInterfaceMethodMatch(MethodSymbol* interfaceMethod, ClassSymbol* theClass);

// Static-class-data mode: the same records laid out as static data.
void CreateClassStaticData(SemBase* name, ClassSymbol* theClass, SemBase* ctbl, string init,
                           string destructor, string exit);
void CreateInterfaceStaticData(SemBase* name, InterfaceSymbol* theInterface, SemBase* ctbl);
void CreateInterfaceImplementationStaticData(InterfaceSymbol* theInterface, bool inherited);
