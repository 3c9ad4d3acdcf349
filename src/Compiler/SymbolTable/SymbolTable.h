// Symbol, the base of every declaration, and SymbolTable, the hashed table
// that owns symbols, finds them by name without regard to ASCII case, keeps
// them in insertion order and chains the symbols of one name. Also the
// table iterators, the same-name LookupSet and SourceUnitDependencyLink, the
// record of one merged source unit that look-ups mark as used during a compile.
#pragma once

#include <cstdint>

#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class SymbolTable;

// One merged, named source unit. Look-ups during a compile touch it.
class SourceUnitDependencyLink {
 public:
  // unitID must not be empty; the link starts untouched.
  SourceUnitDependencyLink(string const& unitID, string const& unitInfo,
                           SourceUnitDependencyLink* next);
  void Touch() { mTouched = true; }
  bool Touched() const { return mTouched; }
  string UnitID() const { return mUnitID; }
  string UnitInfo() const { return mUnitInfo; }
  SourceUnitDependencyLink* NextLink() const { return mNextLink; }

  bool mTouched;
  string mUnitID;
  string mUnitInfo;
  SourceUnitDependencyLink* mNextLink;  // next older link of the global table's list
};

class Symbol {
 public:
  // Symbol kinds answered by IsA; a class answers its own and its bases' kinds.
  enum {
    kVariable = 0,
    kParameter = 1,
    kConstant = 3,
    kMethod = 4,
    kProperty = 5,
    kTypeSymbol = 6,
    kObjectTypeSymbol = 7,
    kClass = 8,
    kInterface = 9,
    kDelegate = 10,
    kStructure = 11,
    kEnum = 12,
    kModule = 13,
    kUnitSymbolTable = 14,
    kGlobalSymbolTable = 15,
    kStructureField = 16
  };

  // Takes the lexer's current line; unowned, no source unit.
  explicit Symbol(string const& name);
  // Clone base: name, hash and line of other, the given unit (may be null).
  // other must not be a clone itself.
  Symbol(Symbol const& other, SourceUnitDependencyLink* unit);
  Symbol(Symbol const&) = delete;
  Symbol& operator=(Symbol const&) = delete;

  virtual bool IsA(int kind) const;
  // Requires the symbol not to be in a table (only its table deletes it).
  virtual ~Symbol();

  string Name() const { return mName; }
  unsigned int SourceLine() const { return mLine; }
  SourceUnitDependencyLink* SourceUnit() const { return mSourceUnit; }
  SymbolTable* Owner() const { return mOwner; }

  // h = h * 31 + c over the bytes as signed chars, with a-z folded to A-Z.
  static uint32_t Hash(string const& name);

 protected:
  string mName;
  uint32_t mHash;
  SourceUnitDependencyLink* mSourceUnit;
  uint32_t mLine;

 private:
  friend class SymbolTable;
  friend class SymbolTableIterator;
  friend class LookupSet;
  SymbolTable* mOwner;
  Symbol* mNextInTable;   // insertion order
  Symbol* mNextSameName;  // next older symbol of the same name
};

// The symbols of one name, newest first. Holds no lock.
class LookupSet {
 public:
  explicit LookupSet(Symbol* head) : mCurrent(head), mStarted(false) {}
  // Steps to the next symbol (the head on the first call).
  bool Next();
  // The current symbol; null before the first step and after the end.
  Symbol* Value() const { return mStarted ? mCurrent : nullptr; }

 private:
  Symbol* mCurrent;
  bool mStarted;
};

// Told of the symbols of the tables it watches, as they are added.
class SymbolTableWatcher {
 public:
  virtual void SymbolAdded(SymbolTable const* table, Symbol const* item) = 0;

 protected:
  ~SymbolTableWatcher() = default;
};

class SymbolTable {
 public:
  SymbolTable();
  // Deletes every symbol; no iterator may be live.
  virtual ~SymbolTable();
  SymbolTable(SymbolTable const&) = delete;
  SymbolTable& operator=(SymbolTable const&) = delete;

