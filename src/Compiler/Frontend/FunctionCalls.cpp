// Calls and argument passing, and the overload resolution that picks the
// method a call uses. One pairing rule (PairArguments) serves the legality
// test, the conversion count and the argument-passing step, so a call passes
// exactly the pairs that resolution accepted.
#include "Compiler/Frontend/FunctionCalls.h"

#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Candidate lists longer than this are refused as ambiguous: resolution is
// linear in the list, but nothing sensible declares that many overloads.
constexpr unsigned long kMaxCandidates = 1000;

char const kObjCLibrary[] = "/usr/lib/libobjc.dylib";

// The members of an argument list (one node or a list), in order.
SimpleVector<SemBase*> ListMembers(SemBase* arguments) {
  SimpleVector<SemBase*> out;
  if (!arguments) return out;
  if (!arguments->IsList()) {
    out.push_back(arguments);
    return out;
  }
  SemList* list = static_cast<SemList*>(arguments);
  for (SemBase* n = list->mHead; n; n = n->mNext) {
    out.push_back(n);
    if (n == list->mTail) break;
  }
  return out;
}

bool TakesReceiver(MethodSymbol* method) {
  return method->IsInstanceMethod() || method->IsExtensionMethod();
}

// The actual arguments: the receiver first when the method takes one.
SimpleVector<SemBase*> ActualArguments(MethodSymbol* method, SemBase* receiver,
                                       SemBase* arguments) {
  SimpleVector<SemBase*> actuals;
  if (TakesReceiver(method) && receiver) actuals.push_back(receiver);
  SimpleVector<SemBase*> rest = ListMembers(arguments);
  for (unsigned long i = 0; i < rest.size(); ++i) actuals.push_back(rest[i]);
  return actuals;
}

// What one parameter receives.
struct ParameterPairing {
  enum Kind { kArgument, kDefault, kMissing, kParamArray } kind;
  unsigned long first;  // the argument, or the first one a ParamArray takes
  unsigned long count;  // arguments a ParamArray takes
};

// The counts of the pairing rule for one method and argument count.
struct CallShape {
  long arguments = 0;
  long parameters = 0;
  long optional = 0;  // mode 1, not ParamArray
  long skipped = 0;   // mode 2
  bool paramArray = false;

  CallShape(MethodSymbol* method, unsigned long argumentCount)
      : arguments(static_cast<long>(argumentCount)),
        parameters(static_cast<long>(method->CountParameters())) {
    for (unsigned int i = 0; i < method->CountParameters(); ++i) {
      ParameterSymbol* p = method->GetParameter(i);
      if (p->mRole == ParameterSymbol::kParamArray)
        paramArray = true;
      else if (p->GetMode() == ParameterSymbol::kOptional)
        ++optional;
      else if (p->GetMode() == ParameterSymbol::kDefaultOnly)
        ++skipped;
    }
  }
  // Parameters left without an argument.
  long Deficit() const { return parameters - arguments - skipped; }
  // The deficit the optional parameters are decided by: as if there were no
  // ParamArray parameter, which takes only what is left over.
  long OptionalDeficit() const { return paramArray ? Deficit() - 1 : Deficit(); }
  bool TooFew() const { return OptionalDeficit() > optional; }
  bool TooMany() const { return !paramArray && skipped + arguments > parameters; }
};

