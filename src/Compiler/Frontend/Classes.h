// Classes and interfaces: their declarations' generated support functions
// (instance initialiser and finaliser, retriever, registrar) and the
// retriever calls through which every use of a run-time record goes, and
// the refusal of script names that would collide with generated ones
// (ClassRecords.cpp); object creation and constructors (ObjectLifetime.cpp);
// member access checks and nil checks (MemberAccess.cpp); the accessors and
// storage of properties (Properties.cpp); the members of a Class value
// (ObjectExpressions.cpp). The grammar's entries are declared in
// DeclarationTranslators.h (the blocks: Classes.cpp, Properties.cpp) and
// ExpressionTranslators.h (New, Self, Me, Super, Is, IsA, Class, Class Of:
// ObjectExpressions.cpp).
#pragma once

#include <cstdint>
#include <functional>

#include "Compiler/SmartRef.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class ClassSymbol;
class InterfaceSymbol;
class MethodSymbol;
class ModuleSymbol;
class SemBase;
class Symbol;
struct SourceLocation;

// A code node whose result is the run-time record of the class or interface
// (built by its retriever when needed); the symbol must not be null.
SemBase* LookupClassRecord(ClassSymbol* theClass);
SemBase* LookupInterfaceRecord(InterfaceSymbol* theInterface);
// The call of a retriever found by look-up (a non-empty list). A script
// method of the generated name cannot take its place: the newest own
// declaration, which the pre-pass adds last, is the generated one.
SemBase* CallLookupFunction(Ref<SimpleVector<MethodSymbol*> > candidates);

// The retriever of the class or interface named by name: returns the record
// variable ctbl, calling the record initialiser first while it is 0.
SemBase* CreateClassRetriever(SemBase* name, SemBase* ctbl);
// Static-class-data mode: hands the statically laid-out record to the runtime
// at start-up (entered in the static-initialiser map).
SemBase* CreateClassRegistrar(string linkName, SemBase* ctbl);
// The instance initialiser from the members' field initialisation code,
// appended to classCode; its link name, or "" when there is nothing to do.
string CreateInstanceInitializer(ClassSymbol* theClass, long tableIndex, SemBase* members,
                                 SemBase* classCode);
// The instance finaliser releasing the class's own counted fields, appended
// to classCode; its link name, or "" when the class has none.
string CreateInstanceFinalizer(ClassSymbol* theClass, SemBase* classCode);
// Appends to code the creation of an object of the class into code's result
// and, when asked, the call of the constructor chosen for the arguments.
void CreateNewClassInstance(ClassSymbol* theClass, SemBase* arguments, SemBase* code,
                            bool callConstructor);
// The constructor for the arguments called on object: errors 109 (not
// accessible), the resolution's reason or 9 (none fits, or arguments given
// to a class without constructors).
void CallConstructor(ClassSymbol* theClass, SemBase* object, SemBase* arguments,
                     SourceLocation const& location, SemBase* code);
// The link name of the class's own destructor, or "" (inherited or none).
string LookupDestructorMethod(ClassSymbol* theClass);

// Names beginning with "__" belong to the generated declarations (records,
// retrievers, initialisers, accessor selectors; IsGeneratedStyleName). Every
// such name the unit's script declares is error 22, wherever the pre-pass
// found it, also in text that conditional compilation later skips.
// Walks the compile unit's declarations of root (after the pre-pass and the
// resolver) and reports each script-declared "__" name once.
void RefuseGeneratedStyleNames(ModuleSymbol* root);
// Calls visit(symbol, owner) for every declaration of the compile's unit
// under root, declaration order, outer before inner: module members (nested
// modules walked too), class and interface members, each method's parameters
// (owner: the method), structure fields and enum values. owner is the module,
// class, interface, structure, enum or method that holds the symbol; root's
// own members get root. For the refusals of restricted compiles, which must
// also reach declarations that conditional compilation hid from the parse.
void ForEachUnitDeclaration(ModuleSymbol* root, std::function<void(Symbol* symbol, Symbol* owner)> const& visit);

// Member access on objects (used by the look-ups).
class ConstantSymbol;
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

// Properties. The word of an accessor: getter "Get", setter "Set", else error
// 91 with the word as its text.
void CheckAccessorType(SemBase* word, bool& getter, bool& setter);
// A property with accessors read or assigned on object; a reference to a plain field.
SemBase* CallPropertyGetter(SemBase* object, PropertySymbol* property);
SemBase* CallPropertySetter(SemBase* object, PropertySymbol* property, SemBase* value);
SemBase* CreatePropertyStorageReference(SemBase* object, PropertySymbol* property);
