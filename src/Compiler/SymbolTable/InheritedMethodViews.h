// InheritedMethodViews: what ClassSymbol::LookupMethods finds, and the
// entries of each class's method table, remembered for the compile in
// progress, so that a look-up in a class deep in a long chain costs its own
// methods and not a walk of every ancestor. A class's view of
// one name and filter is built from its parent's view and kept; a name that
// no class declares a method of is answered at once. The compilation context
// owns it; every change a look-up depends on (a method added to an owner, a
// parent linked or cleared) forgets what was kept (NoteClassShapeChange).
// Used only while no merged unit carries dependency links: a kept answer
// meets no symbol again, and such units want every meeting recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Universal/stringset.h"

class ClassSymbol;

// Every change a class look-up result depends on calls this.
void NoteClassShapeChange();

// Whether c's chain is short enough for unoptimised builds to check what is
// kept against a walk of it.
bool ShortChain(ClassSymbol const* c);

class InheritedMethodViews {
 public:
  // The views of the compile in progress, or null: outside a compile, or
  // when its global table has dependency links.
  static InheritedMethodViews* ForCurrentCompile();

  // ClassSymbol::LookupMethods of c (own methods first, private ones too,
  // then the ancestors' non-private ones that nothing nearer overrides).
  MethodList Lookup(ClassSymbol const* c, string const& name, MethodFilter filter);

  // The method-table entries of c: every number of a method of dispatch
  // method 1 once, with its most derived implementation, in the order a walk
  // from c up the chain meets them (c's own methods in member order first).
  std::vector<MethodSymbol*> const& MethodSlots(ClassSymbol const* c);

 private:
  // One method of a view; marked when it repeats the slot of an earlier
  // method of the same class and that class is the first of the view with
  // methods of the name (a nearer class with methods makes it a repeat).
  struct Entry {
    MethodSymbol* mMethod;
    bool mRepeatInFirstClass;
  };
  using View = std::shared_ptr<std::vector<Entry> const>;
  struct Key {
    ClassSymbol const* mClass;
    uint32_t mFilter;
    uint32_t mHash;
    string mName;
    bool operator==(Key const& other) const;
  };
  struct KeyHash {
    size_t operator()(Key const& k) const;
  };

  explicit InheritedMethodViews(uint32_t epoch) : mEpoch(epoch) {}
  // The non-private methods of c and its ancestors in look-up order, as a
  // look-up that starts at c and is not asked by c sees them.
  View ViewOf(ClassSymbol const* c, string const& name, MethodFilter filter);
  bool AnyClassHasMethodNamed(string const& name);

  uint32_t mEpoch;
  std::unordered_map<Key, View, KeyHash> mViews;
  bool mNamesCollected = false;
  StringSet mMethodNames;  // of every class of the compile, events included
  View mEmpty = std::make_shared<std::vector<Entry> const>();
  std::unordered_map<ClassSymbol const*, std::vector<MethodSymbol*>> mSlots;
};