// Pairs every parameter with an argument, its default, or (for a ParamArray)
// the arguments left over after the other parameters.
SimpleVector<ParameterPairing> PairArguments(MethodSymbol* method, CallShape const& shape) {
  SimpleVector<ParameterPairing> pairs;
  long optionalLeft = shape.optional;
  long deficit = shape.OptionalDeficit();
  unsigned long cursor = 0;
  unsigned long available = static_cast<unsigned long>(shape.arguments);
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterSymbol* p = method->GetParameter(i);
    ParameterPairing pair{ParameterPairing::kDefault, cursor, 0};
    bool takes = false;
    if (p->mRole == ParameterSymbol::kParamArray) {
      unsigned long want = deficit < 0 ? static_cast<unsigned long>(-deficit) : 0;
      if (want > available - cursor) want = available - cursor;
      pair = {ParameterPairing::kParamArray, cursor, want};
      cursor += want;
    } else if (p->GetMode() == ParameterSymbol::kDefaultOnly) {
      // always its default
    } else if (p->GetMode() == ParameterSymbol::kOptional) {
      --optionalLeft;
      takes = optionalLeft >= deficit;
    } else {
      QX_ASSERT(p->GetMode() == ParameterSymbol::kRequired);
      takes = true;
    }
    if (takes) {
      if (cursor < available)
        pair = {ParameterPairing::kArgument, cursor++, 0};
      else
        pair = {ParameterPairing::kMissing, cursor, 0};
    }
    pairs.push_back(pair);
  }
  return pairs;
}

// The element type a ParamArray parameter's arguments convert to.
IRDataType ParamArrayElementType(IRDataType type) {
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  QX_ASSERT(type.GetMainType() == kArrayType);
  return type.AsElement();
}

// The number of arguments that need a conversion; the receiver's pairing with
// the implicit self is not counted.
int CountCallConversions(MethodSymbol* method, SimpleVector<SemBase*> const& actuals) {
  CallShape shape(method, actuals.size());
  SimpleVector<ParameterPairing> pairs = PairArguments(method, shape);
  int conversions = 0;
  for (unsigned int i = 0; i < pairs.size(); ++i) {
    ParameterSymbol* p = method->GetParameter(i);
    ParameterPairing const& pair = pairs[i];
    if (pair.kind == ParameterPairing::kArgument) {
      if (p->mRole == ParameterSymbol::kImplicitSelf) continue;
      int count = 0;
      bool legal = ParamAndArgAreCompatible(p->GetType(), actuals[pair.first], &count);
      QX_ASSERT(legal);
      if (count > 0) ++conversions;
    } else if (pair.kind == ParameterPairing::kParamArray) {
      IRDataType element = ParamArrayElementType(p->GetType());
      for (unsigned long k = 0; k < pair.count; ++k) {
        int count = 0;
        bool legal = ParamAndArgAreCompatible(element, actuals[pair.first + k], &count);
        QX_ASSERT(legal);
        if (count > 0) ++conversions;
      }
    }
  }
  return conversions;
}

CompileErrorCode LegalityOfActuals(MethodSymbol* method, bool hasReceiver,
                                   SimpleVector<SemBase*> const& actuals, FunctionResultMode mode) {
  bool returnsValue = !method->GetReturnType().Null();
  if (!returnsValue && mode == kRequireFunctionResult) return kValueRequired;
  if (returnsValue && mode == kProhibitFunctionResult) return kFunctionCalledAsStatement;
  if (TakesReceiver(method) && !hasReceiver) return kNameNotFound;
  CallShape shape(method, actuals.size());
  if (shape.TooFew()) return kTooFewArguments;
  if (shape.TooMany()) return kTooManyArguments;
  SimpleVector<ParameterPairing> pairs = PairArguments(method, shape);
  for (unsigned int i = 0; i < pairs.size(); ++i) {
    ParameterSymbol* p = method->GetParameter(i);
    ParameterPairing const& pair = pairs[i];
    if (pair.kind == ParameterPairing::kArgument) {
      if (!ParamAndArgAreCompatible(p->GetType(), actuals[pair.first], nullptr))
        return kArgumentNotAccepted;
    } else if (pair.kind == ParameterPairing::kParamArray) {
      IRDataType element = ParamArrayElementType(p->GetType());
      for (unsigned long k = 0; k < pair.count; ++k)
        if (!ParamAndArgAreCompatible(element, actuals[pair.first + k], nullptr))
          return kArgumentNotAccepted;
    }
  }
  return kNoCompileError;
}

