// Delegate types and values: declarations, signatures, invoker stubs,
// AddressOf and New of a delegate type.
#include "Compiler/Frontend/MethodDelegates.h"

#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ExternalDeclarations.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Both ways to make a delegate call this intrinsic with four values put in one order: stub
// address, function pointer, target object or zero, signature text.
constexpr long kRuntimeCreateDelegate = 115;
// The generated stub reads the delegate's fields directly at these two offsets, so they must move
// together with the layout of RuntimeDelegate.
constexpr long kFunctionWord = 28;  // RuntimeDelegate::function
constexpr long kTargetWord = 32;    // RuntimeDelegate::targetObject

TacAddr const* Int32(long long value) { return gContext->GetLiteral(value, kSInt32Type); }
TacAddr const* Text(string const& text) { return gContext->GetLiteral(text); }
TacAddr const* Temp(SemBase* code, IRDataType const& type) {
  return code->NewTemp(type, nullptr)->GetAddr();
}
// The order of the Put calls is the order in which the callee receives its arguments.
void Put(SemBase* code, TacAddr const* value) {
  code->AddLine(TacOpcode::PutParam, value, nilTacAddr, nilTacAddr);
}
SimpleVector<string> Texts(string const& text) {
  SimpleVector<string> texts;
  texts.push_back(text);
  return texts;
}

// The declared parameters: every one but the implicit self, in order. A
// module or shared method has none, so all of its parameters count.
SimpleVector<ParameterSymbol*> DeclaredParameters(MethodSymbol* method) {
  SimpleVector<ParameterSymbol*> result;
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterSymbol* p = method->GetParameter(i);
    if (p->mRole != ParameterSymbol::kImplicitSelf) result.push_back(p);
  }
  return result;
}

// A reference type is spelled through its element, so a reference to T reads "ByRef T" and stays
// distinct from plain T in the signature text.
string SignatureTypeText(IRDataType const& type) {
  if (type.GetMainType() == kReferenceType) return string("ByRef ") + type.AsElement().ToString();
  return type.ToString();
}

// A list may be null or present with no entries; the filter for shared methods in CompileAddressOf
// can leave the second kind, so both count as empty.
bool Empty(MethodList const& list) { return !list || list->size() == 0; }

// Outside a module the root block stands in for it, and the cast relies on that root being a
// ModuleSymbol as well.
ModuleSymbol* CurrentModuleSymbol() {
  Symbol* module = gContext->blocks.CurrentModule();
  if (!module) module = gContext->blocks.Root();
  return static_cast<ModuleSymbol*>(module);
}

// The result after a reported error: a node with no type and no code, so callers still get
// something non-null.
SemBase* NoDelegate() { return SemCode::New(IRDataType(), nullptr); }

// The targets a stub cannot serve soundly: a structure result travels
// through a hidden address the stub does not pass on, and a parameter the
// caller never writes (the hidden context of Print, Input, host accessors)
// would become an ordinary argument of the delegate.
bool RefusedTarget(MethodSymbol* target) {
  // True means that the error has already been reported here; the caller only has to stop.
  if (target->GetReturnType().GetMainType() == kStructureType) {
    Error(kTypeMismatchError);
    return true;
  }
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(target);
  for (unsigned long i = 0; i < parameters.size(); ++i) {
    if (parameters[i]->GetMode() == ParameterSymbol::kDefaultOnly) {
      Error(kDelegateParameterOptional);
      return true;
    }
    // A parameter written without its type, taken before its line's own
    // error: the invoker stub could not hold its value.
    if (parameters[i]->GetType().Null()) {
      Error(kTypeMismatchError);
      return true;
    }
  }
  // AddressOfFunction knows two ways to find a function's address, by link name and through the
  // method table, so a target dispatched in another way is turned down.
  MethodSymbol::DispatchMethod dispatch = target->GetDispatchMethod();
  if (dispatch != MethodSymbol::Normal && dispatch != MethodSymbol::Vtable) {
    Error(kTypeMismatchError);
    return true;
  }
  return false;
}

}  // namespace

// Compares the result type and then the parameter types position by position; parameter names play
// no part. With two declared parameters both counts are 3, and indexes 1 and 2 are compared.
bool DelegateSignaturesMatch(DelegateSymbol* to, DelegateSymbol* from) {
  QX_ASSERT(to);
  QX_ASSERT(from);
  MethodSymbol* a = to->Invoker();
  MethodSymbol* b = from->Invoker();
  if (a->GetReturnType() != b->GetReturnType()) return false;
  unsigned int count = a->CountParameters();
  if (count != b->CountParameters()) return false;
  // Index 0 is the implicit self of the invoker.
  for (unsigned int i = 1; i < count; ++i)
    if (a->GetParameter(i)->GetType() != b->GetParameter(i)->GetType()) return false;
  return true;
}

