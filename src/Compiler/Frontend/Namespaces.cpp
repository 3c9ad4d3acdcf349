// Identifier and member look-up. The first kind of declaration that accepts
// a name, its arguments and its use wins; a kind that finds the name but
// cannot use it leaves its reason in the look-up's error slot and the search
// goes on, so the reason reported is the best one found.
#include "Compiler/Frontend/Namespaces.h"

#include "Compiler/Frontend/Arrays.h"
#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/Colors.h"
#include "Compiler/Frontend/Enums.h"
#include "Compiler/Frontend/Expressions.h"
#include "Compiler/Frontend/ExternalDeclarations.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/MethodDelegates.h"
#include "Compiler/Frontend/Modules.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Frontend/VariantType.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The arguments a method receives: with an assigned value, a copy of the
// argument list followed by the value, which pairs with the setter's Assigns
// parameter. Made once per look-up, on first need.
class CallArguments {
 public:
  CallArguments(SemBase* arguments, SemBase* value) : mArguments(arguments), mValue(value) {}
  // For F(1, 2) = 3 the list becomes 1, 2, 3. The original is cloned because the look-up goes on
  // handing arguments and value separately to properties and arrays, which must not find the value
  // among the subscripts. mMade is kept apart from mList because a null list is a valid result: a
  // call without arguments.
  SemBase* Get() {
    if (!mMade) {
      mMade = true;
      mList = mValue ? ConcatList(mArguments ? mArguments->Clone() : nullptr, mValue) : mArguments;
    }
    return mList;
  }
  // An assigned value restricts the search to setters, and its absence to ordinary methods, so
  // that the methods found fit the list Get returns.
  MethodFilter Filter() const { return mValue ? kAssignsMethods : kNormalMethods; }
  MethodFilter ExtensionFilter() const {
    return mValue ? kExtensionAssignsMethods : kExtensionMethods;
  }

 private:
  SemBase* mArguments;
  SemBase* mValue;
  SemBase* mList = nullptr;
  bool mMade = false;
};

// The list reference itself may be unbound, so both it and its size are tested before anyone
// indexes it.
bool HasCandidates(MethodList const& list) { return list && list->size() > 0; }

// What a failed look-up hands back after its error, so the parse can go on. Where a result is
// required the node is typed Int32, which gives the enclosing expression a typed operand;
// elsewhere it has no type.
SemBase* EmptyResult(FunctionResultMode mode) {
  return SemCode::New(mode == kRequireFunctionResult ? IRDataType(kSInt32Type) : IRDataType(),
                      nullptr);
}

SemBase* EmptyCode() { return SemCode::New(IRDataType(), nullptr); }

// Strips one reference level, so a ByRef parameter finds the same members as a variable of its
// element type.
IRDataType Dereferenced(IRDataType type) {
  return type.GetMainType() == kReferenceType ? type.AsElement() : type;
}

// Some module is expected to be open at every look-up, hence the assertion. CurrentClass below, by
// contrast, returns null outside a class, and its callers test for that.
ModuleSymbol* CurrentModule() {
  Symbol* module = gContext->blocks.CurrentModule();
  QX_ASSERT(module);
  return static_cast<ModuleSymbol*>(module);
}

ModuleSymbol* RootModule() {
  Symbol* root = gContext->blocks.Root();
  QX_ASSERT(root);
  return static_cast<ModuleSymbol*>(root);
}

ClassSymbol* CurrentClass() { return static_cast<ClassSymbol*>(gContext->blocks.CurrentClass()); }

// The storage is found by type and link name alone; no object takes part. This is how module
// properties and shared properties come to be handled by the same code.
SemBase* StaticStorage(PropertySymbol* property, SourceLocation const& location) {
  TacAddr const* storage = gContext->GetStaticSymbolAddr(property->GetType(), property->mLinkName);
  QX_ASSERT(storage);
  return SemValue::New(storage, &location);
}

// The object for members of the current class used without one. A class's
// own code outside any method has no self; its instance members then fail
// for want of a receiver instead of reporting a missing Self.
SemBase* ImplicitReceiver() {
  if (!CanAccessInstanceItems()) return nullptr;
  // The look-up of self serves just as a test that it exists; the node handed out comes from
  // CompileSelf.
  SemBase* self = FindLocalSymbol(SemIdentifier::New(string("self")));
  return self ? CompileSelf() : nullptr;
}

// Stores value into the element (with arguments) or the whole of target.
SemBase* AssignTo(SemBase* target, SemBase* arguments, SemBase* value) {
  SemBase* code = EmptyCode();
  if (arguments) {
    SetArrayElementValue(target, arguments, value, code);
  } else {
    // The target's own code goes into the node first, since the address that AssignToSymbol stores
    // to may depend on it.
    SemBase* flat = FlattenExpression(target, code);
    AssignToSymbol(flat->GetAddr(), value, code);
  }
  return code;
}

SemBase* ReadFrom(SemBase* reference, SemBase* arguments) {
  return arguments ? GetArrayElement(reference, arguments) : reference;
}

// A read of the reference (or of its element), or an assignment to it.
SemBase* UseReference(SemBase* reference, SemBase* arguments, SemBase* value) {
  return value ? AssignTo(reference, arguments, value) : ReadFrom(reference, arguments);
}

