// Debug symbol tables: record cloning, the tables' lazily built name index,
// inheritance, static-symbol placement, the merge of module debug data and the
// linked program's debug symbols.
#include "Compiler/DebuggerSymbols.h"

#include <memory>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/FunctionBlock.h"
#include "Universal/assertToDebugStr.h"

// ---- DebuggerSymbol ----

DebuggerSymbol* DebuggerSymbol::New() { return new DebuggerSymbol(); }

DebuggerSymbol* DebuggerSymbol::Clone(DebuggerSymbol const* other) {
  QX_ASSERT(other);
  DebuggerSymbol* copy = new DebuggerSymbol();
  copy->mName = other->mName;
  copy->mTypeName = other->mTypeName;
  copy->mLinkName = other->mLinkName;
  copy->mIsComputed = other->mIsComputed;
  // Only the fields of the copied kind are carried over; the other kind's keep the defaults of a
  // new record. A cloned computed symbol therefore has storage class 0, the same number as
  // kDebugStaticStorage, so code must test mIsComputed before it trusts the storage class.
  if (other->mIsComputed) {
    copy->mGetterLinkName = other->mGetterLinkName;
    copy->mPropertyOffset = other->mPropertyOffset;
  } else {
    copy->mStorageClass = other->mStorageClass;
    copy->mOffset = other->mOffset;
    copy->mSize = other->mSize;
    copy->mIsReference = other->mIsReference;
  }
  return copy;
}

// ---- DebuggerSymbolTable ----

DebuggerSymbolTable* DebuggerSymbolTable::New(string const& name) {
  return new DebuggerSymbolTable(name);
}

DebuggerSymbolTable::~DebuggerSymbolTable() {
  // Walk the symbol list, not the index: the index holds only the last
  // symbol of each name and would leak the shadowed ones.
  for (unsigned long i = 0; i < mSymbols.size(); ++i) delete mSymbols[i];
  // The index only borrows the symbols, which the loop above has already deleted through the list
  // that owns them.
  delete mInternalMapPtr;
  for (unsigned long i = 0; i < mSubtables.size(); ++i) delete mSubtables[i];
}

void DebuggerSymbolTable::BuildIndex() {
  // A second call keeps the existing index, so a caller that wants a rebuild must delete it and
  // null the pointer first.
  if (mInternalMapPtr) return;
  mInternalMapPtr = new StringMap<DebuggerSymbol*>();
  for (unsigned long i = 0; i < mSymbols.size(); ++i)
    mInternalMapPtr->AddEntry(mSymbols[i]->mName, mSymbols[i]);
}

void DebuggerSymbolTable::AddEntry(DebuggerSymbol* symbol) {
  QX_ASSERT(symbol);
  // A symbol appended after the index was built would sit in mSymbols but never be found by
  // GetEntry or the iterator.
  QX_ASSERT(!mInternalMapPtr);
  mSymbols.push_back(symbol);
}

bool DebuggerSymbolTable::GetEntry(string const& name, DebuggerSymbol*& out) {
  BuildIndex();
  return mInternalMapPtr->GetEntry(name, out);
}

StringMapIterator<DebuggerSymbol*>* DebuggerSymbolTable::NewIterator() {
  BuildIndex();
  return mInternalMapPtr->NewIterator();
}

void DebuggerSymbolTable::Inherit(DebuggerSymbolTable const* parent) {
  QX_ASSERT(parent);
  QX_ASSERT(!mInternalMapPtr);
  // Counted first, so a table inheriting from itself copies its symbols once.
  unsigned long count = parent->mSymbols.size();
  // Clones are needed because each table deletes its own symbols. AddEntry takes ownership of each
  // clone; the parent's sub-tables are not inherited.
  for (unsigned long i = 0; i < count; ++i) AddEntry(DebuggerSymbol::Clone(parent->mSymbols[i]));
}

void DebuggerSymbolTable::Merge(DebuggerSymbolTable* source) {
  QX_ASSERT(source);
  QX_ASSERT(!mInternalMapPtr);
  // The pointers change owner; a table merged into itself would own them twice.
  if (source == this) return;
  for (unsigned long i = 0; i < source->mSymbols.size(); ++i) mSymbols.push_back(source->mSymbols[i]);
  // Empties the list without deleting the symbols, which now belong to this table; left in place,
  // they would be deleted again by source's destructor.
  source->mSymbols.deleteAll();
  // Source's index still points at the symbols that moved away. With it gone, source can take new
  // symbols, and its next lookup indexes whatever it then holds.
  delete source->mInternalMapPtr;
  source->mInternalMapPtr = nullptr;
}

