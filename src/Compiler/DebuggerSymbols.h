// Debug symbol tables: the records a source-level debugger shows (variables of
// method scopes, properties of classes and modules, structure fields, enum
// elements), a module's debug data (DebuggerCodeModuleData) and a linked
// program's debug symbols (DebuggerSymbols) with its line tables, frame words
// and function ranges. Every table owns what it holds.
// Relies on the foundation containers, Ref and the module format's line table
// and function block.
#pragma once

#include <cstdint>

#include "Compiler/BackEnds/CodeOffsetToLineIndex.h"
#include "Compiler/SmartRef.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"
#include "Universal/stringmap.h"

class CodeModule;
class FunctionBlock;

// Storage classes of the records (the first three as the compiler's own).
enum : uint32_t {
  kDebugStaticStorage = 0,
  kDebugStackStorage = 1,
  kDebugFieldStorage = 2,
  kDebugStructureFieldStorage = 3
};

struct DebuggerSymbol {
  // A new record: strings empty, flags false, numbers 0; the caller owns it.
  static DebuggerSymbol* New();
  // A new copy of other (not null): name, type text, link name, computed flag,
  // then the getter fields of a computed symbol or the storage fields of a stored one.
  static DebuggerSymbol* Clone(DebuggerSymbol const* other);

  string mTypeName;
  string mName;
  bool mIsComputed = false;
  string mGetterLinkName;
  uint32_t mPropertyOffset = 0;
  uint32_t mStorageClass = 0;
  uint32_t mOffset = 0;
  uint32_t mSize = 0;
  string mLinkName;
  bool mIsReference = false;
};

class DebuggerSymbolTable {
 public:
  // A new empty table; the caller owns it.
  static DebuggerSymbolTable* New(string const& name);
  // Deletes every symbol (shadowed names included), the index and the sub-tables.
  ~DebuggerSymbolTable();
  DebuggerSymbolTable(DebuggerSymbolTable const&) = delete;
  DebuggerSymbolTable& operator=(DebuggerSymbolTable const&) = delete;

  string Name() const { return mName; }
  unsigned long Count() const { return mSymbols.size(); }
  // The symbol at index (insertion order), index < Count().
  DebuggerSymbol* Item(unsigned long index) const { return mSymbols[index]; }

  // Appends and takes ownership of a non-null symbol; the name index must not exist yet.
  void AddEntry(DebuggerSymbol* symbol);
  // Looks the name up without regard to case (the last symbol of a name wins);
  // builds the name index on first use, after which the table takes no more symbols.
  bool GetEntry(string const& name, DebuggerSymbol*& out);
  // An iterator over the name index (built if needed) in first-added order;
  // the caller deletes it, or the table does when it dies.
  StringMapIterator<DebuggerSymbol*>* NewIterator();
  // Appends a clone of each of parent's symbols (not null), in parent's order.
  void Inherit(DebuggerSymbolTable const* parent);
  // Moves source's symbols (not null) to the end of this table; source is left
  // empty and keeps its name and sub-tables. The name index must not exist yet.
  void Merge(DebuggerSymbolTable* source);
  // A deep copy: names, lines, symbol clones and sub-table copies; the caller owns it.
  DebuggerSymbolTable* Clone() const;
  // Places each stored static symbol at its offset by link name; a static
  // symbol whose link name is missing is deleted. Other symbols stay.
  // Sub-tables (nested modules) are placed the same way. An index built
  // earlier is rebuilt when symbols go, which deletes its open iterators.
  void AdjustStaticSymbols(StringMap<unsigned int> const& offsets);

  // Takes ownership of a non-null nested table.
  void AddSubtable(DebuggerSymbolTable* table);
  bool HasIndex() const { return mInternalMapPtr != nullptr; }

  StringMap<DebuggerSymbol*>* mInternalMapPtr = nullptr;
  SimpleVector<DebuggerSymbol*> mSymbols;
  string mUnitName;
  uint32_t mStartLine = 0;
  uint32_t mEndLine = 0;
  string mSuperclassName;
  SimpleVector<DebuggerSymbolTable*> mSubtables;
  string mName;