// Subscripts on a property that is no array, or a read as a statement.
bool PropertyUseRefused(PropertySymbol* property, SemBase* arguments, SemBase* value,
                        FunctionResultMode mode, CompileErrorCode* errorSlot) {
  // Writes the slot only when it refuses, so on false the reason left by an earlier step of the
  // look-up survives.
  if (SubscriptNonArray(arguments, property->GetType()))
    *errorSlot = kNotAnArray;
  else if (!value && mode == kProhibitFunctionResult)
    *errorSlot = kVariableUsedAsStatement;
  else
    return false;
  return true;
}

bool StrictAncestor(ClassSymbol* ancestor, ClassSymbol* of) {
  // Starts at the parent, so a class is not its own ancestor and C.Method inside C itself does not
  // take the Parent.Method path of StaticClassScopeLookup. A null class has no ancestors.
  for (ClassSymbol* c = of ? of->GetParent() : nullptr; c; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

// Private members of a module are visible only inside it.
bool VisibleIn(ModuleSymbol* module, MemberSymbol* member) {
  // The test is whether the module is among the open blocks, so code in a class or method nested
  // in the module sees its private members too.
  return member->GetScope() != MemberSymbol::kPrivate || gContext->blocks.Contains(module);
}

// A receiver held in a variable is read once into a counted temporary, so
// argument code that assigns the variable cannot change the object the call
// runs on or free it meanwhile. Self cannot be assigned; a call's result is
// a temporary already.
SemBase* PinReceiver(SemBase* object) {
  // Code nodes, constants and self are returned as they are; only plain values get the temporary.
  if (!object->IsValue() || object->IsConstant() || IsSelfValue(object)) return object;
  // The temporary has the dereferenced type, so for a ByRef variable it holds the object and not
  // the reference, through which a later assignment would still show.
  IRDataType type = Dereferenced(object->GetType());
  SemCode* code = SemCode::New(type, &object->Location());
  ResetReturnTemp(code->GetAddr(), code);
  SemBase* value = CompileRefAs(object, type, code);
  // The store has to come before the lock: Lock counts the object the temporary holds at that
  // moment, which must be the receiver.
  code->AddLine(TacOpcode::Store, value->GetAddr(), nilTacAddr, code->GetAddr());
  code->AddLine(TacOpcode::Lock, code->GetAddr(), nilTacAddr, nilTacAddr);
  return code;
}

// Script methods can be called past the method table; an ancestor's
// external declarations keep their own way of being called.
bool CallsDirectly(MethodSymbol* m) {
  return m->GetDispatchMethod() == MethodSymbol::Normal ||
         m->GetDispatchMethod() == MethodSymbol::Vtable;
}

using PropertyAccess = SemBase* (*)(PropertySymbol*, SourceLocation const&, SemBase*, SemBase*,
                                    FunctionResultMode, CompileErrorCode*);

// The scope's property of the name, else its constant (either may be null).
SemBase* PropertyOrConstant(PropertyAccess access, PropertySymbol* property,
                            ConstantSymbol* constant, SemBase* ident, SemBase* arguments,
                            SemBase* value, FunctionResultMode mode, CompileErrorCode* err) {
  // A property that cannot be used this way returns null with its reason in err, and the constant
  // of the same name still gets its turn.
  if (property)
    if (SemBase* r = access(property, ident->Location(), arguments, value, mode, err)) return r;
  if (constant) return AccessConstant(ident, constant, arguments, value, mode, err);
  return nullptr;
}

// A property with static storage or a constant reached through a qualifier:
// refused by the visibility or access rules (53), else accessed.
SemBase* PermittedStaticProperty(bool allowed, PropertySymbol* property, SemBase* ident,
                                 SemBase* arguments, SemBase* value, FunctionResultMode mode,
                                 CompileErrorCode* slot) {
  if (allowed)
    return AccessModuleProperty(property, ident->Location(), arguments, value, mode, slot);
  *slot = kMemberNotAccessible;
  return nullptr;
}
SemBase* PermittedConstant(bool allowed, ConstantSymbol* constant, SemBase* ident,
                           SemBase* arguments, SemBase* value, FunctionResultMode mode,
                           CompileErrorCode* slot) {
  if (allowed) return AccessConstant(ident, constant, arguments, value, mode, slot);
  *slot = kMemberNotAccessible;
  return nullptr;
}

// What one member look-up carries: the member's name, its error slot (11
// until a better reason is found) and the call arguments.
struct MemberSearch {
  MemberSearch(SemBase* ident, SemBase* arguments, SemBase* value)
      : name(ident->toString()), calls(arguments, value) {}
  string name;
  CompileErrorCode slot = kNameNotFound;
  CallArguments calls;
};

// A class's constant of the searched name, under the access rules.
SemBase* ClassConstant(ClassSymbol* c, MemberSearch& search, SemBase* ident, SemBase* arguments,
                       SemBase* value, FunctionResultMode mode) {
  // A missing constant returns null without touching the slot; one that is found but refused
  // returns null with the reason in it. The caller goes on in both cases.
  ConstantSymbol* constant = c->LookupConstant(search.name);
  if (!constant) return nullptr;
  return PermittedConstant(CurrentlyHasPermissionToAccessConstant(c, constant), constant, ident,
                           arguments, value, mode, &search.slot);
}

SemBase* FailedScopeLookup(SemBase* base, SemBase* ident) {
  Error(kNameNotFound, base->Location() + ident->Location());
  return EmptyCode();
}

}  // namespace

// --- the Access routines

SemBase* AccessLocalVariable(SemBase* variable, SemBase* arguments, SemBase* value,
                             FunctionResultMode mode, CompileErrorCode* errorSlot) {
  QX_ASSERT(variable);
  QX_ASSERT(errorSlot);
  // A null return lets the caller search on: with an Int32 local named count, count(1) is refused
  // here and CompileLookup can still find a method count that takes one argument.
  if (SubscriptNonArray(arguments, variable->GetType())) {
    *errorSlot = kNotAnArray;
    return nullptr;
  }
  // Has to come before the mode test, because an assignment also arrives with
  // kProhibitFunctionResult and would otherwise be refused as a statement.
  if (value) return AssignTo(variable, arguments, value);
  if (mode == kProhibitFunctionResult) {
    *errorSlot = kVariableUsedAsStatement;
    return nullptr;
  }
  return ReadFrom(variable, arguments);
}

SemBase* AccessConstant(SemBase* ident, ConstantSymbol* constant, SemBase* arguments,
                        SemBase* value, FunctionResultMode mode, CompileErrorCode* errorSlot) {
  QX_ASSERT(constant);
  QX_ASSERT(errorSlot);
  // Only a plain read passes. The node then holds the constant's value as a literal, so no storage
  // is involved at run time and the caller can go on treating it as constant.
  if (value)
    *errorSlot = kNotAssignable;
  else if (arguments)
    *errorSlot = kTooManyArguments;
  else if (mode == kProhibitFunctionResult)
    *errorSlot = kVariableUsedAsStatement;
  else
    return SemValue::New(gContext->GetLiteral(constant->GetValue(), constant->GetType()),
                         &ident->Location());
  return nullptr;
}

SemBase* AccessSelfProperty(PropertySymbol* property, SourceLocation const& location,
                            SemBase* arguments, SemBase* value, FunctionResultMode mode,
                            CompileErrorCode* errorSlot) {
  QX_ASSERT(property);
  QX_ASSERT(errorSlot);
  // Must precede the test for an object below: shared properties need none and stay usable from
  // shared methods.
  if (property->mShared)
    return AccessModuleProperty(property, location, arguments, value, mode, errorSlot);
  if (PropertyUseRefused(property, arguments, value, mode, errorSlot)) return nullptr;
  // Unlike the refusals above, this reports at once and returns a node instead of null. That ends
  // the look-up, so no later declaration of the same name is tried and no second error is given.
  if (!CanAccessInstanceItems()) {
    Error(gContext->blocks.CurrentProperty() ? kInstancePropertyInSharedAccessor : kInstancePropertyWithoutObject, location);
    return EmptyCode();
  }
  // Without accessors the property is a field at mStorageOffset of the object, and reading,
  // subscripting and assigning all work on that address directly.
  if (!property->mCustomAccessors)
    return UseReference(
        SemValue::New(gContext->GetObjectSymbolAddr(property->GetType(), property->mLinkName,
                                                    property->mStorageOffset),
                      &location),
        arguments, value);
  // Only an assignment to the whole property calls the setter. P(2) = v on an array property calls
  // the getter and stores into element 2 of the array it returned.
  if (value && !arguments) return CallPropertySetter(CompileSelf(), property, value);
  return UseReference(CallPropertyGetter(CompileSelf(), property), arguments, value);
}

SemBase* AccessModuleProperty(PropertySymbol* property, SourceLocation const& location,
                              SemBase* arguments, SemBase* value, FunctionResultMode mode,
                              CompileErrorCode* errorSlot) {
  QX_ASSERT(property);
  QX_ASSERT(errorSlot);
  if (PropertyUseRefused(property, arguments, value, mode, errorSlot)) return nullptr;
  // Same split as for instance properties: direct storage without accessors, the setter for a
  // whole assignment, and the getter for reads and for assignments to an element.
  if (!property->mCustomAccessors)
    return UseReference(StaticStorage(property, location), arguments, value);
  if (value && !arguments) return CallModulePropertySetter(property, value);
  return UseReference(CallModulePropertyGetter(property), arguments, value);
}

SemBase* AccessInstanceProperty(SemBase* object, PropertySymbol* property, SemBase* arguments,
                                SemBase* value, FunctionResultMode mode,
                                CompileErrorCode* errorSlot) {
  QX_ASSERT(object);
  QX_ASSERT(property);
  QX_ASSERT(errorSlot);
  // A shared property never evaluates the object.
  if (property->mShared)
    return AccessModuleProperty(property, object->Location(), arguments, value, mode, errorSlot);
  // Refused before any code is made from the object, so the caller can still use the same receiver
  // for another kind of member.
  if (PropertyUseRefused(property, arguments, value, mode, errorSlot)) return nullptr;
  if (!property->mCustomAccessors)
    return UseReference(CreatePropertyStorageReference(object, property), arguments, value);
  if (value && !arguments) {
    // The setter call is wrapped in a node without type, since an assignment is a statement and
    // has no result.
    SemBase* code = EmptyCode();
    SemBase* call = CallPropertySetter(object, property, value);
    QX_ASSERT(call->Code());
    code->Append(call);
    return code;
  }
  return UseReference(CallPropertyGetter(object, property), arguments, value);
}

bool CanAccessInstanceItems() {
  // The innermost answer wins: an open method decides alone, by whether it is an instance method.
  // Without one, code in a class is refused only inside a shared property. Code outside both gets
  // true, so callers that need an object must still find self, as ImplicitReceiver does.
  BlockContextList& blocks = gContext->blocks;
  if (Symbol* method = blocks.CurrentMethod())
    return static_cast<MethodSymbol*>(method)->IsInstanceMethod();
  if (blocks.CurrentClass()) {
    Symbol* property = blocks.CurrentProperty();
    return !(property && static_cast<PropertySymbol*>(property)->mShared);
  }
  return true;
}

bool SubscriptNonArray(SemBase* arguments, IRDataType const& type) {
  // Without arguments there is nothing to refuse, whatever the type.
  return arguments && !type.IsArray();
}

// --- identifier look-up

// expression = IDENTIFIER [ "(" args ")" ]    (also as a statement, an
// assignment target, Call name, Redim name and a constant's name)
SemBase* CompileLookup(SemBase* ident, SemBase* arguments, SemBase* value, FunctionResultMode mode,
                       CompileErrorCode errorCode, bool call) {
  // The order below is the scoping rule: the method's own symbols, then the class, then the
  // modules, then variables of top-level code, then type and module names, then UBound. The first
  // step to return a node ends the search. A step that returns nothing may have changed err, so a
  // later reason replaces an earlier one.
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  QX_ASSERT(ident);
  // An assignment is a statement, so a value comes together with the mode that forbids a result.
  // The Access routines rely on this.
  QX_ASSERT(!value || mode == kProhibitFunctionResult);
  string name = ident->toString();
  // Starts as the caller's code, which is what gets reported when no step finds the name at all.
  CompileErrorCode err = errorCode;
  CallArguments callArguments(arguments, value);
  BlockContextList& blocks = gContext->blocks;

  if (blocks.CurrentMethod()) {
    if (SemBase* variable = FindLocalSymbol(ident))
      if (SemBase* r = AccessLocalVariable(variable, arguments, value, mode, &err)) return r;
    if (ConstantSymbol* constant = gContext->mSymbols->LookupConstant(name))
      if (SemBase* r = AccessConstant(ident, constant, arguments, value, mode, &err)) return r;
    MethodList methods = gContext->mSymbols->LookupMethods(name, callArguments.Filter());
    if (HasCandidates(methods)) {
      SemBase* args = callArguments.Get();
      if (MethodSymbol* m = SelectAppropriateVariant(methods, nullptr, args, mode, &err))
        return CompileCall(m, nullptr, args);
      // Replaces whatever reason the selection gave; the class and module steps below keep the
      // selection's own. The search still goes on, so an outer method of the same name can accept
      // the call.
      err = kArgumentNotAccepted;
    }
  }

  // Members of the current class hide those of the module, but only if they can be used as
  // written: a refusal falls through to the module step.
  if (ClassSymbol* c = CurrentClass()) {
    if (SemBase* r =
            PropertyOrConstant(AccessSelfProperty, c->LookupProperty(name), c->LookupConstant(name),
                               ident, arguments, value, mode, &err))
      return r;
    MethodList candidates;
    // The methods are copied into a list made here, so adding the event does not touch the list
    // LookupMethods returned.
    candidates.BindNewObject(new SimpleVector<MethodSymbol*>());
    MethodList methods = c->LookupMethods(name, callArguments.Filter());
    if (HasCandidates(methods))
      for (unsigned long i = 0; i < methods->size(); ++i) candidates->push_back((*methods)[i]);
    // An event can be called but not assigned to, so it competes with the methods only when there
    // is no value.
    if (!value)
      if (MethodSymbol* event = c->LookupEvent(name)) candidates->push_back(event);
    if (HasCandidates(candidates)) {
      // May be null, as in a shared method. It goes to the selection as it is, and the receiver
      // chosen here must also be the one passed to CompileCall.
      SemBase* receiver = ImplicitReceiver();
      SemBase* args = callArguments.Get();
      if (MethodSymbol* m = SelectAppropriateVariant(candidates, receiver, args, mode, &err))
        return CompileCall(m, receiver, args);
    }
  }

  // No receiver is passed from here on: module members have no object.
  ModuleSymbol* module = CurrentModule();
  if (SemBase* r =
          PropertyOrConstant(AccessModuleProperty, module->LookupProperty(name),
                             module->LookupConstant(name), ident, arguments, value, mode, &err))
    return r;
  MethodList methods = module->LookupMethodsRecursive(name, callArguments.Filter());
  if (HasCandidates(methods)) {
    SemBase* args = callArguments.Get();
    if (MethodSymbol* m = SelectAppropriateVariant(methods, nullptr, args, mode, &err))
      return CompileCall(m, nullptr, args);
  }

  // Top-level code outside any method: its Dim lines are module properties,
  // but a variable that only a statement declares (a For loop's own counter)
  // lives in the current tables alone.
  if (!blocks.CurrentMethod()) {
    LocalSymbolTable* table = nullptr;
    VariableSymbol* variable = nullptr;
    // A variable that is not visible to the user is passed over as if the name were not declared.
    if (gContext->mSymbols->LookupVariable(name, &table, &variable) && variable->UserVisible()) {
      SemBase* node = SemValue::New(variable->GetAddr(), &ident->Location());
      if (SemBase* r = AccessLocalVariable(node, arguments, value, mode, &err)) return r;
    }
  }

  // Type names, module names and UBound cannot be assigned to. With a value all of this is skipped
  // and the reason found so far is reported.
  if (!value) {
    IRDataType type = ResolveType(name);
    if (type.IsResolved() && !type.Null()) {
      // A type name with arguments is a conversion and needs a place for its result: Int32(x)
      // works in an expression but not as a statement. Without arguments the identifier node
      // itself is returned, and ScopeMemberLookup resolves the name again when a dot follows.
      if (arguments) {
        if (mode != kProhibitFunctionResult)
          return CompileTypecast(type, arguments, ident->Location());
        err = kFunctionCalledAsStatement;
      } else if (mode == kProhibitFunctionResult) {
        err = kFunctionCalledAsStatement;
      } else if (call) {
        err = kNotCallable;
      } else {
        return ident;  // a type name before a dot
      }
    }
    // The search starts at the root module, not at the innermost open one. The module found
    // travels on as a SemNamespace, which ScopeMemberLookup takes as the left side of a dot.
    if (ModuleSymbol* named = RootModule()->LookupModule(name)) {
      if (arguments)
        err = kTooManyArguments;
      else if (mode == kProhibitFunctionResult)
        err = kFunctionCalledAsStatement;
      else if (call)
        err = kNotCallable;
      else
        return SemNamespace::New(named, ident->Location());
    }
    // Tested last, so a declared UBound that accepts the arguments comes before the built-in one.
    if (name == "UBound") return HandleUbound(arguments);
    // For the Call form this overrides any reason gathered above.
    if (call) err = kNotCallable;
  }

  // A caller may pass kNoCompileError as the starting code. Reaching this line is a failure all
  // the same, so it is turned into a real error.
  Error(err == kNoCompileError ? kNameNotFound : err, ident->Location());
  return EmptyResult(mode);
}

// a name where a constant value is required
SemBase* CompileConstVal(SemBase* ident) {
  // Uses the ordinary look-up, so scoping is the same as in expressions: a local constant hides
  // one of the module. Whatever comes back is also returned after the error, so the caller has a
  // node to go on with.
  SemBase* r =
      CompileLookup(ident, nullptr, nullptr, kRequireFunctionResult, kNameNotFound, false);
  if (!r->IsConstant()) Error(kConstantExpected, ident->Location());
  return r;
}

// --- member look-up

namespace {

SemBase* ScopeMemberLookup(SemBase* base, SemBase* ident, SemBase* arguments, SemBase* value,
                           FunctionResultMode mode) {
  QX_ASSERT(base);
  QX_ASSERT(ident);
  QX_ASSERT(!value || mode == kProhibitFunctionResult);
  // The left side comes in three forms: a namespace node, already resolved to a symbol; an
  // identifier, which is a type or module name still to be resolved; or a value, whose members
  // depend on its type. The first two reach static members, the last one instance members.
  if (base->IsNamespace()) {
    Symbol* symbol = static_cast<SemNamespace*>(base)->Symbol();
    if (symbol->IsA(Symbol::kModule))
      return ModuleScopeLookup(static_cast<ModuleSymbol*>(symbol), ident, arguments, value, mode);
    if (symbol->IsA(Symbol::kClass))
      return StaticClassScopeLookup(static_cast<ClassSymbol*>(symbol), ident, arguments, value,
                                    mode);
    if (symbol->IsA(Symbol::kDelegate))
      return StaticDelegateScopeLookup(static_cast<DelegateSymbol*>(symbol), ident, arguments,
                                       value, mode);
    if (symbol->IsA(Symbol::kStructure))
      return StaticStructureScopeLookup(base, ident, arguments, value, mode);
    if (symbol->IsA(Symbol::kEnum)) return EnumScopeLookup(base, ident, arguments, value, mode);
    return FailedScopeLookup(base, ident);
  }
  if (base->IsIdentifier()) {
    QX_ASSERT(gContext);
    string name = base->toString();
    IRDataType type = ResolveType(name);
    // A declared type is tried before a module of the same name, then Variant and the word
    // Delegate, which have no declaring symbol to find here.
    if (TypeSymbol* decl = type.Declaration()) {
      // The identifier gets the type's instance type, because the routines that are handed base
      // itself, such as EnumScopeLookup, have no other link to the declaration.
      base->SetType(decl->InstanceType());
      if (decl->IsA(Symbol::kClass))
        return StaticClassScopeLookup(static_cast<ClassSymbol*>(decl), ident, arguments, value,
                                      mode);
      if (decl->IsA(Symbol::kEnum)) return EnumScopeLookup(base, ident, arguments, value, mode);
      if (decl->IsA(Symbol::kStructure))
        return StaticStructureScopeLookup(base, ident, arguments, value, mode);
      if (decl->IsA(Symbol::kDelegate))
        return StaticDelegateScopeLookup(static_cast<DelegateSymbol*>(decl), ident, arguments,
                                         value, mode);
      return ExtensionLookup(base, ident, arguments, value, mode, kNameNotFound);
    }
    if (ModuleSymbol* module = RootModule()->LookupModule(name))
      return ModuleScopeLookup(module, ident, arguments, value, mode);
    if (IRDataType::Lookup(name).GetMainType() == kVariantType)
      return StaticVariantScopeLookup(base, ident, arguments, value, mode);
    if (name == "Delegate")
      return StaticDelegateScopeLookup(nullptr, ident, arguments, value, mode);
    Error(kNameNotFound, base->Location());
    return FailedScopeLookup(base, ident);
  }
  // Dispatches on the type behind a reference, so ByRef parameters have the same members as plain
  // variables. Types not listed, such as Int32 or String, have no members of their own here and
  // can only be served by extension methods.
  switch (Dereferenced(base->GetType()).GetMainType()) {
    case kColorType:
    case kVariantType:
    case kArrayType:
    case kPtrType:
      return IntrinsicScopeLookup(base, ident, arguments, value, mode);
    case kObjectType:
      return InstanceScopeLookup(base, ident, arguments, value, mode);
    case kStructureType:
      return StructureScopeLookup(base, ident, arguments, value, mode);
    case kClassType:
      return ClassScopeLookup(base, ident, arguments, value, mode);
    default:
      return ExtensionLookup(base, ident, arguments, value, mode, kNameNotFound);
  }
}

}  // namespace

// reference = reference "." IDENTIFIER [ "(" args ")" ]   (also as a
// statement, an assignment target, Call and Redim)
SemBase* CompileScopeLookup(SemBase* base, SemBase* ident, SemBase* arguments, SemBase* value,
                            FunctionResultMode mode) {
  // The namespace test below is made on the result, since M.T is a valid step within a longer
  // expression and only the outermost use shows that it stands alone as a statement.
  SemBase* member = ScopeMemberLookup(base, ident, arguments, value, mode);
  // A type or a module written as a statement has no code to run.
  if (mode == kProhibitFunctionResult && !value && member && member->IsNamespace()) {
    Error(kVariableUsedAsStatement, ident->Location());
    return EmptyCode();
  }
  return member;
}

SemBase* ModuleScopeLookup(ModuleSymbol* module, SemBase* ident, SemBase* arguments, SemBase* value,
                           FunctionResultMode mode) {
  QX_ASSERT(module);
  QX_ASSERT(ident);
  QX_ASSERT(gContext);
  // The kinds are tried in the order methods, property, constant, type, nested module. Each one
  // that fails leaves its reason in search.slot, and the last reason written is what the error at
  // the end reports.
  MemberSearch search(ident, arguments, value);
  MethodList methods = module->LookupMethods(search.name, search.calls.Filter());
  if (HasCandidates(methods)) {
    SemBase* args = search.calls.Get();
    if (MethodSymbol* m = SelectAppropriateVariant(methods, nullptr, args, mode, &search.slot)) {
      // Visibility is tested after the overload is chosen. A private method that fits best is
      // therefore not replaced by a public overload that fits less well; the search goes on with
      // the other kinds of member.
      if (VisibleIn(module, m)) return CompileCall(m, nullptr, args);
      search.slot = kMethodNotAccessible;
    }
  }
  if (PropertySymbol* property = module->LookupProperty(search.name))
    if (SemBase* r = PermittedStaticProperty(VisibleIn(module, property), property, ident,
                                             arguments, value, mode, &search.slot))
      return r;
  if (ConstantSymbol* constant = module->LookupConstant(search.name))
    if (SemBase* r = PermittedConstant(VisibleIn(module, constant), constant, ident, arguments,
                                       value, mode, &search.slot))
      return r;
  // M.T alone yields a namespace node, so M.T.Member continues through ScopeMemberLookup. M.T(x)
  // is a conversion and, like any conversion, needs a result to be wanted.
  if (TypeSymbol* type = module->LookupType(search.name)) {
    if (value)
      search.slot = kNotAssignable;
    else if (!VisibleIn(module, type))
      search.slot = kPrivateType;
    else if (!arguments)
      return SemNamespace::New(type, ident->Location());
    else if (mode == kProhibitFunctionResult)
      search.slot = kFunctionCalledAsStatement;
    else
      return CompileTypecast(type->InstanceType(), arguments, ident->Location());
  }
  // A nested module can only be the left side of a further dot, so arguments and values are
  // refused.
  if (ModuleSymbol* nested = module->LookupModule(search.name)) {
    if (value)
      search.slot = kNotAssignable;
    else if (arguments)
      search.slot = kTooManyArguments;
    else if (VisibleIn(module, nested))
      return SemNamespace::New(nested, ident->Location());
    else
      search.slot = kMemberNotAccessible;
  }
  Error(search.slot, ident->Location());
  return EmptyCode();
}

SemBase* StaticClassScopeLookup(ClassSymbol* classSymbol, SemBase* ident, SemBase* arguments,
                                SemBase* value, FunctionResultMode mode) {
  QX_ASSERT(classSymbol);
  QX_ASSERT(ident);
  MemberSearch search(ident, arguments, value);
  MethodList methods = classSymbol->LookupMethods(search.name, search.calls.Filter());
  // Needs a strict ancestor of the current class. From unrelated code, or from the class itself,
  // the name can only reach shared members, which the next block handles.
  if (HasCandidates(methods) && StrictAncestor(classSymbol, CurrentClass())) {
    // Parent.Method inside a subclass: the ancestor's implementation, on self.
    SemBase* self = FindLocalSymbol(SemIdentifier::New(string("self")));
    SemBase* args = search.calls.Get();
    if (MethodSymbol* m = SelectAppropriateVariant(methods, self, args, mode, &search.slot)) {
      // The direct call is what makes Parent.Method work inside an override: called through the
      // method table, the call would arrive at the override again and recurse. Self is still
      // passed, so the ancestor's code runs on the current object.
      if (CurrentlyHasPermissionToAccessFunction(classSymbol, m))
        return CallsDirectly(m) ? CompileStaticCall(m, self, args) : CompileCall(m, self, args);
      search.slot = kMethodNotAccessible;
    }
  }
  // Second attempt, now without a receiver and for shared methods only. An instance method
  // selected here is skipped, and the search goes on with shared properties and constants.
  if (HasCandidates(methods)) {
    SemBase* args = search.calls.Get();
    MethodSymbol* m = SelectAppropriateVariant(methods, nullptr, args, mode, &search.slot);
    if (m && !m->IsInstanceMethod()) {
      if (CurrentlyHasPermissionToAccessFunction(classSymbol, m))
        return CompileCall(m, nullptr, args);
      search.slot = kMethodNotAccessible;
    }
  }
  // An instance property named through its class counts as not found, so the slot keeps its
  // earlier reason.
  PropertySymbol* property = classSymbol->LookupProperty(search.name);
  if (property && property->mShared)
    if (SemBase* r =
            PermittedStaticProperty(CurrentlyHasPermissionToAccessProperty(classSymbol, property),
                                    property, ident, arguments, value, mode, &search.slot))
      return r;
  if (SemBase* r = ClassConstant(classSymbol, search, ident, arguments, value, mode)) return r;
  Error(search.slot, ident->Location());
  return EmptyCode();
}

SemBase* InstanceScopeLookup(SemBase* object, SemBase* ident, SemBase* arguments, SemBase* value,
                             FunctionResultMode mode) {
  QX_ASSERT(object);
  QX_ASSERT(ident);
  MemberSearch search(ident, arguments, value);
  TypeSymbol* decl = Dereferenced(object->GetType()).Declaration();
  // An object type without a declaring symbol has no members to search, which leaves extension
  // methods. The nil check is still applied to the receiver.
  if (!decl)
    return ExtensionLookup(CheckForNilObject(object), ident, arguments, value, mode, search.slot);
  // Kept for the last line, where a ByRef extension method needs the variable and not the
  // temporary made from it.
  SemBase* written = object;
  // The pin takes the receiver's code (a field's address, a call): a
  // receiver that had some can only be passed on pinned.
  bool carriesCode = written->Code() && !written->Code()->IsEmpty();
  // Pinned first and checked afterwards, so the nil check and the call look at the same object.
  // The other way round, an argument that assigns the variable could change it between the two.
  object = CheckForNilObject(PinReceiver(object));

  ClassSymbol* classSymbol = decl->IsA(Symbol::kClass) ? static_cast<ClassSymbol*>(decl) : nullptr;
  // Access rules are applied to class members only; methods of interfaces and delegates pass.
  auto permitted = [&](MethodSymbol* m) {
    return !classSymbol || CurrentlyHasPermissionToAccessFunction(classSymbol, m);
  };
  // Looks in whichever kind of type declares the receiver. Another kind gives an unbound list,
  // which HasCandidates reads as no methods.
  auto methodsNamed = [&](string const& text) -> MethodList {
    if (classSymbol) return classSymbol->LookupMethods(text, search.calls.Filter());
    if (decl->IsA(Symbol::kInterface))
      return static_cast<InterfaceSymbol*>(decl)->LookupMethods(text, search.calls.Filter());
    if (decl->IsA(Symbol::kDelegate))
      return static_cast<DelegateSymbol*>(decl)->LookupMethods(text, search.calls.Filter());
    return MethodList();
  };

  MethodList methods = methodsNamed(search.name);
  if (HasCandidates(methods)) {
    SemBase* args = search.calls.Get();
    // As in the module look-up, access is tested on the chosen overload. If it is refused,
    // properties, constants, Operator_Lookup and extension methods still get their turn.
    if (MethodSymbol* m = SelectAppropriateVariant(methods, object, args, mode, &search.slot)) {
      if (permitted(m)) return CompileCall(m, object, args);
      search.slot = kMethodNotAccessible;
    }
  }
  // Properties and constants are searched for classes alone; an interface or delegate goes
  // straight on to the steps below.
  if (classSymbol) {
    if (PropertySymbol* property = classSymbol->LookupProperty(search.name)) {
      if (!CurrentlyHasPermissionToAccessProperty(classSymbol, property))
        search.slot = kMemberNotAccessible;
      else if (SemBase* r =
                   AccessInstanceProperty(object, property, arguments, value, mode, &search.slot))
        return r;
    }
    if (SemBase* r = ClassConstant(classSymbol, search, ident, arguments, value, mode)) return r;
  }
  if (classSymbol || decl->IsA(Symbol::kInterface)) {
    // Reached only when no declared member could be used. obj.Foo(1) then becomes
    // Operator_Lookup("Foo", 1). For obj.Foo = 2 the same filter as before asks for assigning
    // methods, and the arguments are "Foo", 2.
    MethodList lookups = methodsNamed(string("Operator_Lookup"));
    if (HasCandidates(lookups)) {
      // The undeclared member's name goes first, then its own arguments.
      SemBase* memberName = SemValue::New(gContext->GetLiteral(search.name), &ident->Location());
      SemBase* args = ConcatList(memberName, search.calls.Get());
      // A failed selection writes its own reason to the slot, so the error may then speak of the
      // Operator_Lookup call and not of the missing member.
      if (MethodSymbol* m = SelectAppropriateVariant(lookups, object, args, mode, &search.slot)) {
        if (permitted(m)) return CompileCall(m, object, args);
        search.slot = kMethodNotAccessible;
      }
    }
  }
  // An extension method may take the variable itself (ByRef Extends).
  if (carriesCode) return ExtensionLookup(object, ident, arguments, value, mode, search.slot);
  // Here the receiver had no code of its own, so the node as written can be checked and passed on
  // a second time, and a ByRef extension method gets the variable itself.
  return ExtensionLookup(CheckForNilObject(written), ident, arguments, value, mode, search.slot);
}

SemBase* IntrinsicScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                              FunctionResultMode mode) {
  QX_ASSERT(expr);
  QX_ASSERT(ident);
  // A built-in method that is found but misused sets this and does not report it. The extension
  // look-up at the end can still supply a method of that name, and reports this reason only if it
  // finds nothing better.
  CompileErrorCode slot = kNameNotFound;
  string name = ident->toString();
  IRDataType type = Dereferenced(expr->GetType());
  switch (type.GetMainType()) {
    // Variants leave here for good; the other types come back to the extension look-up when the
    // name is not one of theirs.
    case kVariantType:
      return VariantScopeLookup(expr, ident, arguments, value, mode);
    case kColorType:
      // Color methods take neither arguments nor a value.
      if (IsPotentialColorMethodName(name)) {
        if (arguments)
          slot = kTooManyArguments;
        else if (value)
          slot = kNotAssignable;
        else
          return HandleColorMethodCall(expr, ident);
      }
      break;
    case kArrayType:
      if (IsPotentialArrayMethodName(name)) {
        // Arrays of more than one dimension support only Shuffle. For a two-dimensional array any
        // other built-in name is refused here, before the handler sees it.
        if (type.GetDimensions() > 1 && !(name == "Shuffle"))
          slot = kUnsupportedArrayShape;
        else if (value)
          slot = kNameNotFound;
        else
          return HandleArrayMethodCall(expr, ident, arguments, mode);
      }
      break;
    case kPtrType:
      if (IsPotentialPtrMethodName(ident))
        return HandlePtrMethodCall(expr, ident, arguments, value, mode);
      break;
    default:
      break;
  }
  return ExtensionLookup(expr, ident, arguments, value, mode, slot);
}

