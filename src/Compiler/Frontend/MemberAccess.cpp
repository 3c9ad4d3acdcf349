// Member use on objects: whether the code being translated may use a
// member reached through a class (by the member's scope and the class that
// declared it first), and the nil test in front of member use.
#include "Compiler/Frontend/Classes.h"

#include "Compiler/Frontend/ClassSupport.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

using namespace class_support;

namespace {

// The class that first declared a member reached through target: up the
// chain while the parent still finds it.
template <class Finds>
ClassSymbol* FirstDeclaredIn(ClassSymbol* target, Finds finds) {
  ClassSymbol* c = target;
  while (c->GetParent() && finds(c->GetParent())) c = c->GetParent();
  return c;
}

bool MayUse(ClassSymbol* target, MemberSymbol::Scope scope, ClassSymbol* (*declaredIn)(ClassSymbol*, void const*),
            void const* member) {
  if (scope == MemberSymbol::kPublic) return true;
  ClassSymbol* open = OpenClass();
  if (!open) return false;
  // Symbols, not names: a class of the same name in another module is a
  // stranger.
  if (open == target) return true;
  if (scope == MemberSymbol::kPrivate) return false;
  ClassSymbol* first = declaredIn(target, member);
  for (ClassSymbol* c = open->GetParent(); c && c != open; c = c->GetParent())
    if (c == first) return true;
  return false;
}

ClassSymbol* FunctionDeclaredIn(ClassSymbol* target, void const* member) {
  MethodSymbol const* method = static_cast<MethodSymbol const*>(member);
  return FirstDeclaredIn(target, [method](ClassSymbol* parent) {
    MethodSymbolIterator it = parent->IterateMethods();
    while (it.Next())
      if (it.Value()->GetDispatchID() == method->GetDispatchID() &&
          it.Value()->GetDispatchMethod() == method->GetDispatchMethod())
        return true;
    return false;
  });
}

ClassSymbol* PropertyDeclaredIn(ClassSymbol* target, void const* member) {
  string name = static_cast<PropertySymbol const*>(member)->Name();
  return FirstDeclaredIn(target, [&name](ClassSymbol* parent) { return parent->LookupProperty(name) != nullptr; });
}

ClassSymbol* ConstantDeclaredIn(ClassSymbol* target, void const* member) {
  string name = static_cast<ConstantSymbol const*>(member)->Name();
  return FirstDeclaredIn(target, [&name](ClassSymbol* parent) { return parent->LookupConstant(name) != nullptr; });
}

}  // namespace

bool CurrentlyHasPermissionToAccessFunction(ClassSymbol* target, MethodSymbol* member) {
  QX_ASSERT(target && member);
  return MayUse(target, member->GetScope(), FunctionDeclaredIn, member);
}

bool CurrentlyHasPermissionToAccessProperty(ClassSymbol* target, PropertySymbol* member) {
  QX_ASSERT(target && member);
  return MayUse(target, member->GetScope(), PropertyDeclaredIn, member);
}

bool CurrentlyHasPermissionToAccessConstant(ClassSymbol* target, ConstantSymbol* member) {
  QX_ASSERT(target && member);
  return MayUse(target, member->GetScope(), ConstantDeclaredIn, member);
}

SemBase* CheckForNilObject(SemBase* value) {
  QX_ASSERT(value);
  if (!TranslationOptions().NilObjectChecking) return value;
  IRDataType type = value->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  if (type.GetMainType() != kObjectType) return value;
  SemCode* code = SemCode::NewValueWrapper(value, &value->Location());
  SemBase* object = CompileRefAs(value, type, code);
  TacAddr const* checked = Int32(static_cast<long long>(gContext->NewLabel()));
  code->AddLine(TacOpcode::IfNEI, object->GetAddr(), gTacZero, checked);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(104), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Label, checked, nilTacAddr, nilTacAddr);
  return code;
}
