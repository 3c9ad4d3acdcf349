// Pass 5 of the resolver for classes: parents (an inheritance cycle is
// reported and left unlinked), dispatch numbers (an override keeps the slot
// of the method it overrides, so slots never move down a chain), events,
// inherited interfaces and instance storage. The classes form a forest once
// their parents are known; it is walked depth first from its roots with an
// explicit stack, and an index of the methods and extra bytes of the classes
// on the current path answers what each class inherits, so no chain is
// walked again per class: chain length comes from script text.
#include <unordered_map>
#include <vector>

#include "Compiler/Miner/Miner.h"
#include "Compiler/Miner/MinerInternal.h"
#include "Compiler/SymbolTable/MethodSignatures.h"
#include "Universal/assertToDebugStr.h"

namespace {

char const kExtraBytesName[] = "_compiler_extrabytes";

// The class a superclass type names, or null (none, unresolved, an interface).
ClassSymbol* DeclaredParent(ClassSymbol* c) {
  IRDataType const& t = c->GetSuperclassType();
  TypeSymbol* decl = t.Declaration();
  if (t.GetMainType() != kObjectType || !decl || !decl->IsA(Symbol::kClass)) return nullptr;
  return static_cast<ClassSymbol*>(decl);
}

bool CountersComputed(ClassSymbol const* c) {
  return c->mVtableCount || c->mNormalCount || c->mPropertyCount || c->mEventCount ||
         c->mInstanceSize;
}

void AddExtraBytes(ClassSymbol* c, ConstantSymbol* extra) {
  if (!extra) return;
  int32_t bytes = extra->GetValue().uSInt32;
  // A negative count would wrap the instance size.
  if (bytes > 0) c->mInstanceSize = miner::Saturated(uint64_t(c->mInstanceSize) + uint64_t(bytes));
}

void NumberProperties(ClassSymbol* c) {
  PropertySymbolIterator it = c->IterateProperties();
  while (it.Next()) {
    ComputePropertyStorage(c, it.Value());
    it.Value()->mPropertyIndex = static_cast<int32_t>(c->mPropertyCount++);
  }
}

// Numbers child's methods after parent's; overridden(m) is the method m
// overrides, or null.
template <class Overridden>
void NumberInheritedMethods(ClassSymbol* child, ClassSymbol* parent, Overridden overridden) {
  QX_ASSERT(child);
  QX_ASSERT(parent);
  uint32_t vtable = parent->mVtableCount;
  uint32_t normal = parent->mNormalCount;
  MethodSymbolIterator it = child->IterateMethods();
  while (it.Next()) {
    MethodSymbol* method = it.Value();
    if (method->GetScope() == MemberSymbol::kPrivate) continue;
    if (MethodSymbol* up = overridden(method)) {
      method->SetDispatchMethod(up->GetDispatchMethod());
      method->SetDispatchID(up->GetDispatchID());
    } else if (method->GetDispatchMethod() == MethodSymbol::Vtable) {
      method->SetDispatchID(vtable++);
    } else if (method->GetDispatchMethod() == MethodSymbol::Normal) {
      method->SetDispatchID(normal++);
    }
  }
  child->mVtableCount = vtable;
  child->mNormalCount = normal;
}

// What the classes on the path from a root down to the current class offer
// their subclasses: per method name the own methods of each class that has
// any, nearest last, and the extra-bytes constant each class sees.
class PathIndex {
 public:
  void Enter(ClassSymbol* c) {
    mExtraBytes.push_back(ExtraBytesOf(c));
    mEnteredFrom.push_back(mEnteredHashes.size());
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) {
      string const name = it.Value()->Name();
      uint32_t hash = Symbol::Hash(name);
      std::vector<Level>& levels = mByHash[hash];
      bool seen = false;
      for (size_t i = levels.size(); i-- > 0 && levels[i].owner == c && !seen;)
        seen = levels[i].name == name;
      if (seen) continue;
      // Own methods are looked up as the class's own look-up does.
      levels.push_back(Level{c, name, c->LookupOwnMethods(name, kAllMethods)});
      mEnteredHashes.push_back(hash);
    }
  }