SemBase* ExtensionLookup(SemBase* receiver, SemBase* ident, SemBase* arguments, SemBase* value,
                         FunctionResultMode mode, CompileErrorCode errorCode) {
  QX_ASSERT(receiver);
  QX_ASSERT(ident);
  // The last step of the member look-ups that come here: it either makes the call or reports the
  // error itself, so callers return its result as it is.
  CallArguments callArguments(arguments, value);
  // Extension methods are searched from the module of the calling code, not from the place where
  // the receiver's type is declared.
  MethodList methods =
      CurrentModule()->LookupMethodsRecursive(ident->toString(), callArguments.ExtensionFilter());
  // A type name (E.x, M.E.x) carries the type but is no value to pass.
  bool typeName = receiver->IsIdentifier() || receiver->IsNamespace();
  if (!typeName && HasCandidates(methods)) {
    SemBase* args = callArguments.Get();
    // The receiver goes in separately from the arguments and is matched against the Extends
    // parameter. A failed selection may replace the reason the caller passed in errorCode.
    if (MethodSymbol* m = SelectAppropriateVariant(methods, receiver, args, mode, &errorCode))
      return CompileCall(m, receiver, args);
  }
  Error(errorCode, receiver->Location() + ident->Location());
  return EmptyResult(mode);
}

// statement = "RaiseEvent" IDENTIFIER [ args ]
// expression = "RaiseEvent" IDENTIFIER [ "(" args ")" ]
SemBase* CompileRaiseEvent(SemBase* ident, SemBase* arguments, FunctionResultMode mode) {
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  QX_ASSERT(ident);
  CompileErrorCode slot = kNameNotFound;
  // Only events found through the current class can be raised. Outside a class, or for an unknown
  // event, the slot is still kNameNotFound.
  if (ClassSymbol* c = CurrentClass()) {
    if (MethodSymbol* event = c->LookupEvent(ident->toString())) {
      // The event is put in a list of one so that the ordinary overload selection checks its
      // arguments and result mode and supplies the reason when they do not fit.
      MethodList only;
      only.BindNewObject(new SimpleVector<MethodSymbol*>());
      only->push_back(event);
      // Null in a shared method, which leaves the selection to decide without a receiver, as for
      // the other members of the class used by name alone.
      SemBase* receiver = ImplicitReceiver();
      if (SelectAppropriateVariant(only, receiver, arguments, mode, &slot))
        return CompileCall(event, receiver, arguments);
    }
  }
  Error(slot, ident->Location());
  return EmptyCode();
}