// "Delegate" IDENTIFIER ...
SemBase* CompileDelegate(SemBase* name) {
  QX_ASSERT(name);
  SemCode* result = SemCode::New(IRDataType(), nullptr);
  // The type was entered in the module before this statement is translated, so here it is only
  // looked up and checked. If the name leads to a declaration on another line, or to something
  // that is not a delegate, another declaration holds the name and this one is reported as a
  // duplicate.
  TypeSymbol* decl = CurrentModuleSymbol()->LookupType(name->toString());
  if (!decl || decl->SourceLine() != name->Location().mStartLine || !decl->IsA(Symbol::kDelegate)) {
    Error(kDuplicateLocalName, name->Location(), Texts(name->toString()));
    return result;
  }
  MethodSymbol* invoke = static_cast<DelegateSymbol*>(decl)->Invoker();
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(invoke);
  // The loop does not stop at an error, so one parameter can be reported both for its mode and for
  // its role.
  for (unsigned long i = 0; i < parameters.size(); ++i) {
    ParameterSymbol* p = parameters[i];
    if (p->GetMode() != ParameterSymbol::kRequired) Error(kDelegateParameterOptional, name->Location());
    if (p->mRole != ParameterSymbol::kPlain) Error(kDelegateParameterModifier, name->Location());
  }
  if (invoke->GetReturnType().GetMainType() == kStructureType)
    Error(kTypeMismatchError, name->Location());
  else
    RefuseLargeStructureValues(invoke, name->Location());
  return result;
}

// Builds the part of a stub's name that tells signatures apart: a percent sign, the result's code,
// another percent sign, then the parameter codes run together. With codes R, A and B this gives
// "%R%AB"; without a result it gives "%%AB". Methods that yield the same text share one stub.
string DelegateLinkSignature(MethodSymbol* method) {
  QX_ASSERT(method);
  string result("%");
  if (!method->GetReturnType().Null()) result += TypeCode(method->GetReturnType());
  result += string("%");
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(method);
  for (unsigned long i = 0; i < parameters.size(); ++i) result += TypeCode(parameters[i]->GetType());
  return result;
}

// The readable form of a signature, used to name implicit delegate types and handed to the runtime
// with each new delegate. Two parameters A and B with result R give "( A, B ) as R"; the part from
// " as" on is left out when there is no result.
string DelegateTypeSignature(MethodSymbol* method) {
  QX_ASSERT(method);
  string result("( ");
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(method);
  for (unsigned long i = 0; i < parameters.size(); ++i) {
    result += SignatureTypeText(parameters[i]->GetType());
    result += string(i + 1 < parameters.size() ? ", " : " )");
  }
  if (!method->GetReturnType().Null()) result += string(" as ") + method->GetReturnType().ToString();
  return result;
}

// Makes a new type symbol on each call, even for a signature seen before, so two such types can
// share a name and still be different symbols. Whether they are compatible has to be settled by
// comparing signatures, as DelegateSignaturesMatch does, not by comparing symbols.
IRDataType MakeImplicitDelegateType(MethodSymbol* method) {
  QX_ASSERT(method);
  string signature = DelegateTypeSignature(method);
  DelegateSymbol* type = new DelegateSymbol(string("Delegate") + signature);
  type->mLinkName = string("Delegate") + signature;
  MethodSymbol* invoke = type->Invoker();
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(method);
  for (unsigned long i = 0; i < parameters.size(); ++i) {
    // Only the name and the type are carried over; mode and role stay as a new ParameterSymbol has
    // them. The target's own implicit self was already left out by DeclaredParameters, since the
    // invoker has one of its own at index 0.
    ParameterSymbol* copy = new ParameterSymbol(parameters[i]->Name());
    copy->GetType() = parameters[i]->GetType();
    invoke->AddParameter(copy);
  }
  invoke->SetReturnType(method->GetReturnType());
  gContext->mImplicitDelegateTypes.Add(type);
  return type->InstanceType();
}

