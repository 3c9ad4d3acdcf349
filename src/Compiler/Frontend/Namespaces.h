// Name look-up: a bare name (CompileLookup, in ExpressionTranslators.h) is
// tried as a local variable, constant or method of the method, a member of
// the current class on Self, a property, constant or method of the current
// module and its containers, a type or a module name, or UBound; a qualified
// name base.member (CompileScopeLookup) by what the base is: a module, a
// class's shared members or an ancestor's implementation, an object's
// members, the built-in members of value types, and finally an extension
// method. The Access... routines turn a found variable, constant or property
// into a read, an element read, an assignment or an accessor call. Each
// look-up keeps one error slot and reports it once when nothing accepts.
#pragma once

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/SymbolTable/TypeSymbols.h"

// A method-level variable (a value node): read, element read or assignment;
// null with the slot set (15, 16) when it cannot serve so.
SemBase* AccessLocalVariable(SemBase* variable, SemBase* arguments, SemBase* value,
                             FunctionResultMode mode, CompileErrorCode* errorSlot);
// The constant inlined as a literal; null with the slot set (70, 6, 15).
SemBase* AccessConstant(SemBase* ident, ConstantSymbol* constant, SemBase* arguments,
                        SemBase* value, FunctionResultMode mode, CompileErrorCode* errorSlot);
// A property of the current class used without an object (errors 105, 107
// are reported at once); null with the slot set (15, 16).
SemBase* AccessSelfProperty(PropertySymbol* property, SourceLocation const& location,
                            SemBase* arguments, SemBase* value, FunctionResultMode mode,
                            CompileErrorCode* errorSlot);
// A property with static storage: a module's, or a class's shared one; null
// with the slot set (15, 16).
SemBase* AccessModuleProperty(PropertySymbol* property, SourceLocation const& location,
                              SemBase* arguments, SemBase* value, FunctionResultMode mode,
                              CompileErrorCode* errorSlot);
// A property reached through an object expression; null with the slot set.
SemBase* AccessInstanceProperty(SemBase* object, PropertySymbol* property, SemBase* arguments,
                                SemBase* value, FunctionResultMode mode,
                                CompileErrorCode* errorSlot);
// Whether the code being translated has an object (Self) to use.
bool CanAccessInstanceItems();
// Arguments are given and the type (through a reference) is not an array.
bool SubscriptNonArray(SemBase* arguments, IRDataType const& type);

// Member look-ups by the kind of base; each reports its own errors.
SemBase* ModuleScopeLookup(ModuleSymbol* module, SemBase* ident, SemBase* arguments, SemBase* value,
                           FunctionResultMode mode);
SemBase* StaticClassScopeLookup(ClassSymbol* classSymbol, SemBase* ident, SemBase* arguments,
                                SemBase* value, FunctionResultMode mode);
SemBase* InstanceScopeLookup(SemBase* object, SemBase* ident, SemBase* arguments, SemBase* value,
                             FunctionResultMode mode);
// Members of Color, Variant, array and Ptr values, else extension methods.
SemBase* IntrinsicScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                              FunctionResultMode mode);
// An extension method of the current module called with receiver as its
// first argument; none: errorCode (as resolution left it) over receiver and
// member, and an empty code node (Int32 when a value is required).
SemBase* ExtensionLookup(SemBase* receiver, SemBase* ident, SemBase* arguments, SemBase* value,
                         FunctionResultMode mode, CompileErrorCode errorCode);