// The slot keeps the most telling reason: a missing receiver or a result-use
// mismatch gives way to a later argument-level reason, never the reverse.
void StoreReason(CompileErrorCode* slot, CompileErrorCode reason) {
  if (!slot) return;
  CompileErrorCode held = *slot;
  auto resultUse = [](CompileErrorCode c) { return c == kValueRequired || c == kFunctionCalledAsStatement; };
  if (held == kNoCompileError || held == kNameNotFound)
    *slot = reason;
  else if (resultUse(held) && !resultUse(reason))
    *slot = reason;
}

// One legal candidate with its conversion count, computed once.
struct Contender {
  MethodSymbol* method;
  bool converts;
};

// -1 when a is preferred, +1 when b is, 0 when neither.
int CompareContenders(Contender const& a, Contender const& b) {
  if (a.method == b.method) return -1;
  if (!a.converts && b.converts) return -1;
  if (a.converts && !b.converts) return 1;
  if (MethodShadowsInherited(a.method, b.method)) return -1;
  if (MethodShadowsInherited(b.method, a.method)) return 1;
  return 0;
}

ClassSymbol* SelfClass(MethodSymbol* method) {
  IRDataType self = method->GetParameter(0)->GetType();
  if (self.GetMainType() == kReferenceType) self = self.AsElement();
  TypeSymbol* decl = self.Declaration();
  return decl && decl->IsA(Symbol::kClass) ? static_cast<ClassSymbol*>(decl) : nullptr;
}

// --- argument passing

SemBase* DefaultArgument(ParameterSymbol* p, SemBase* code) {
  ParameterDefaultValue value = p->GetDefaultValue();
  if (value.type.GetMainType() == kStructureType) return code->NewTemp(value.type, nullptr);
  return SemValue::New(gContext->GetLiteral(value.value, value.type), nullptr);
}

SemBase* PackParamArray(ParameterSymbol* p, SimpleVector<SemBase*> const& actuals,
                        ParameterPairing const& pair) {
  SemBase* list = nullptr;
  for (unsigned long k = 0; k < pair.count; ++k)
    list = ConcatList(list, actuals[pair.first + k]->Clone());
  return CompileArrayFactory(list, ParamArrayElementType(p->GetType()));
}

// Evaluates every parameter's node first, then passes them in order, so the
// PutParam lines of one call stand together.
void PushAllArguments(MethodSymbol* target, SemBase* receiver, SemBase* arguments, SemBase* code) {
  QX_ASSERT(code);
  QX_ASSERT(!TakesReceiver(target) || receiver);
  SimpleVector<SemBase*> actuals = ActualArguments(target, receiver, arguments);
  CallShape shape(target, actuals.size());
  if (shape.TooFew()) Error(kTooFewArguments);
  if (shape.TooMany())
    Error(kTooManyArguments, arguments ? arguments->Location()
                                    : SourceLocation(static_cast<unsigned int>(current_line())));
  SimpleVector<ParameterPairing> pairs = PairArguments(target, shape);
  SimpleVector<SemBase*> passed;
  for (unsigned int i = 0; i < pairs.size(); ++i) {
    ParameterSymbol* p = target->GetParameter(i);
    ParameterPairing const& pair = pairs[i];
    SemBase* argument = nullptr;
    switch (pair.kind) {
      case ParameterPairing::kArgument:
        argument = actuals[pair.first];
        break;
      case ParameterPairing::kDefault:
        argument = DefaultArgument(p, code);
        break;
      case ParameterPairing::kParamArray:
        argument = PackParamArray(p, actuals, pair);
        break;
      case ParameterPairing::kMissing:
        passed.push_back(SemValue::New(gTacZero, nullptr));
        continue;
    }
    passed.push_back(PushOneArgument(p->GetType(), argument, code));
  }
  for (unsigned long i = 0; i < passed.size(); ++i)
    code->AddLine(TacOpcode::PutParam, passed[i]->GetAddr(), nilTacAddr, nilTacAddr);
}