// Reports each parameter type and the result type that TestExternalType objects to, all at the one
// location given, and goes on after an error.
void TestDelegateForExternalTypes(DelegateSymbol* delegate, SourceLocation const& location) {
  QX_ASSERT(delegate);
  MethodSymbol* invoke = delegate->Invoker();
  QX_ASSERT(invoke);
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(invoke);
  for (unsigned long i = 0; i < parameters.size(); ++i)
    if (CompileErrorCode code = TestExternalType(parameters[i]->GetType())) Error(code, location);
  if (!invoke->GetReturnType().Null())
    if (CompileErrorCode code = TestExternalType(invoke->GetReturnType())) Error(code, location);
}

SemBase* LookupDelegateSignature(DelegateSymbol* delegate) {
  QX_ASSERT(delegate);
  return SemValue::New(Text(DelegateTypeSignature(delegate->Invoker())), nullptr);
}

SemBase* StaticDelegateScopeLookup(DelegateSymbol* delegate, SemBase* member, SemBase* arguments,
                                   SemBase* value, FunctionResultMode mode) {
  (void)delegate, (void)arguments, (void)value, (void)mode;
  // No name is ever found on a delegate type itself, so each lookup ends in this error and a
  // result without a type.
  QX_ASSERT(member);
  Error(kNameNotFound, member->Location(), Texts(member->toString()));
  return SemCode::New(IRDataType(), nullptr);
}

// Writes the small function through which a delegate is called: it receives the delegate and the
// declared arguments, fetches the real function from the delegate and passes the arguments on. For
// arguments a and b the parameters are taken as b, a, delegate and put again as a, b, with the
// target object in front when instance is set.
SemCode* MakeInvokerStub(MethodSymbol* signature, bool instance, string name) {
  QX_ASSERT(signature);
  // The stub gets a symbol table of its own, whose number goes into the Enter line. The push must
  // be matched by the PopSymTable below, or the method being translated would go on in the stub's
  // table.
  int table = PushSymTable(new MethodSymbolTable(name));
  SemCode* stub = SemCode::New(IRDataType(), nullptr);
  stub->AddLine(TacOpcode::Enter, Text(name), Int32(table), nilTacAddr);
  TacAddr const* delegate = Temp(stub, IRDataType(kObjectType));
  TacAddr const* function = Temp(stub, IRDataType(kPtrType));
  SimpleVector<TacAddr const*> values;
  SimpleVector<ParameterSymbol*> parameters = DeclaredParameters(signature);
  for (unsigned long i = 0; i < parameters.size(); ++i) values.push_back(Temp(stub, parameters[i]->GetType()));
  for (unsigned long i = values.size(); i-- > 0;)
    stub->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, values[i]);
  // The delegate is the implicit self, the first parameter, so it is taken last, after the
  // declared ones in reverse.
  stub->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, delegate);
  stub->AddLine(TacOpcode::Peek, delegate, Int32(kFunctionWord), function);
  // The target has to be put before the other values because an instance method expects its self
  // first. For a shared method or a bare pointer nothing may be put here, as it would shift each
  // argument by one place.
  if (instance) {
    TacAddr const* target = Temp(stub, IRDataType(kObjectType));
    stub->AddLine(TacOpcode::Peek, delegate, Int32(kTargetWord), target);
    Put(stub, target);
  }
  for (unsigned long i = 0; i < values.size(); ++i) Put(stub, values[i]);
  IRDataType result = signature->GetReturnType();
  // Without a result type the same nil address serves both the call and the Leave, so the stub
  // returns nothing.
  TacAddr const* r = result.Null() ? nilTacAddr : Temp(stub, result);
  stub->AddLine(TacOpcode::CallPtr, function, nilTacAddr, r);
  stub->AddLine(TacOpcode::Leave, r, nilTacAddr, nilTacAddr);
  PopSymTable();
  stub->Temporaries()->deleteAll();
  return stub;
}

SemBase* LookupInvokerStub(MethodSymbol* signature, bool instance, SemBase* code) {
  QX_ASSERT(signature && code);
  // The name holds the unit, the kind of stub and the signature. The kind must be part of it,
  // since an instance stub puts one more argument than a plain one with the same signature.
  string name = QualifyName(gContext->mUnitName, string(instance ? "Delegate.IM_Invoke" : "Delegate.Invoke")) +
                DelegateLinkSignature(signature);
  // Each name is built once and its code gathered in mInvokerStubs, apart from the code being
  // translated; later requests only take the address again.
  if (!gContext->mInvokerStubNames.Contains(name)) {
    gContext->mInvokerStubNames.Add(name);
    SemCode* stub = MakeInvokerStub(signature, instance, name);
    if (!gContext->mInvokerStubs) gContext->mInvokerStubs = SemCode::New(IRDataType(), nullptr);
    gContext->mInvokerStubs->Append(stub);
  }
  SemBase* address = code->NewTemp(IRDataType(kPtrType), nullptr);
  code->AddLine(TacOpcode::FuncPtr, Text(name), nilTacAddr, address->GetAddr());
  return address;
}

