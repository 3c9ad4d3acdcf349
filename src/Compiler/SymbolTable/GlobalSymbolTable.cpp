// The global table of one compile: the global look-up rule over its own
// members and its top-level modules (only those its index names for the
// name), the merge of a unit's declarations as clones bound to the unit's
// dependency link, and the export of used units.
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

#include <algorithm>

#include "Compiler/SymbolTable/SymbolCloning.h"
#include "Universal/assertToDebugStr.h"

GlobalSymbolTable::GlobalSymbolTable() : ModuleSymbol(string()), mDependencies(nullptr) {}

GlobalSymbolTable::~GlobalSymbolTable() {
  while (mDependencies) {
    SourceUnitDependencyLink* next = mDependencies->mNextLink;
    delete mDependencies;
    mDependencies = next;
  }
  mModules.deleteAll();
}

TopLevelMemberIndex::~TopLevelMemberIndex() {
  for (ModuleSymbol* m : mWatched) m->mMembers.Watch(nullptr);
}

void TopLevelMemberIndex::AddModule(ModuleSymbol* module, uint32_t position) {
  QX_ASSERT(module);
  QX_ASSERT(mWatched.empty() || mPositions.at(&mWatched.back()->mMembers) < position);
  mPositions[&module->mMembers] = position;
  mWatched.push_back(module);
  module->mMembers.Watch(this);
}

std::vector<uint32_t> const& TopLevelMemberIndex::ModulesHolding(string const& name) const {
  static std::vector<uint32_t> const kNone;
  auto found = mByHash.find(Symbol::Hash(name));
  return found == mByHash.end() ? kNone : found->second;
}

void TopLevelMemberIndex::SymbolAdded(SymbolTable const* table, Symbol const* item) {
  uint32_t position = mPositions.at(table);
  std::vector<uint32_t>& modules = mByHash[Symbol::Hash(item->Name())];
  if (modules.empty() || modules.back() < position) {
    modules.push_back(position);
    return;
  }
  auto at = std::lower_bound(modules.begin(), modules.end(), position);
  if (*at != position) modules.insert(at, position);
}

void GlobalSymbolTable::AddModule(ModuleSymbol* module) {
  QX_ASSERT(module);
  mModules.push_back(module);
  ModuleSymbol::AddModule(module);
  mModuleIndex.AddModule(module, static_cast<uint32_t>(mModules.size() - 1));
}

Symbol* GlobalSymbolTable::LookupGlobal(string const& name, int kind) const {
  if (Symbol* own = LookupOwn(name, kind)) return own;
  for (uint32_t i : mModuleIndex.ModulesHolding(name)) {
    LookupSet set = mModules[i]->mMembers.Lookup(name);
    while (set.Next()) {
      Symbol* s = set.Value();
      if (s->IsA(kind) && static_cast<MemberSymbol*>(s)->GetScope() == kPublic) return s;
    }
  }
  return nullptr;
}

PropertySymbol* GlobalSymbolTable::LookupProperty(string const& name) const {
  return static_cast<PropertySymbol*>(LookupGlobal(name, kProperty));
}

ConstantSymbol* GlobalSymbolTable::LookupConstant(string const& name) const {
  return static_cast<ConstantSymbol*>(LookupGlobal(name, kConstant));
}

TypeSymbol* GlobalSymbolTable::LookupType(string const& name) const {
  return static_cast<TypeSymbol*>(LookupGlobal(name, kTypeSymbol));
}

MethodList GlobalSymbolTable::LookupMethodsRecursive(string const& name,
                                                     MethodFilter filter) const {
  MethodList result = LookupMethods(name, filter);
  if (!result) result.BindNewObject(new SimpleVector<MethodSymbol*>);
  for (uint32_t i : mModuleIndex.ModulesHolding(name)) {
    MethodList found = mModules[i]->LookupMethods(name, filter);
    if (!found) continue;
    for (unsigned long j = 0; j < found->size(); ++j)
      if ((*found)[j]->GetScope() == kPublic) result->push_back((*found)[j]);
  }
  if (result->size() == 0) return MethodList();
  return result;
}

