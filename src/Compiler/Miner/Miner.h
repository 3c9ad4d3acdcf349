// The declaration resolver: after a unit's declarations are merged into the
// global table, ResolveDeclarations links modules to their containers,
// binds every type name to the declaration it denotes, gives scopes and
// members their link names, numbers methods and events for dispatch and lays
// out instance and structure storage. Type resolution is in MinerTypes.cpp,
// link names in MinerLinkNames.cpp, class parents and dispatch numbers in
// MinerClasses.cpp, the rest of pass 5 and storage in MinerLayout.cpp.
// Relies on the symbol tables and the name mangler.
#pragma once

#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/datatypes.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class CompilerDelegate;

// Resolves everything decls holds (not null), in five passes. An inheritance
// cycle reports compile error 69: through Error during a compile, else to
// delegate (may be null, then it is only refused).
void ResolveDeclarations(GlobalSymbolTable* decls, CompilerDelegate* delegate = nullptr);
// Whether the last ResolveDeclarations, when it was over decls, reported an
// error: a compile of those declarations then yields no module.
bool ResolveReportedErrors(GlobalSymbolTable const* decls);

// type with its named part resolved as seen from module, or type unchanged.
IRDataType ResolveOneType(ModuleSymbol* module, IRDataType type);
// Index of the first c at or after start (negative counts as 0), else -1.
int CharInStr(int start, string text, char c);

// Pass 1: every nested module gets its containing module, iteratively.
void LinkModuleContainers(ModuleSymbol* root);

// Pass 2: type resolution of a module tree and of each kind of member. All
// names are resolved from the module that holds the declaration.
void ResolveModuleTypes(ModuleSymbol* module);
void ResolveClassTypes(ModuleSymbol* module, ClassSymbol* c);
void ResolveInterfaceTypes(ModuleSymbol* module, InterfaceSymbol* i);
void ResolveStructureTypes(ModuleSymbol* module, StructureSymbol* s);
void ResolveEnumTypes(ModuleSymbol* module, EnumSymbol* e);
void ResolveDelegateTypes(ModuleSymbol* module, DelegateSymbol* d);
// owner gives the implicit self its type; null for module methods.
void ResolveMethodTypes(ModuleSymbol* module, TypeSymbol* owner, MethodSymbol* method);
void ResolveParameterType(ModuleSymbol* module, ParameterSymbol* param);
void ResolveConstantType(ModuleSymbol* module, ConstantSymbol* constant);
void ResolvePropertyType(ModuleSymbol* module, PropertySymbol* property);
void ResolveFieldType(ModuleSymbol* module, StructureFieldSymbol* field);

// Pass 3: link names of modules and types ("" scope at the root).
void ComputeScopeLinkIDs(ModuleSymbol* root);
void ComputeModuleLinkIDs(string scope, ModuleSymbol* module);
void ComputeTypeLinkID(string scope, TypeSymbol* type);

// Pass 4: link names of members, each qualified by its own container's.
void ComputeMemberLinkIDs(ModuleSymbol* root);
void ComputeModuleMemberLinkIDs(string scope, ModuleSymbol* module);
void ComputeTypeMemberLinkIDs(string scope, TypeSymbol* type);
void ComputeClassMemberLinkIDs(string scope, ClassSymbol* c);
void ComputeInterfaceMemberLinkIDs(string scope, InterfaceSymbol* i);
void ComputeStructureMemberLinkIDs(string scope, StructureSymbol* s);
void ComputeMethodLinkID(string scope, MethodSymbol* method);
void ComputeEventLinkID(string scope, MethodSymbol* event);
// Script methods (not external ones) that an Alias clause named get their own
// mangled link names back: restricted compiles do not let a script body take
// over another method's or a retriever's name.
void IgnoreScriptMethodAliases(ModuleSymbol* root);
void ComputePropertyLinkID(string scope, PropertySymbol* property);
void ComputeFieldLinkID(string scope, StructureFieldSymbol* field);

// Pass 5: parents, dispatch numbers, interface slots and storage. Each entry
// is safe to reach again: work already done is not redone.
void ComputeTypeMetadata(ModuleSymbol* module);
// Numbers a class without a parent.
void ComputeBaseClass(ClassSymbol* c, ModuleSymbol* module);
// Links child to parent (computing the parent's chain first, iteratively)
// unless that would close a cycle; the classes of a cycle stay unlinked.
void ComputeInheritance(ClassSymbol* child, ClassSymbol* parent, ModuleSymbol* module);
// Overrides take the overridden slot; new methods are numbered after the parent's.
void InheritMethods(ClassSymbol* child, ClassSymbol* parent);
// The first candidate whose signature matches method exactly, or null.
MethodSymbol* LocateOverriddenMethod(MethodSymbol* method,
                                     Ref<SimpleVector<MethodSymbol*> > candidates);
void ComputeInterfaceVtable(InterfaceSymbol* i);
// Offset and size of a stored instance property; others take nothing.
void ComputePropertyStorage(ClassSymbol* c, PropertySymbol* property);
// Packed field offsets and the size; nested structures first, iteratively.
// A structure nested in itself counts with 0 bytes there (nothing reported).
void ComputeStructureStorage(StructureSymbol* s);