  void Leave() {
    QX_ASSERT(!mEnteredFrom.empty());
    size_t from = mEnteredFrom.back();
    for (size_t i = from; i < mEnteredHashes.size(); ++i) mByHash[mEnteredHashes[i]].pop_back();
    mEnteredHashes.resize(from);
    mEnteredFrom.pop_back();
    mExtraBytes.pop_back();
  }

  // The first method of parent's look-up of method's name (all shapes)
  // whose signature matches method's; parent is the class entered last.
  MethodSymbol* Overridden(MethodSymbol* method, ClassSymbol* parent) const {
    auto found = mByHash.find(Symbol::Hash(method->Name()));
    if (found == mByHash.end()) return nullptr;
    std::vector<Level> const& levels = found->second;
    InheritedMethodOrder order;
    SimpleVector<MethodSymbol*> candidates;
    for (size_t i = levels.size(); i-- > 0;) {
      if (!(levels[i].name == method->Name())) continue;
      unsigned long first = candidates.size();
      order.AddClass(levels[i].methods, levels[i].owner == parent, &candidates);
      for (unsigned long j = first; j < candidates.size(); ++j)
        if (SignaturesMatchExactly(candidates[j], method)) return candidates[j];
    }
    return nullptr;
  }

  // What c's constant look-up of the extra-bytes name gives; c's parent, if
  // any, is the class entered last.
  ConstantSymbol* ExtraBytesOf(ClassSymbol* c) const {
    if (Symbol* own = c->LookupOwn(mExtraBytesName, Symbol::kConstant))
      return static_cast<ConstantSymbol*>(own);
    ConstantSymbol* up = mExtraBytes.empty() ? nullptr : mExtraBytes.back();
    return (up && up->GetScope() != MemberSymbol::kPrivate) ? up : nullptr;
  }

 private:
  struct Level {
    ClassSymbol* owner;
    string name;
    MethodList methods;
  };
  std::unordered_map<uint32_t, std::vector<Level>> mByHash;  // names of one hash share a list
  // The hashes pushed, the entered classes' one after another, and where
  // each class's begin: one list for the whole walk, not one per class.
  std::vector<uint32_t> mEnteredHashes;
  std::vector<size_t> mEnteredFrom;
  std::vector<ConstantSymbol*> mExtraBytes;
  string const mExtraBytesName{kExtraBytesName};
};

// Steps 3 on of linking child to its computed parent, the class entered last.
void LinkToParent(ClassSymbol* child, ClassSymbol* parent, PathIndex const& path) {
  child->SetParent(parent);
  child->mInstanceSize = parent->mInstanceSize;
  child->mPropertyCount = parent->mPropertyCount;
  NumberProperties(child);
  AddExtraBytes(child, path.ExtraBytesOf(child));

  // Events never take over an ancestor's number, even under the same name.
  uint32_t events = parent->mEventCount;
  EventSymbolIterator it = child->IterateEvents();
  while (it.Next()) it.Value()->SetDispatchID(events++);
  child->mEventCount = events;

  for (unsigned int i = 0; i < parent->CountImplementedInterfaces(); ++i)
    child->InsertImplementedInterface(i, parent->GetImplementedInterface(i));

  NumberInheritedMethods(child, parent,
                         [&](MethodSymbol* m) { return path.Overridden(m, parent); });
}

}  // namespace