TacAddr const* LibraryOrNil(MethodSymbol* target) {
  string library = target->GetSourceLibrary();
  return library.Length() ? gContext->GetLiteral(library) : nilTacAddr;
}

TacAddr const* LinkName(MethodSymbol* target) {
  string link = target->GetLinkID();
  QX_ASSERT(link.Length() > 0);
  return gContext->GetLiteral(link);
}

TacAddr const* Int32(long value) { return gContext->GetLiteral(value, kSInt32Type); }

TacAddr const* NewTempAddr(SemBase* code, SimpleDataType type) {
  return code->NewTemp(IRDataType(type), nullptr)->GetAddr();
}

// A receiver held by reference is loaded, so it is an object from here on.
SemBase* DereferencedReceiver(SemBase* receiver, SemBase* code) {
  IRDataType type = receiver->GetType();
  if (type.GetMainType() != kReferenceType) return receiver;
  IRDataType object = type.AsElement();
  QX_ASSERT(object.GetMainType() == kObjectType);
  return CompileRefAs(receiver, object, code);
}

// --- the six dispatch kinds

void CallNormal(MethodSymbol* target, SemBase* receiver, SemBase* arguments, TacAddr const* res,
                SemBase* code) {
  PushAllArguments(target, receiver, arguments, code);
  code->AddLine(TacOpcode::Call, LinkName(target), LibraryOrNil(target), res);
}

void CallVtable(MethodSymbol* target, SemBase* receiver, SemBase* arguments, TacAddr const* res,
                SemBase* code) {
  QX_ASSERT(receiver);
  receiver = DereferencedReceiver(receiver, code);
  IRDataType type = receiver->GetType();
  QX_ASSERT(type.GetMainType() == kObjectType);
  receiver = CompileRefAs(receiver, type, code);
  TypeSymbol* decl = type.Declaration();
  QX_ASSERT(decl);
  TacAddr const* slot = Int32(static_cast<long>(target->GetDispatchID()));
  if (decl->IsA(Symbol::kInterface)) {
    SemBase* record = LookupInterfaceRecord(static_cast<InterfaceSymbol*>(decl));
    QX_ASSERT(record);
    if (record->Code()) code->Append(record);
    TacAddr const* vtable = NewTempAddr(code, kPtrType);
    code->AddLine(TacOpcode::PutParam, receiver->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeLookupInterfaceVtable),
                  nilTacAddr, vtable);
    PushAllArguments(target, receiver, arguments, code);
    TacAddr const* function = NewTempAddr(code, kPtrType);
    code->AddLine(TacOpcode::Peek, vtable, Int32(8 * static_cast<long>(target->GetDispatchID())),
                  function);
    code->AddLine(TacOpcode::CallPtr, function, nilTacAddr, res);
    return;
  }
  QX_ASSERT(decl->IsA(Symbol::kClass));
  PushAllArguments(target, receiver, arguments, code);
  code->AddLine(TacOpcode::CallVirtual, slot, nilTacAddr, res);
}

void CallEvent(MethodSymbol* target, SemBase* receiver, SemBase* arguments, TacAddr const* res,
               SemBase* code) {
  QX_ASSERT(receiver);
  QX_ASSERT(code);
  receiver = DereferencedReceiver(receiver, code);
  receiver = CompileRefAs(receiver, receiver->GetType(), code);
  TacAddr const* handler = NewTempAddr(code, kReferenceType);
  TacAddr const* table = NewTempAddr(code, kPtrType);
  code->AddLine(TacOpcode::Peek, receiver->GetAddr(), Int32(8), table);
  code->AddLine(TacOpcode::Peek, table, Int32(8 * static_cast<long>(target->GetDispatchID())),
                handler);
  TacAddr const* skip = NewLabel();
  code->AddLine(TacOpcode::IfEQI, handler, gTacZero, skip);
  PushAllArguments(target, receiver, arguments, code);
  code->AddLine(TacOpcode::CallPtr, handler, nilTacAddr, res);
  code->AddLine(TacOpcode::Label, skip, nilTacAddr, nilTacAddr);
}