void GlobalSymbolTable::MergeUnitSymbols(UnitSymbolTable* unit, string const& unitInfo) {
  QX_ASSERT(unit);
  SourceUnitDependencyLink* link = nullptr;
  if (unit->Name().Length() > 0) {
    link = new SourceUnitDependencyLink(unit->Name(), unitInfo, mDependencies);
    mDependencies = link;
  }
  TakeDeclarations(unit, link, false);
}

void GlobalSymbolTable::AdoptUnitSymbols(UnitSymbolTable* unit) {
  QX_ASSERT(unit);
  QX_ASSERT(unit->Name().Length() == 0);
  TakeDeclarations(unit, nullptr, true);
}

namespace {

template <class T, class Iterator>
std::vector<T*> Gathered(Iterator it) {
  std::vector<T*> items;
  while (it.Next()) items.push_back(it.Value());
  return items;
}

}  // namespace

void GlobalSymbolTable::TakeDeclarations(UnitSymbolTable* unit, SourceUnitDependencyLink* link,
                                         bool adopt) {
  // The groups in the merge's order, gathered before the unit gives them up.
  std::vector<PropertySymbol*> properties = Gathered<PropertySymbol>(unit->IterateProperties());
  std::vector<ConstantSymbol*> constants = Gathered<ConstantSymbol>(unit->IterateConstants());
  std::vector<MethodSymbol*> sourceMethods = Gathered<MethodSymbol>(unit->IterateMethods());
  std::vector<TypeSymbol*> types = Gathered<TypeSymbol>(unit->IterateTypes());
  std::vector<ModuleSymbol*> modules = Gathered<ModuleSymbol>(unit->IterateModules());
  SimpleVector<Symbol*> taken;
  if (adopt) taken = unit->mMembers.TakeAll();

  // Unit-level properties are stored ones, but accessors are re-linked all
  // the same should a unit ever carry them; that needs the methods' copies.
  // An adopted method or constant is the unit's own object: a plain copy of
  // it would hold the same, as nothing is resolved yet.
  ClonedMethods methods;
  std::vector<PropertySymbol*> clonedProperties;
  for (PropertySymbol* p : properties) {
    PropertySymbol* clone = static_cast<PropertySymbol*>(p->Clone(link));
    AddProperty(clone);
    clonedProperties.push_back(clone);
  }
  for (ConstantSymbol* c : constants)
    AddConstant(adopt ? c : static_cast<ConstantSymbol*>(c->Clone(link)));
  for (MethodSymbol* m : sourceMethods) {
    MethodSymbol* mine = adopt ? m : static_cast<MethodSymbol*>(m->Clone(link));
    AddMethod(mine);
    methods.Add(m, mine);
  }
  for (size_t i = 0; i < properties.size(); ++i) methods.RelinkAccessors(properties[i], clonedProperties[i]);
  for (TypeSymbol* t : types) AddType(static_cast<TypeSymbol*>(t->Clone(link)));
  for (ModuleSymbol* m : modules) AddModule(static_cast<ModuleSymbol*>(m->Clone(link)));

  // What was copied, or not merged at all, goes as the unit's table would
  // have deleted it: in its order.
  for (unsigned long i = 0; i < taken.size(); ++i)
    if (!taken[i]->Owner()) delete taken[i];
}

void GlobalSymbolTable::CopyDependencyList(StringMap<string>* target) {
  QX_ASSERT(target);
  target->DeleteAll();
  for (SourceUnitDependencyLink* l = mDependencies; l; l = l->mNextLink) {
    if (!l->mTouched) continue;
    target->AddEntry(l->mUnitID, l->mUnitInfo);
    l->mTouched = false;
  }
}