// The name index is not copied, so a clone can still take symbols, inherit or merge even when the
// original no longer can.
DebuggerSymbolTable* DebuggerSymbolTable::Clone() const {
  DebuggerSymbolTable* copy = New(mName);
  copy->mUnitName = mUnitName;
  copy->mStartLine = mStartLine;
  copy->mEndLine = mEndLine;
  copy->mSuperclassName = mSuperclassName;
  for (unsigned long i = 0; i < mSymbols.size(); ++i)
    copy->mSymbols.push_back(DebuggerSymbol::Clone(mSymbols[i]));
  for (unsigned long i = 0; i < mSubtables.size(); ++i)
    copy->mSubtables.push_back(mSubtables[i]->Clone());
  return copy;
}

void DebuggerSymbolTable::AdjustStaticSymbols(StringMap<unsigned int> const& offsets) {
  bool removed = false;
  // Runs from the end so that a removal at i only disturbs positions already visited. With three
  // symbols i takes 2, 1, 0; with none the test fails before the unsigned counter could be used as
  // an index.
  for (unsigned long i = mSymbols.size(); i-- > 0;) {
    DebuggerSymbol* symbol = mSymbols[i];
    // The computed flag comes first because a computed symbol's storage class stays at 0, which
    // would read as static and get the property deleted for want of an offset.
    if (symbol->mIsComputed || symbol->mStorageClass != kDebugStaticStorage) continue;
    unsigned int offset = 0;
    // With an entry "a.b" of 64 in offsets, the static symbol whose link name is "a.b" gets
    // mOffset 64. The display name plays no part in the match.
    if (offsets.GetEntry(symbol->mLinkName, offset)) {
      symbol->mOffset = offset;
    } else {
      mSymbols.deleteIdx(i);
      delete symbol;
      removed = true;
    }
  }
  // An index built earlier would point at the deleted symbols.
  if (removed && mInternalMapPtr) {
    delete mInternalMapPtr;
    mInternalMapPtr = nullptr;
    // Rebuilding keeps HasIndex true and the table closed to additions. It can also uncover a
    // shadowed symbol: if the later of two symbols named "x" was removed, lookups now find the
    // earlier one.
    BuildIndex();
  }
  // A nested module's statics would otherwise never be placed.
  for (unsigned long i = 0; i < mSubtables.size(); ++i) mSubtables[i]->AdjustStaticSymbols(offsets);
}

void DebuggerSymbolTable::AddSubtable(DebuggerSymbolTable* table) {
  QX_ASSERT(table);
  // A table nested in itself would send Clone and AdjustStaticSymbols into endless recursion.
  QX_ASSERT(table != this);
  mSubtables.push_back(table);
}

// ---- DebuggerEnum ----

DebuggerEnum* DebuggerEnum::Clone() const {
  DebuggerEnum* copy = new DebuggerEnum();
  copy->mName = mName;
  copy->mElementSize = mElementSize;
  copy->mValues = mValues;
  return copy;
}

void DebuggerEnum::AddValue(string const& name, int64_t value) {
  DebuggerEnumValue v;
  v.mName = name;
  v.mValue = value;
  mValues.push_back(v);
}

// ---- DebuggerCodeModuleData ----

namespace {

// For maps that own what they point to: emptying such a map frees its entries but not the objects
// behind them.
template <class T>
void DeleteValues(StringMap<T*>& map) {
  StringMapIterator<T*>* it = map.NewIterator();
  T* value = nullptr;
  while (it->Next(value)) delete value;
  // The iterator is closed before the entries it walks are dropped.
  delete it;
  map.DeleteAll();
}

// A replaced value would otherwise leak.
template <class T>
void ReplaceEntry(StringMap<T*>& map, string const& name, T* value) {
  QX_ASSERT(value);
  T* old = nullptr;
  bool had = map.GetEntry(name, old);
  map.AddEntry(name, value);
  // The map already holds the new value here, so it never keeps a deleted pointer. Adding the same
  // pointer again under its name must not delete it, hence the comparison.
  if (had && old != value) delete old;
}

// Deep copies of every table of source under its key.
void MergeTables(StringMap<DebuggerSymbolTable*>& target,
                 StringMap<DebuggerSymbolTable*>& source, bool requireName) {
  // Held so that a failed name test does not leave the iterator open.
  std::unique_ptr<StringMapIterator<DebuggerSymbolTable*>> it(source.NewIterator());
  DebuggerSymbolTable* table = nullptr;
  while (it->Next(table)) {
    if (requireName) QX_ASSERT(table->Name().Length() > 0);
    // The copy is filed under the table's own name, whatever key the source map used, and it is
    // complete before ReplaceEntry deletes a table of that name in target.
    ReplaceEntry(target, table->Name(), table->Clone());
  }
}

}  // namespace

DebuggerCodeModuleData::~DebuggerCodeModuleData() {
  DeleteValues(classSymbols);
  DeleteValues(structSymbols);
  DeleteValues(moduleSymbols);
  for (unsigned long i = 0; i < localSymbols.size(); ++i) delete localSymbols[i];
  DeleteValues(enumSymbols);
  DeleteValues(delegateSymbols);
}