void CallWeakLinkedAddress(MethodSymbol* target, SemBase* receiver, SemBase* arguments,
                           TacAddr const* res, SemBase* code) {
  TacAddr const* library = gContext->GetLiteral(target->GetSourceLibrary());
  TacAddr const* name = LinkName(target);
  code->AddLine(TacOpcode::PutParam, name, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, library, nilTacAddr, nilTacAddr);
  TacAddr const* function = NewTempAddr(code, kReferenceType);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicLoadFunctionPointerFromLibrary),
                nilTacAddr, function);
  TacAddr const* found = NewLabel();
  code->AddLine(TacOpcode::IfNEI, function, gTacZero, found);
  code->AddLine(TacOpcode::PutParam, name, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, library, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic,
                IntrinsicTacAddr(kIntrinsicRuntimeRaiseFunctionNotFoundException), nilTacAddr,
                nilTacAddr);
  code->AddLine(TacOpcode::Label, found, nilTacAddr, nilTacAddr);
  PushAllArguments(target, receiver, arguments, code);
  code->AddLine(TacOpcode::CallPtr, function, nilTacAddr, res);
}

void CallObjCMsgSend(MethodSymbol* target, SemBase* receiver, SemBase* arguments,
                     TacAddr const* res, SemBase* code) {
  TacAddr const* selector = NewTempAddr(code, kPtrType);
  bool structure = target->GetReturnType().GetMainType() == kStructureType;
  string messenger(structure ? "objc_msgSend_stret" : "objc_msgSend");
  SemBase* text = SemValue::New(LinkName(target), nullptr);
  SemBase* selectorText = CompileRefAs(text, IRDataType(kExternalCStringType), code);
  code->AddLine(TacOpcode::PutParam, selectorText->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Call, gContext->GetLiteral(string("sel_registerName")),
                gContext->GetLiteral(string(kObjCLibrary)), selector);
  // The selector goes second, after the receiving object, and pairs with the
  // hidden parameter the declaration placed there. A declaration inside a
  // class receives self first, so the selector leads its argument list;
  // without any argument it stands alone.
  SimpleVector<SemBase*> members = ListMembers(arguments);
  unsigned long before = TakesReceiver(target) && receiver ? 0 : 1;
  SemBase* list = nullptr;
  for (unsigned long i = 0; i < members.size() && i < before; ++i)
    list = ConcatList(list, members[i]->Clone());
  list = ConcatList(list, SemValue::New(selector, nullptr));
  for (unsigned long i = before; i < members.size(); ++i)
    list = ConcatList(list, members[i]->Clone());
  PushAllArguments(target, receiver, list, code);
  code->AddLine(TacOpcode::Call, gContext->GetLiteral(messenger), LibraryOrNil(target), res);
}

void CallDelegate(MethodSymbol* target, SemBase* receiver, SemBase* arguments, TacAddr const* res,
                  SemBase* code) {
  QX_ASSERT(receiver);
  receiver = DereferencedReceiver(receiver, code);
  QX_ASSERT(receiver->GetType().GetMainType() == kObjectType);
  QX_ASSERT(receiver->GetType().IsDelegate());
  SemBase* flat = FlattenExpression(receiver, code);
  TacAddr const* stub = NewTempAddr(code, kPtrType);
  code->AddLine(TacOpcode::Peek, flat->GetAddr(), Int32(24), stub);
  PushAllArguments(target, flat, arguments, code);
  code->AddLine(TacOpcode::CallPtr, stub, nilTacAddr, res);
}