void miner::ComputeClassMetadata(std::vector<ClassSymbol*> const& classes, ModuleSymbol* module,
                                 ClassSymbol* firstParent) {
  // 1. The parent each class reached is to get: follow the links made and
  // the declared parents; a walk that meets itself closed a cycle, whose
  // classes get none and are reported.
  enum Mark { kOnWalk, kPlaced };
  std::unordered_map<ClassSymbol*, Mark> marks;
  std::unordered_map<ClassSymbol*, ClassSymbol*> parentOf;
  marks.reserve(classes.size());
  parentOf.reserve(classes.size());
  std::vector<ClassSymbol*> reached;
  reached.reserve(classes.size());
  std::vector<ClassSymbol*> walk;
  auto next = [&](ClassSymbol* c) {
    if (ClassSymbol* linked = c->GetParent()) return linked;
    if (firstParent && !classes.empty() && c == classes[0]) return firstParent;
    return DeclaredParent(c);
  };
  for (ClassSymbol* start : classes) {
    QX_ASSERT(start);
    walk.clear();
    ClassSymbol* c = start;
    for (; c && !marks.count(c); c = next(c)) {
      marks[c] = kOnWalk;
      walk.push_back(c);
    }
    size_t cycleStart = walk.size();
    if (c && marks[c] == kOnWalk)
      while (walk[--cycleStart] != c) {
      }
    for (size_t i = 0; i < walk.size(); ++i) {
      marks[walk[i]] = kPlaced;
      reached.push_back(walk[i]);
      if (i < cycleStart) {
        parentOf[walk[i]] = i + 1 < walk.size() ? walk[i + 1] : c;
      } else {
        parentOf[walk[i]] = nullptr;
        if (miner::FirstReport(walk[i])) miner::ReportDeclarationError(kCircularInheritance, walk[i]);
      }
    }
  }

  // 2. Depth first down from each root: a class is computed after its parent,
  // with the path above it in the index.
  std::unordered_map<ClassSymbol*, std::vector<ClassSymbol*>> children;
  children.reserve(reached.size());
  for (ClassSymbol* c : reached)
    if (ClassSymbol* parent = parentOf[c]) children[parent].push_back(c);
  PathIndex path;
  struct Frame {
    ClassSymbol* c;
    std::vector<ClassSymbol*> const* children;
    size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](ClassSymbol* c) {
    path.Enter(c);
    auto found = children.find(c);
    stack.push_back(Frame{c, found == children.end() ? nullptr : &found->second, 0});
  };
  for (ClassSymbol* root : reached) {
    if (parentOf[root]) continue;
    ComputeBaseClass(root, module);
    enter(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (!top.children || top.next == top.children->size()) {
        path.Leave();
        stack.pop_back();
        continue;
      }
      ClassSymbol* child = (*top.children)[top.next++];
      if (!child->GetParent()) LinkToParent(child, top.c, path);
      enter(child);  // invalidates top
    }
  }
}

void InheritMethods(ClassSymbol* child, ClassSymbol* parent) {
  QX_ASSERT(parent);
  NumberInheritedMethods(child, parent, [parent](MethodSymbol* m) {
    return LocateOverriddenMethod(m, parent->LookupMethods(m->Name(), kAllMethods));
  });
}

void ComputeBaseClass(ClassSymbol* c, ModuleSymbol* module) {
  (void)module;
  QX_ASSERT(c);
  if (CountersComputed(c) || c->GetParent()) return;
  {
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) {
      MethodSymbol* method = it.Value();
      if (method->GetDispatchMethod() == MethodSymbol::Vtable)
        method->SetDispatchID(c->mVtableCount++);
      else if (method->GetDispatchMethod() == MethodSymbol::Normal)
        method->SetDispatchID(c->mNormalCount++);
    }
  }
  {
    EventSymbolIterator it = c->IterateEvents();
    while (it.Next()) it.Value()->SetDispatchID(c->mEventCount++);
  }
  NumberProperties(c);
  AddExtraBytes(c, c->LookupConstant(string(kExtraBytesName)));
}

void ComputeInheritance(ClassSymbol* child, ClassSymbol* parent, ModuleSymbol* module) {
  QX_ASSERT(child);
  if (!parent || child->GetParent()) return;
  miner::ComputeClassMetadata({child}, module, parent);
}