// "New" delegate_type "(" pointer ")"
SemBase* CreateNewDelegateInstance(DelegateSymbol* delegate, SemBase* arguments, SemBase* code) {
  // The node passed as code is also the result: the new delegate is stored at its address. On a
  // wrong number of arguments it comes back with no lines added.
  QX_ASSERT(delegate);
  QX_ASSERT(code);
  if (!arguments) {
    Error(kTooFewArguments, code->Location());
    return code;
  }
  // A single argument arrives as a plain expression, so a list means that there are at least two.
  if (arguments->IsList()) {
    Error(kTooManyArguments, arguments->Location());
    return code;
  }
  if (gContext->mRestrictedMode) Error(kRestrictedDelegateFromPointer, code->Location());
  TestDelegateForExternalTypes(delegate, code->Location());
  MethodSymbol* invoke = delegate->Invoker();
  SemBase* pointer = CompileRefAs(arguments, IRDataType(kPtrType), code);
  // A bare pointer carries no object, so the plain stub is chosen and zero is put in the target's
  // place below.
  SemBase* stub = LookupInvokerStub(invoke, false, code);
  Put(code, stub->GetAddr());
  Put(code, pointer->GetAddr());
  Put(code, gTacZero);
  Put(code, Text(DelegateTypeSignature(invoke)));
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kRuntimeCreateDelegate), nilTacAddr, code->GetAddr());
  return code;
}

// Turns a method into a delegate value in three steps: find the function's address, get the stub
// for its signature, and have the runtime join them with the receiver. A refused target gives a
// node that has the delegate type but no code.
SemBase* AddressOfFunction(MethodSymbol* target, SemBase* object) {
  QX_ASSERT(target);
  SemCode* code = SemCode::New(MakeImplicitDelegateType(target), nullptr);
  if (RefusedTarget(target)) return code;
  ResetReturnTemp(code->GetAddr(), code);
  bool instance = target->IsInstanceMethod();
  TacAddr const* function = Temp(code, IRDataType(kPtrType));
  SemBase* receiver = nullptr;
  // A nil receiver would reach the method as its self: always tested.
  if (instance && object) receiver = FlattenExpression(CheckForNilObject(object), code);
  // The method is picked from the object's own table, so an override in its actual class is the
  // one taken. The first Peek reads the table's address at offset 0 of the object, the second the
  // entry at 8 times the dispatch ID, for example offset 24 for ID 3. Without a receiver there is
  // no table to read, and the link name is used instead.
  if (target->GetDispatchMethod() == MethodSymbol::Vtable && receiver) {
    code->AddLine(TacOpcode::Peek, receiver->GetAddr(), gTacZero, function);
    code->AddLine(TacOpcode::Peek, function, Int32(8 * static_cast<long long>(target->GetDispatchID())),
                  function);
  } else {
    code->AddLine(TacOpcode::FuncPtr, Text(target->GetLinkID()), Text(target->GetSourceLibrary()), function);
  }
  SemBase* stub = LookupInvokerStub(target, instance, code);
  // Stays zero for a shared method, whose stub does not read the target.
  TacAddr const* self = gTacZero;
  if (instance && receiver) {
    self = CompileRefAs(receiver, IRDataType(kObjectType), code)->GetAddr();
  } else if (instance) {
    // Translation goes on with a zero target after this error; the block being translated only
    // decides which of the two messages is given.
    Error(gContext->blocks.CurrentProperty() ? kInstanceMethodWithoutObjectInProperty : kInstanceMethodWithoutObject);
  }
  Put(code, stub->GetAddr());
  Put(code, function);
  Put(code, self);
  Put(code, Text(DelegateTypeSignature(target)));
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kRuntimeCreateDelegate), nilTacAddr, code->GetAddr());
  return code;
}