// By dispatch method: Normal, Vtable, Event, WeakLinkedAddress, ObjCMsgSend, Delegate.
using Dispatcher = void (*)(MethodSymbol*, SemBase*, SemBase*, TacAddr const*, SemBase*);
Dispatcher const kDispatchers[] = {CallNormal,      CallVtable,  CallEvent, CallWeakLinkedAddress,
                                   CallObjCMsgSend, CallDelegate};
static_assert(MethodSymbol::Delegate == 5, "one dispatcher per dispatch method");

SemCode* NewCallNode(MethodSymbol* target) {
  SemCode* code = SemCode::New(target->GetReturnType(), nullptr);
  if (!target->GetReturnType().Null()) ResetReturnTemp(code->GetAddr(), code);
  return code;
}

// Library symbols and Objective-C messages exist only outside restricted
// mode; a restricted compile must never emit them, whatever declared them.
bool RefusedInRestrictedMode(MethodSymbol* target) {
  MethodSymbol::DispatchMethod d = target->GetDispatchMethod();
  if (!gContext->mRestrictedMode) return false;
  if (d != MethodSymbol::WeakLinkedAddress && d != MethodSymbol::ObjCMsgSend) return false;
  // The declaration has reported 132 already; a compile without an error
  // would otherwise run a call that was never translated.
  if (!gContext->mErrorFlag) Error(kRestrictedDeclare);
  return true;
}

}  // namespace

// --- argument passing shared with other translators

SemBase* PushOneArgument(IRDataType const& parameterType, SemBase* argument, SemBase* code) {
  QX_ASSERT(code);
  QX_ASSERT(argument);
  if (parameterType.GetMainType() != kReferenceType)
    return CompileRefAs(argument, parameterType, code);
  // The callee may write through the address: only a variable qualifies,
  // and never the caller's self.
  if (!argument->IsValue() || argument->IsConstant() || IsSelfValue(argument)) {
    Error(kByRefArgumentNotVariable, argument->Location());
    return argument;
  }
  IRDataType type = argument->GetType();
  if (type == parameterType) return argument;
  if (type == parameterType.AsElement()) {
    SemBase* address = code->NewTemp(parameterType, nullptr);
    code->AddLine(TacOpcode::Varptr, argument->GetAddr(), nilTacAddr, address->GetAddr());
    return address;
  }
  TypeMismatchError(argument->Location(), type, parameterType);
  return argument;
}

bool IsSelfValue(SemBase* node) {
  if (!node || !node->IsValue() || node->IsConstant() || !gContext) return false;
  static char const* const kNames[] = {"self", "me"};
  for (char const* name : kNames) {
    LocalSymbolTable* table = nullptr;
    VariableSymbol* variable = nullptr;
    if (gContext->mSymbols->LookupVariable(string(name), &table, &variable) &&
        table->IsMethodTable() && variable->GetAddr() == node->GetAddr())
      return true;
  }
  return false;
}

SemBase* CompileCall(MethodSymbol* target, SemBase* receiver, SemBase* arguments) {
  QX_ASSERT(target);
  SemCode* code = NewCallNode(target);
  TacAddr const* res = code->GetAddr();
  if (RefusedInRestrictedMode(target)) return code;
  unsigned int kind = target->GetDispatchMethod();
  QX_ASSERT(kind < sizeof kDispatchers / sizeof kDispatchers[0]);
  kDispatchers[kind](target, receiver, arguments, res, code);
  return code;
}

SemBase* CompileStaticCall(MethodSymbol* target, SemBase* receiver, SemBase* arguments) {
  QX_ASSERT(target);
  QX_ASSERT(target->GetDispatchMethod() == MethodSymbol::Normal ||
            target->GetDispatchMethod() == MethodSymbol::Vtable);
  SemCode* code = NewCallNode(target);
  CallNormal(target, receiver, arguments, code->GetAddr(), code);
  return code;
}