void DebuggerCodeModuleData::Merge(DebuggerCodeModuleData* source) {
  QX_ASSERT(source);
  // Counted first, so data merged into itself is copied once.
  unsigned long localCount = source->localSymbols.size();
  // Method scopes are appended without matching names, unlike the maps below: merging two local
  // tables into three leaves five.
  for (unsigned long i = 0; i < localCount; ++i)
    localSymbols.push_back(source->localSymbols[i]->Clone());
  MergeTables(classSymbols, source->classSymbols, true);
  MergeTables(structSymbols, source->structSymbols, false);
  MergeTables(moduleSymbols, source->moduleSymbols, false);
  StringMapIterator<DebuggerEnum*>* it = source->enumSymbols.NewIterator();
  DebuggerEnum* value = nullptr;
  while (it->Next(value)) ReplaceEntry(enumSymbols, value->mName, value->Clone());
  delete it;
  MergeTables(delegateSymbols, source->delegateSymbols, false);
}

void DebuggerCodeModuleData::AddClassTable(string const& name, DebuggerSymbolTable* table) {
  ReplaceEntry(classSymbols, name, table);
}

void DebuggerCodeModuleData::AddModuleTable(string const& name, DebuggerSymbolTable* table) {
  ReplaceEntry(moduleSymbols, name, table);
}

void DebuggerCodeModuleData::AddStructTable(string const& name, DebuggerSymbolTable* table) {
  ReplaceEntry(structSymbols, name, table);
}

void DebuggerCodeModuleData::AddDelegateTable(string const& name, DebuggerSymbolTable* table) {
  ReplaceEntry(delegateSymbols, name, table);
}

void DebuggerCodeModuleData::AddEnum(string const& name, DebuggerEnum* value) {
  ReplaceEntry(enumSymbols, name, value);
}

void DebuggerCodeModuleData::AddLocalTable(DebuggerSymbolTable* table) {
  QX_ASSERT(table);
  localSymbols.push_back(table);
}

bool DebuggerCodeModuleData::IsEmpty() const {
  return localSymbols.size() == 0 && classSymbols.Count() == 0 && moduleSymbols.Count() == 0 &&
         structSymbols.Count() == 0 && enumSymbols.Count() == 0 && delegateSymbols.Count() == 0;
}

DebuggerCodeModuleData* ModuleDebugData(CodeModule* module) {
  QX_ASSERT(module);
  if (!module->DebugData()) module->SetDebugData(new DebuggerCodeModuleData());
  return module->DebugData();
}

// ---- DebuggerSymbols ----

Ref<DebuggerSymbols> DebuggerSymbols::New() {
  Ref<DebuggerSymbols> symbols;
  symbols.BindNewObject(new DebuggerSymbols());
  return symbols;
}

// The other maps hold plain values, and mModuleData deletes its own tables, so only the line
// tables need explicit deletion.
DebuggerSymbols::~DebuggerSymbols() { DeleteValues(lineTables); }

void DebuggerSymbols::AddLineTable(string const& name, CodeOffsetToLineIndex* table) {
  ReplaceEntry(lineTables, name, table);
}

void DebuggerSymbols::RecordFunction(FunctionBlock const* function, unsigned int linkedOffset) {
  QX_ASSERT(function);
  LinkedContainerEntry range;
  range.offset = linkedOffset;
  // A function of length 40 linked at 100 covers 100 to 139; offset 8 in its line table then means
  // 108 in the linked code.
  range.length = function->Length();
  functionRanges.AddEntry(function->mName, range);
  // AddLineTable takes ownership, so it gets a clone and the function block keeps its own table.
  AddLineTable(function->mName, function->mLineIndex.Clone());
  frameOffsets.mMap.AddEntry(function->mName, function->mDebugWord);
}

// staticOffsets must be filled before this call, since a static symbol without an entry there is
// deleted from the tables.
void DebuggerSymbols::FinishLink(DebuggerCodeModuleData* moduleData) {
  QX_ASSERT(moduleData);
  // Merging makes deep copies, so the placement below changes only this object's tables and the
  // module's own data keeps its symbols as they were.
  mModuleData.Merge(moduleData);
  DebuggerSymbolTable* table = nullptr;
  StringMapIterator<DebuggerSymbolTable*>* it = mModuleData.moduleSymbols.NewIterator();
  while (it->Next(table)) table->AdjustStaticSymbols(staticOffsets);
  delete it;
  it = mModuleData.classSymbols.NewIterator();
  while (it->Next(table)) table->AdjustStaticSymbols(staticOffsets);
  delete it;
  // Method-scope tables live in a list rather than a map, so they are reached by index. Structure
  // and delegate tables are left as merged.
  for (unsigned long i = 0; i < mModuleData.localSymbols.size(); ++i)
    mModuleData.localSymbols[i]->AdjustStaticSymbols(staticOffsets);
}