// Tells whether the list holds different methods, dropping repeats from the front as it goes. A
// list of m, m shrinks to m and is not ambiguous; m, m, n shrinks to m, n and is. It shortens the
// caller's list too, but never empties it, so the first entry can still be used afterwards.
bool IsAmbiguousAddressOfOverload(Ref<SimpleVector<MethodSymbol*> > list) {
  while (list && list->size() >= 2) {
    if ((*list)[0] != (*list)[1]) return true;
    list->deleteIdx(0);
  }
  return false;
}

namespace {

SemBase* AddressOfFirst(MethodList list, SemBase* name, SemBase* object) {
  if (Empty(list)) {
    Error(kNameNotFound, name->Location(), Texts(name->toString()));
    return NoDelegate();
  }
  // An ambiguous name is reported, and the first method is then used all the same so that the
  // expression keeps a delegate type.
  if (IsAmbiguousAddressOfOverload(list)) Error(kAmbiguousCall, name->Location(), Texts(name->toString()));
  return AddressOfFunction((*list)[0], object);
}

}  // namespace

// "AddressOf" IDENTIFIER
SemBase* CompileAddressOf(SemBase* name) {
  QX_ASSERT(name);
  string text = name->toString();
  MethodList list;
  SemBase* object = nullptr;
  // The search goes from the inside out: the current method's symbols, then the open class, then
  // the module and what it reaches. The first level that has the name wins, and overloads further
  // out are not added to it.
  if (gContext->blocks.CurrentMethod() && gContext->mSymbols)
    list = gContext->mSymbols->LookupMethods(text, kNormalMethods);
  if (Empty(list))
    if (Symbol* open = gContext->blocks.CurrentClass()) {
      list = static_cast<ClassSymbol*>(open)->LookupMethods(text, kNormalMethods);
      // Self is supplied only where instance items can be used. Elsewhere object stays null, and
      // AddressOfFunction reports an instance method as lacking its object.
      if (!Empty(list) && CanAccessInstanceItems()) object = CompileSelf();
    }
  if (Empty(list)) list = CurrentModuleSymbol()->LookupMethodsRecursive(text, kNormalMethods);
  return AddressOfFirst(list, name, object);
}

// "AddressOf" reference "." IDENTIFIER
SemBase* CompileAddressOf(SemBase* base, SemBase* name) {
  QX_ASSERT(base);
  QX_ASSERT(name);
  string text = name->toString();
  MethodList list;
  // A plain name before the dot is looked up as a type first and as a module second, so a type
  // hides a module of the same name. Anything that is neither a class nor a module, including an
  // unknown name, ends in the syntax error below.
  if (base->IsIdentifier() || base->IsNamespace()) {
    ModuleSymbol* module = CurrentModuleSymbol();
    Symbol* named = nullptr;
    if (base->IsNamespace()) {
      named = static_cast<SemNamespace*>(base)->Symbol();
    } else if (TypeSymbol* type = module->LookupType(base->toString())) {
      named = type;
    } else {
      named = module->LookupModule(base->toString());
    }
    if (named && named->IsA(Symbol::kClass)) {
      list = static_cast<ClassSymbol*>(named)->LookupMethods(text, kNormalMethods);
      // Only shared methods can be taken through the class name.
      if (list) {
        // If the class has only instance methods of this name, the list ends up empty but not
        // null, and AddressOfFirst reports the name as not found.
        SimpleVector<MethodSymbol*> shared;
        for (unsigned long i = 0; i < list->size(); ++i)
          if (!(*list)[i]->IsInstanceMethod()) shared.push_back((*list)[i]);
        *list = shared;
      }
    } else if (named && named->IsA(Symbol::kModule)) {
      list = static_cast<ModuleSymbol*>(named)->LookupMethods(text, kNormalMethods);
    } else {
      Error(kSyntaxError, base->Location());
      return NoDelegate();
    }
  } else {
    // Here the base is a value: a reference is looked through to its element, and what remains
    // must be an object.
    IRDataType type = base->GetType();
    if (type.GetMainType() == kReferenceType) type = type.AsElement();
    if (type.GetMainType() != kObjectType) {
      Error(kSyntaxError, base->Location());
      return NoDelegate();
    }
    TypeSymbol* decl = type.Declaration();
    if (!decl || !decl->IsA(Symbol::kClass)) return NoDelegate();
    list = static_cast<ClassSymbol*>(decl)->LookupMethods(text, kNormalMethods);
  }
  // The base is handed over even when it is only a class name; AddressOfFunction looks at it for
  // instance methods alone, and those were filtered out of a class's list above.
  return AddressOfFirst(list, name, base);
}