void ResetReturnTemp(TacAddr const* result, SemBase* code) {
  QX_ASSERT(result);
  QX_ASSERT(code);
  if (result->GetType().RefCounted()) ReleaseVariable(result, code);
}

unsigned int CountParameterDefaults(MethodSymbol* method) {
  QX_ASSERT(method);
  unsigned int count = 0;
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterSymbol* p = method->GetParameter(i);
    if (p->GetMode() == ParameterSymbol::kOptional || p->mRole == ParameterSymbol::kParamArray)
      ++count;
  }
  return count;
}

// Call name [args] / Call expr.name [args]
SemBase* FilterCallTargets(SemBase* node) {
  QX_ASSERT(node);
  if (node->Code()) return node;
  Error(kVariableUsedAsStatement, node->Location());
  return SemCode::New(IRDataType(), nullptr);
}

// --- overload resolution

bool ParamAndArgAreCompatible(IRDataType const& parameterType, SemBase* argument,
                              int* conversions) {
  QX_ASSERT(argument);
  return IsLegalConversion(parameterType, argument->GetType(), conversions);
}

CompileErrorCode IsLegalMethodVariant(MethodSymbol* method, SemBase* receiver, SemBase* arguments,
                                      FunctionResultMode mode) {
  QX_ASSERT(method);
  return LegalityOfActuals(method, receiver != nullptr,
                           ActualArguments(method, receiver, arguments), mode);
}

bool MethodShadowsInherited(MethodSymbol* shadower, MethodSymbol* shadowee) {
  if (!shadower->IsInstanceMethod() || !shadowee->IsInstanceMethod()) return false;
  ClassSymbol* lower = SelfClass(shadower);
  ClassSymbol* upper = SelfClass(shadowee);
  if (!lower || !upper) return false;
  for (ClassSymbol* c = lower->GetParent(); c; c = c->GetParent())
    if (c == upper) return true;
  return false;
}

// A candidate is legal when it accepts the result use, receiver, argument
// count and types. The legal ones are reduced by preference (no conversion
// beats some conversion; among equals a subclass's method beats the
// ancestor's it shadows), which is a strict partial order: the call resolves
// when one legal candidate beats every other. A single pass finds the only
// possible winner, a second confirms it.
MethodSymbol* SelectAppropriateVariant(MethodList candidates, SemBase* receiver, SemBase* arguments,
                                       FunctionResultMode mode, CompileErrorCode* errorSlot) {
  QX_ASSERT(candidates);
  if (candidates->size() > kMaxCandidates) {
    if (errorSlot)
      *errorSlot = kAmbiguousCall;
    else
      Error(kAmbiguousCall);
    return nullptr;
  }
  SimpleVector<Contender> legal;
  for (unsigned long i = 0; i < candidates->size(); ++i) {
    MethodSymbol* m = (*candidates)[i];
    SimpleVector<SemBase*> these = ActualArguments(m, receiver, arguments);
    CompileErrorCode reason = LegalityOfActuals(m, receiver != nullptr, these, mode);
    if (reason != kNoCompileError) {
      StoreReason(errorSlot, reason);
      continue;
    }
    legal.push_back({m, CountCallConversions(m, these) > 0});
  }
  if (legal.size() == 0) return nullptr;
  unsigned long best = 0;
  for (unsigned long i = 1; i < legal.size(); ++i)
    if (CompareContenders(legal[best], legal[i]) > 0) best = i;
  for (unsigned long i = 0; i < legal.size(); ++i) {
    if (i == best || legal[i].method == legal[best].method) continue;
    if (CompareContenders(legal[best], legal[i]) >= 0) {
      if (errorSlot)
        *errorSlot = kAmbiguousCall;
      else
        Error(kAmbiguousCall);
      return nullptr;
    }
  }
  return legal[best].method;
}