 private:
  explicit DebuggerSymbolTable(string const& name) : mName(name) {}
  void BuildIndex();
};

struct DebuggerEnumValue {
  string mName;
  int64_t mValue = 0;
};

class DebuggerEnum {
 public:
  DebuggerEnum() = default;
  virtual ~DebuggerEnum() = default;
  DebuggerEnum(DebuggerEnum const&) = delete;
  DebuggerEnum& operator=(DebuggerEnum const&) = delete;

  // A new copy of name, element size and values; the caller owns it.
  DebuggerEnum* Clone() const;
  void AddValue(string const& name, int64_t value);

  string mName;
  string mUnused;  // never filled, never cloned
  uint32_t mElementSize = 0;
  SimpleVector<DebuggerEnumValue> mValues;
};

class DebuggerCodeModuleData {
 public:
  DebuggerCodeModuleData() = default;
  // Deletes every table and enum it holds.
  virtual ~DebuggerCodeModuleData();
  DebuggerCodeModuleData(DebuggerCodeModuleData const&) = delete;
  DebuggerCodeModuleData& operator=(DebuggerCodeModuleData const&) = delete;

  // Adds deep copies of everything source (not null) holds; an entry of the
  // same name is replaced and deleted. A class table without a name is a
  // broken invariant. source is left unchanged.
  void Merge(DebuggerCodeModuleData* source);

  // Each adds under the name, deleting an entry it replaces; the value must not be null.
  void AddClassTable(string const& name, DebuggerSymbolTable* table);
  void AddModuleTable(string const& name, DebuggerSymbolTable* table);
  void AddStructTable(string const& name, DebuggerSymbolTable* table);
  void AddDelegateTable(string const& name, DebuggerSymbolTable* table);
  void AddEnum(string const& name, DebuggerEnum* value);
  // Appends a method-scope table (not null).
  void AddLocalTable(DebuggerSymbolTable* table);

  // Nothing recorded at all.
  bool IsEmpty() const;

  SimpleVector<DebuggerSymbolTable*> localSymbols;
  StringMap<DebuggerSymbolTable*> classSymbols;
  StringMap<DebuggerSymbolTable*> moduleSymbols;
  StringMap<DebuggerSymbolTable*> structSymbols;
  StringMap<DebuggerEnum*> enumSymbols;
  StringMap<DebuggerSymbolTable*> delegateSymbols;
};

// The module's debug data, made on first request and owned by the module.
DebuggerCodeModuleData* ModuleDebugData(CodeModule* module);

struct LinkedContainerEntry {
  uint32_t offset = 0;  // start of the function in the linked code
  uint32_t length = 0;  // the function's code length
};

class DebuggerSymbols {
 public:
  // A new, empty object bound to a Ref (count 1).
  static Ref<DebuggerSymbols> New();
  // Deletes every line-table clone, then the maps and the module data.
  virtual ~DebuggerSymbols();
  DebuggerSymbols(DebuggerSymbols const&) = delete;
  DebuggerSymbols& operator=(DebuggerSymbols const&) = delete;

  // The linker's record of one function about to be appended at linkedOffset:
  // its range, a clone of its line table (offsets stay relative to the
  // function) and its debug word, all under the function's name.
  void RecordFunction(FunctionBlock const* function, unsigned int linkedOffset);
  // The end of a successful link: merges the module's data (not null), then
  // places the static symbols of module, class and method-scope tables.
  void FinishLink(DebuggerCodeModuleData* moduleData);
  // Keeps a line table (not null) under name, deleting one it replaces.
  void AddLineTable(string const& name, CodeOffsetToLineIndex* table);

  DebuggerCodeModuleData mModuleData;
  StringMap<CodeOffsetToLineIndex*> lineTables;
  struct {
    StringMap<unsigned int> mMap;
  } frameOffsets;
  StringMap<LinkedContainerEntry> functionRanges;
  StringMap<unsigned int> staticOffsets;
  uint32_t mUnused = 0;

 private:
  DebuggerSymbols() = default;
};
