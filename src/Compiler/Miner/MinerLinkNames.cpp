// Passes 3 and 4 of the resolver: link names. Scopes (modules and types) are
// named first, so that pass 4 can qualify every member by its own
// container's link name and carry the codes of declared parameter types.
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/Miner/MinerInternal.h"
#include "Universal/assertToDebugStr.h"

// Builds link names top down and stores them in the symbols. ComputeScopeLinkIDs fills mLinkName
// of modules and types, and ComputeMemberLinkIDs then reads those names to name the members, so it
// must run second. IgnoreScriptMethodAliases also reads them: it drops the aliases of methods that
// are not external and names those methods again. Both member steps get their scope from the
// container's mLinkName, so a method named twice is qualified the same way each time.
void ComputeTypeLinkID(string scope, TypeSymbol* type) {
  QX_ASSERT(type);
  type->mLinkName = QualifyName(scope, type->Name());
}

// scope is the link name of whatever contains root, empty when called through ComputeScopeLinkIDs.
// root is named ahead of the loop because the loop names what a module contains, not the module
// itself.
void ComputeModuleLinkIDs(string scope, ModuleSymbol* root) {
  QX_ASSERT(root);
  root->mLinkName = QualifyName(scope, root->Name());
  // Pre-order: a module's container is named before the module itself.
  for (ModuleSymbol* m : miner::ModulesDepthFirst(root)) {
    ModuleSymbolIterator nested = m->IterateModules();
    while (nested.Next()) nested.Value()->mLinkName = QualifyName(m->mLinkName, nested.Value()->Name());
    TypeSymbolIterator types = m->IterateTypes();
    while (types.Next()) ComputeTypeLinkID(m->mLinkName, types.Value());
  }
}

void ComputeScopeLinkIDs(ModuleSymbol* root) { ComputeModuleLinkIDs(string(), root); }

void ComputeMethodLinkID(string scope, MethodSymbol* method) {
  QX_ASSERT(method);
  method->SetLinkID(MangledMethodName(method, scope));
}

// An event is qualified by name alone, while methods go through MangledMethodName, although both
// are MethodSymbols.
void ComputeEventLinkID(string scope, MethodSymbol* event) {
  QX_ASSERT(event);
  event->SetLinkID(QualifyName(scope, event->Name()));
}

void ComputePropertyLinkID(string scope, PropertySymbol* property) {
  QX_ASSERT(property);
  property->mLinkName = QualifyName(scope, property->Name());
}

void ComputeFieldLinkID(string scope, StructureFieldSymbol* field) {
  QX_ASSERT(field);
  field->mLinkName = QualifyName(scope, field->Name());
}

// The scope argument has no effect: members are qualified by c->mLinkName, which must already be
// set.
void ComputeClassMemberLinkIDs(string scope, ClassSymbol* c) {
  (void)scope;
  QX_ASSERT(c);
  {
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) ComputeMethodLinkID(c->mLinkName, it.Value());
  }
  {
    PropertySymbolIterator it = c->IterateProperties();
    while (it.Next()) ComputePropertyLinkID(c->mLinkName, it.Value());
  }
  EventSymbolIterator it = c->IterateEvents();
  while (it.Next()) ComputeEventLinkID(c->mLinkName, it.Value());
}

void ComputeInterfaceMemberLinkIDs(string scope, InterfaceSymbol* i) {
  (void)scope;
  QX_ASSERT(i);
  MethodSymbolIterator it = i->IterateMethods();
  while (it.Next()) ComputeMethodLinkID(i->mLinkName, it.Value());
}

// Unlike the class and interface versions, this one uses scope and sets the structure's own name
// again. The scope must therefore be the containing module's link name, as
// ComputeModuleMemberLinkIDs passes it, or the name from pass 3 would be replaced by a different
// one.
void ComputeStructureMemberLinkIDs(string scope, StructureSymbol* s) {
  QX_ASSERT(s);
  s->mLinkName = QualifyName(scope, s->Name());
  FieldSymbolIterator it = s->IterateFields();
  while (it.Next()) ComputeFieldLinkID(s->mLinkName, it.Value());
}

void ComputeTypeMemberLinkIDs(string scope, TypeSymbol* type) {
  QX_ASSERT(type);
  if (type->IsA(Symbol::kClass))
    ComputeClassMemberLinkIDs(scope, static_cast<ClassSymbol*>(type));
  else if (type->IsA(Symbol::kInterface))
    ComputeInterfaceMemberLinkIDs(scope, static_cast<InterfaceSymbol*>(type));
  else if (type->IsA(Symbol::kStructure))
    ComputeStructureMemberLinkIDs(scope, static_cast<StructureSymbol*>(type));
  else if (!type->IsA(Symbol::kEnum) && !type->IsA(Symbol::kDelegate))
    QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown type declaration type");
}

void ComputeModuleMemberLinkIDs(string scope, ModuleSymbol* root) {
  (void)scope;
  QX_ASSERT(root);
  // Each name depends only on pass 3, so the walk order does not matter.
  std::vector<ModuleSymbol*> order = miner::ModulesDepthFirst(root);
  for (auto m = order.rbegin(); m != order.rend(); ++m) {
    ModuleSymbol* module = *m;
    {
      TypeSymbolIterator it = module->IterateTypes();
      while (it.Next()) ComputeTypeMemberLinkIDs(module->mLinkName, it.Value());
    }
    {
      PropertySymbolIterator it = module->IterateProperties();
      while (it.Next()) ComputePropertyLinkID(module->mLinkName, it.Value());
    }
    MethodSymbolIterator it = module->IterateMethods();
    while (it.Next()) ComputeMethodLinkID(module->mLinkName, it.Value());
  }
}

void ComputeMemberLinkIDs(ModuleSymbol* root) { ComputeModuleMemberLinkIDs(string(), root); }

namespace {

// External methods keep their alias, and a method without one keeps its link ID untouched. The
// alias is emptied before the link ID is computed, so the new ID is made from a method that no
// longer carries it.
void ForgetAlias(string const& scope, MethodSymbol* method) {
  if (method->External() || method->mAliasName.Length() == 0) return;
  method->mAliasName = string();
  ComputeMethodLinkID(scope, method);
}

void ForgetAliases(string const& scope, MethodSymbolIterator it) {
  while (it.Next()) ForgetAlias(scope, it.Value());
}

}  // namespace

// Needs the link names of modules and types in place. Methods of modules, classes and interfaces
// are covered; events are left as they are. A second run changes nothing, since the aliases it
// would act on are already empty.
void IgnoreScriptMethodAliases(ModuleSymbol* root) {
  QX_ASSERT(root);
  for (ModuleSymbol* module : miner::ModulesDepthFirst(root)) {
    ForgetAliases(module->mLinkName, module->IterateMethods());
    TypeSymbolIterator types = module->IterateTypes();
    while (types.Next()) {
      TypeSymbol* type = types.Value();
      if (type->IsA(Symbol::kClass))
        ForgetAliases(type->mLinkName, static_cast<ClassSymbol*>(type)->IterateMethods());
      else if (type->IsA(Symbol::kInterface))
        ForgetAliases(type->mLinkName, static_cast<InterfaceSymbol*>(type)->IterateMethods());
    }
  }
}