  // Takes ownership; no iterator may be live and item must be unowned.
  void Add(Symbol* item);
  // The same for a symbol no look-up asks for (a name no source can write,
  // reached through its node): kept in order, but left out of the name index.
  void AddHidden(Symbol* item);
  // The chain of name (empty when there is none).
  LookupSet Lookup(string const& name) const { return Lookup(name, Symbol::Hash(name)); }
  // The same with the name's hash (Symbol::Hash) already at hand, for a
  // look-up that goes through several tables.
  LookupSet Lookup(string const& name, uint32_t hash) const;
  // The symbol of that name made on that line of that unit; a symbol without
  // a source unit matches any unit. Null when none.
  Symbol* LookupDeclaration(string const& name, string const& unitID, unsigned int line) const;

  // Hands every symbol over, unowned, in insertion order (the list's
  // element i is the table's symbol i), leaving the table empty.
  SimpleVector<Symbol*> TakeAll();

  // The watcher (one at most, null for none) is told of the symbols already
  // there in insertion order, then of each one added; telling touches no unit.
  void Watch(SymbolTableWatcher* watcher);

  unsigned int Count() const { return mSymbolCount; }
  unsigned int IndexSize() const { return mIndexSize; }

 private:
  friend class SymbolTableIterator;
  void EnlargeIndex();
  void Append(Symbol* item);
  static bool SameName(Symbol const* sym, uint32_t hash, string const& name);

  // The first index lives in the table itself: most tables (a method's
  // scope, a class's members) never outgrow it, and a compile makes
  // thousands of them.
  static constexpr uint32_t kInitialIndexSize = 17;
  Symbol* mInlineIndex[kInitialIndexSize];
  Symbol** mIndex;
  uint32_t mIndexSize;
  uint32_t mSymbolCount;
  uint32_t mIndexedCount;  // of those, the ones in the index
  Symbol* mFirstSymbol;
  Symbol* mLastSymbol;
  mutable uint32_t mIteratorLocks;
  SymbolTableWatcher* mWatcher;
};

// Walks a table in insertion order; holds an iterator lock on it while it
// lives, so the table refuses Add meanwhile. After the last symbol Next is
// false and the walk starts over.
class SymbolTableIterator {
 public:
  explicit SymbolTableIterator(SymbolTable const* target);
  // A copy holds its own lock.
  SymbolTableIterator(SymbolTableIterator const& other);
  SymbolTableIterator& operator=(SymbolTableIterator const&) = delete;
  ~SymbolTableIterator();

  bool Next();
  Symbol* Value() const { return mCurrent; }

 private:
  SymbolTable const* mTarget;
  Symbol* mCurrent;
};

// Steps only to symbols of one kind (IsA).
class TypeFilterIterator : public SymbolTableIterator {
 public:
  using SymbolTableIterator::SymbolTableIterator;
  bool Next(int kind);
};

// Typed iterators. Templates, so the symbol classes they return need to be
// complete only where an iterator is stepped.
template <class T, int Kind>
class KindSymbolIterator : public TypeFilterIterator {
 public:
  using TypeFilterIterator::TypeFilterIterator;
  bool Next() { return TypeFilterIterator::Next(Kind); }
  T* Value() const { return static_cast<T*>(TypeFilterIterator::Value()); }
};

// Methods, split by whether their dispatch method is Event.
template <class M, bool kEvents>
class DispatchSymbolIterator : public TypeFilterIterator {
 public:
  using TypeFilterIterator::TypeFilterIterator;
  bool Next() {
    while (TypeFilterIterator::Next(Symbol::kMethod))
      if ((Value()->GetDispatchMethod() == M::Event) == kEvents) return true;
    return false;
  }
  M* Value() const { return static_cast<M*>(TypeFilterIterator::Value()); }
};

class MethodSymbol;
class PropertySymbol;
class ConstantSymbol;
class TypeSymbol;
class ModuleSymbol;
class StructureFieldSymbol;

using MethodSymbolIterator = DispatchSymbolIterator<MethodSymbol, false>;
using EventSymbolIterator = DispatchSymbolIterator<MethodSymbol, true>;
using PropertySymbolIterator = KindSymbolIterator<PropertySymbol, Symbol::kProperty>;
using ConstantSymbolIterator = KindSymbolIterator<ConstantSymbol, Symbol::kConstant>;
using TypeSymbolIterator = KindSymbolIterator<TypeSymbol, Symbol::kTypeSymbol>;
using ModuleSymbolIterator = KindSymbolIterator<ModuleSymbol, Symbol::kModule>;
using FieldSymbolIterator = KindSymbolIterator<StructureFieldSymbol, Symbol::kStructureField>;
