// Global declarations: the unit table a source unit's pre-pass fills, and
// the global table one compile works on, with the merge that clones a unit
// into it (or takes an unnamed unit's methods and constants over) and the
// export of the units the compile's look-ups used.
// The symbol classes themselves are in MemberSymbols.h and TypeSymbols.h.
#pragma once

#include <unordered_map>
#include <vector>

#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/stringmap.h"

// The top-level declarations of one source unit, named by the unit's ID.
class UnitSymbolTable : public ModuleSymbol {
 public:
  explicit UnitSymbolTable(string const& unitID) : ModuleSymbol(unitID) {}

  bool IsA(int kind) const override { return kind == kUnitSymbolTable || ModuleSymbol::IsA(kind); }
  // Everything the unit declares, without scope keywords.
  string MakePrototype() const;
  // A unit is never printed as a member: always a broken invariant.
  string MakePrototype(GlobalSymbol* container) const override;
};

// For each name hash, the positions (ascending) of the top-level modules
// whose member tables hold a symbol whose name has that hash. A scan over the
// modules meets nothing of a name in any other module, so the global look-ups
// visit only these, in the same order, and find and touch the same symbols.
class TopLevelMemberIndex : public SymbolTableWatcher {
 public:
  TopLevelMemberIndex() = default;
  TopLevelMemberIndex(TopLevelMemberIndex const&) = delete;
  TopLevelMemberIndex& operator=(TopLevelMemberIndex const&) = delete;
  // Stops watching the modules' tables.
  ~TopLevelMemberIndex();

  // Indexes module's members, now and as they are added, under position.
  void AddModule(ModuleSymbol* module, uint32_t position);
  // Positions of the modules that may hold name; empty when none.
  std::vector<uint32_t> const& ModulesHolding(string const& name) const;

  void SymbolAdded(SymbolTable const* table, Symbol const* item) override;

 private:
  std::unordered_map<uint32_t, std::vector<uint32_t>> mByHash;
  std::unordered_map<SymbolTable const*, uint32_t> mPositions;
  std::vector<ModuleSymbol*> mWatched;
};

// The unnamed root module of one compile.
class GlobalSymbolTable : public ModuleSymbol {
 public:
  GlobalSymbolTable();
  // Deletes the dependency links, then (with the member table) every symbol.
  ~GlobalSymbolTable() override;

  bool IsA(int kind) const override {
    return kind == kGlobalSymbolTable || ModuleSymbol::IsA(kind);
  }
  // The global table is never printed as a member: always a broken invariant.
  string MakePrototype(GlobalSymbol* container) const override;

  // Own member first, else the first scope-0 member of the top-level modules
  // in the order they were added; nested modules are not searched.
  PropertySymbol* LookupProperty(string const& name) const override;
  ConstantSymbol* LookupConstant(string const& name) const override;
  TypeSymbol* LookupType(string const& name) const override;
  // Own methods, then each top-level module's scope-0 methods; null when none.
  MethodList LookupMethodsRecursive(string const& name, MethodFilter filter) const override;
  // Also records the module as top-level.
  void AddModule(ModuleSymbol* module) override;

  // Clones every declaration of unit into this table; a named unit gets a
  // dependency link carrying unitInfo. The caller keeps and deletes unit.
  void MergeUnitSymbols(UnitSymbolTable* unit, string const& unitInfo);
  // The same merge of an unnamed unit, in the same order, that takes the
  // unit's methods and constants over rather than copying them; the unit is
  // left empty (what was copied or not merged is deleted with it).
  void AdoptUnitSymbols(UnitSymbolTable* unit);
  // Replaces target's entries with unit ID -> unit info of every unit used
  // since the last export, and marks them unused again.
  void CopyDependencyList(StringMap<string>* target);

  SourceUnitDependencyLink* mDependencies;  // newest first; owned
  SimpleVector<ModuleSymbol*> mModules;     // owned by the member table; only AddModule grows it
  TopLevelMemberIndex mModuleIndex;         // positions in mModules

 private:
  Symbol* LookupGlobal(string const& name, int kind) const;
  void TakeDeclarations(UnitSymbolTable* unit, SourceUnitDependencyLink* link, bool adopt);
};
