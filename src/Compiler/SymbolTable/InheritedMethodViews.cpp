// InheritedMethodViews (see InheritedMethodViews.h): views and method-table
// entries built from the parent's, in a loop (chain length comes from script
// text), and the names of every class's methods.
#include "Compiler/SymbolTable/InheritedMethodViews.h"

#include <set>
#include <utility>

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"

namespace {

uint32_t sShapeEpoch = 0;

using Slot = std::pair<uint32_t, uint32_t>;

Slot SlotOf(MethodSymbol const* m) { return Slot(m->GetDispatchMethod(), m->GetDispatchID()); }

bool IsPrivate(MethodSymbol const* m) { return m->GetScope() == MemberSymbol::kPrivate; }

}  // namespace

void NoteClassShapeChange() { ++sShapeEpoch; }

bool ShortChain(ClassSymbol const* c) {
  int depth = 0;
  for (; c && depth < 32; c = c->GetParent()) ++depth;
  return !c;
}

bool InheritedMethodViews::Key::operator==(Key const& other) const {
  return mClass == other.mClass && mFilter == other.mFilter && mHash == other.mHash &&
         mName == other.mName;
}

size_t InheritedMethodViews::KeyHash::operator()(Key const& k) const {
  return size_t(k.mHash) * 31u + size_t(reinterpret_cast<uintptr_t>(k.mClass)) * 7u + k.mFilter;
}

InheritedMethodViews* InheritedMethodViews::ForCurrentCompile() {
  if (!gContext) return nullptr;
  Symbol* root = gContext->blocks.Root();
  if (!root || !root->IsA(Symbol::kGlobalSymbolTable) || gContext->RecordsDependencies())
    return nullptr;
  std::shared_ptr<InheritedMethodViews>& views = gContext->mMethodViews;
  if (!views || views->mEpoch != sShapeEpoch) views.reset(new InheritedMethodViews(sShapeEpoch));
  return views.get();
}

bool InheritedMethodViews::AnyClassHasMethodNamed(string const& name) {
  if (!mNamesCollected) {
    mNamesCollected = true;
    std::vector<ModuleSymbol const*> modules{static_cast<GlobalSymbolTable*>(gContext->blocks.Root())};
    while (!modules.empty()) {
      ModuleSymbol const* m = modules.back();
      modules.pop_back();
      TypeSymbolIterator types = m->IterateTypes();
      while (types.Next()) {
        if (!types.Value()->IsA(Symbol::kClass)) continue;
        SymbolTableIterator members(&static_cast<ClassSymbol const*>(types.Value())->mMembers);
        while (members.Next())
          if (members.Value()->IsA(Symbol::kMethod)) mMethodNames.Add(members.Value()->Name());
      }
      ModuleSymbolIterator nested = m->IterateModules();
      while (nested.Next()) modules.push_back(nested.Value());
    }
  }
  return mMethodNames.Contains(name);
}

InheritedMethodViews::View InheritedMethodViews::ViewOf(ClassSymbol const* c, string const& name,
                                                         MethodFilter filter) {
  uint32_t hash = Symbol::Hash(name);
  // The classes from c up to the nearest one with a kept view, nearest first.
  std::vector<ClassSymbol const*> pending;
  View above = mEmpty;
  for (ClassSymbol const* x = c; x; x = x->GetParent()) {
    auto found = mViews.find(Key{x, filter, hash, name});
    if (found != mViews.end()) {
      above = found->second;
      break;
    }
    pending.push_back(x);
  }
  for (size_t i = pending.size(); i-- > 0;) {
    ClassSymbol const* x = pending[i];
    MethodList own = x->LookupOwnMethods(name, filter);
    if (own) {
      // x is now the first class with methods of the name: its own
      // non-private ones come first, each repeated slot marked; below them,
      // what no slot of theirs overrides, the former first class's repeats
      // dropped.
      auto view = std::make_shared<std::vector<Entry>>();
      std::set<Slot> taken;
      for (unsigned long k = 0; k < own->size(); ++k) {
        MethodSymbol* m = (*own)[k];
        if (IsPrivate(m)) continue;
        view->push_back(Entry{m, !taken.insert(SlotOf(m)).second});
      }
      for (Entry const& e : *above) {
        if (e.mRepeatInFirstClass || !taken.insert(SlotOf(e.mMethod)).second) continue;
        view->push_back(Entry{e.mMethod, false});
      }
      above = view;
    }
    mViews.emplace(Key{x, filter, hash, name}, above);
  }
  return above;
}

std::vector<MethodSymbol*> const& InheritedMethodViews::MethodSlots(ClassSymbol const* c) {
  // The classes from c up to the nearest one with kept entries, nearest first.
  std::vector<ClassSymbol const*> pending;
  std::vector<MethodSymbol*> const* above = nullptr;
  for (ClassSymbol const* x = c; x; x = x->GetParent()) {
    auto found = mSlots.find(x);
    if (found != mSlots.end()) {
      above = &found->second;
      break;
    }
    pending.push_back(x);
  }
  for (size_t i = pending.size(); i-- > 0;) {
    ClassSymbol const* x = pending[i];
    std::vector<MethodSymbol*> slots;
    std::vector<bool> taken(x->mVtableCount);
    auto take = [&](MethodSymbol* m) {
      uint32_t slot = m->GetDispatchID();
      if (slot >= taken.size()) taken.resize(slot + 1);
      if (taken[slot]) return;
      taken[slot] = true;
      slots.push_back(m);
    };
    MethodSymbolIterator own = x->IterateMethods();
    while (own.Next())
      if (own.Value()->GetDispatchMethod() == MethodSymbol::Vtable) take(own.Value());
    if (above)
      for (MethodSymbol* m : *above) take(m);
    above = &mSlots.emplace(x, std::move(slots)).first->second;
  }
  return *above;
}

MethodList InheritedMethodViews::Lookup(ClassSymbol const* c, string const& name,
                                        MethodFilter filter) {
  if (!AnyClassHasMethodNamed(name)) return MethodList();
  MethodList own = c->LookupOwnMethods(name, filter);
  View above = c->GetParent() ? ViewOf(c->GetParent(), name, filter) : mEmpty;
  if (!own && above->empty()) return MethodList();
  MethodList result;
  result.BindNewObject(new SimpleVector<MethodSymbol*>);
  if (!own) {
    // The first class with methods of the name is an ancestor: the view as it is.
    for (Entry const& e : *above) result->push_back(e.mMethod);
    return result;
  }
  // The class asked comes first with all its own, private ones included.
  std::set<Slot> taken;
  for (unsigned long k = 0; k < own->size(); ++k) {
    result->push_back((*own)[k]);
    if (!IsPrivate((*own)[k])) taken.insert(SlotOf((*own)[k]));
  }
  for (Entry const& e : *above) {
    if (e.mRepeatInFirstClass || !taken.insert(SlotOf(e.mMethod)).second) continue;
    result->push_back(e.mMethod);
  }
  return result;
}
