// What the class translators share (Classes, ClassRecords, Properties,
// ObjectLifetime, MemberAccess and the object expressions): operand and node
// makers, the class or module open in the block stack, the members of a
// body, stand-in symbols for blocks the pre-pass did not declare, and the
// methods a class declares itself. Not for translators outside them.
#pragma once

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"

namespace class_support {

// An object's fields begin after its header.
constexpr long long kObjectFieldsOffset = 24;

inline TacAddr const* Int32(long long value) { return gContext->GetLiteral(value, kSInt32Type); }
inline TacAddr const* Text(string const& text) { return gContext->GetLiteral(text); }
inline SemCode* NewCode() { return SemCode::New(IRDataType(), nullptr); }
inline SemBase* IndexNode(int index) { return SemValue::New(Int32(index), nullptr); }

// A stand-in symbol for a block whose declaration the pre-pass did not make,
// kept by the compile's context.
template <class S>
S* Placeholder(string const& name) {
  S* symbol = new S(name);
  gContext->mPlaceholders.emplace_back(symbol);
  return symbol;
}

inline bool IsPlaceholder(Symbol* symbol) {
  for (auto const& kept : gContext->mPlaceholders)
    if (kept.get() == symbol) return true;
  return false;
}

inline ClassSymbol* OpenClass() {
  Symbol* owner = gContext->blocks.CurrentClass();
  return owner && owner->IsA(Symbol::kClass) ? static_cast<ClassSymbol*>(owner) : nullptr;
}

inline ModuleSymbol* OpenModule() {
  Symbol* module = gContext->blocks.CurrentModule();
  return module && module->IsA(Symbol::kModule) ? static_cast<ModuleSymbol*>(module) : nullptr;
}

inline string ModuleLinkName() {
  ModuleSymbol* module = OpenModule();
  return module ? module->mLinkName : string();
}

// The members of a class body in source order: a list, one node, or none.
inline SimpleVector<SemBase*> Members(SemBase* members) {
  SimpleVector<SemBase*> items;
  if (!members) return items;
  if (!members->IsList()) {
    items.push_back(members);
    return items;
  }
  for (SemBase* member = members->GetContents(); member; member = member->GetNext())
    items.push_back(member);
  return items;
}

inline bool HasCode(SemBase* node) { return node && node->Code() && !node->Code()->IsEmpty(); }

// The generated function owns its frame: the temporaries it made must not be
// released again by a statement around the class.
inline SemBase* Sealed(SemBase* function) {
  function->Temporaries()->deleteAll();
  return function;
}

// The methods of that name the class declares itself (events aside).
inline MethodList OwnMethods(ClassSymbol* theClass, string const& name) {
  MethodList own = theClass->MethodDeclarationListOwner::LookupMethods(name, kNormalMethods);
  if (!own) return own;
  for (unsigned long i = own->size(); i-- > 0;)
    if ((*own)[i]->GetDispatchMethod() == MethodSymbol::Event) own->deleteIdx(i);
  return own->size() > 0 ? own : MethodList();
}

}  // namespace class_support
