// Local scopes and variable storage (see LocalSymbolTable.h): link IDs,
// stack-frame layout, Static mode, block twins and outward look-ups.
#include "Compiler/SymbolTable/LocalSymbolTable.h"

#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Universal/ObjectPool.h"
#include "Universal/assertToDebugStr.h"

// Link ID and offset start empty and zero here. The table that creates the variable fills them in
// through its PrepareVariable, so neither means anything before that call.
VariableSymbol::VariableSymbol(string const& name, IRDataType const& type,
                               StorageClass storageClass)
    : Symbol(name),
      mStorage(storageClass, type, string(), 0),
      mInitializationAllowed(true),
      mFinalizationAllowed(true),
      mUserVisible(true) {}

// Blocks come from a pool sized for exactly this class, so a larger derived class would trip the
// assert. Operator delete must hand the block back to the same pool.
void* VariableSymbol::operator new(size_t bytes) {
  QX_ASSERT(bytes == sizeof(VariableSymbol));
  return PoolOf<VariableSymbol>().Allocate();
}

void VariableSymbol::operator delete(void* p) { PoolOf<VariableSymbol>().Free(p); }

void VariableSymbol::ComputeLinkID(string const& scope) {
  mStorage.mLinkID = QualifyName(scope, mName);
}

// Returns the first offset past this variable, which the caller passes in for the next one. If
// StorageAlign turns offset 5 into 8 and the type takes 4 bytes, mOffset becomes 8 and the result
// is 12.
unsigned long VariableSymbol::AllocateStorage(unsigned long offset) {
  mStorage.mOffset = GetType().StorageAlign(static_cast<unsigned int>(offset));
  return mStorage.mOffset + GetType().StorageSize();
}

// Copies the whole storage record once, so the shadow must already have been prepared; later
// changes to either symbol do not reach the other.
void VariableSymbol::CloneStorage(VariableSymbol* shadow) {
  QX_ASSERT(shadow);
  mStorage = shadow->mStorage;
}

LocalSymbolTable::LocalSymbolTable(string const& name, StorageClass mode)
    : mName(name),
      mStartLine(0),
      mEndLine(0),
      mStorageMode(mode),
      mDeclarationMode(0),
      mNext(nullptr),
      mListIndex(-1) {}

LocalSymbolTable::~LocalSymbolTable() = default;

// The mode is read when a variable is created, so a switch affects only variables added
// afterwards.
void LocalSymbolTable::StaticStorageMode() { mStorageMode = kStaticDataStorage; }
void LocalSymbolTable::NormalStorageMode() {}
void LocalSymbolTable::WeakDeclarationMode() { mDeclarationMode = MethodSymbol::WeakLinkedAddress; }
void LocalSymbolTable::ObjCDeclarationMode() { mDeclarationMode = MethodSymbol::ObjCMsgSend; }
void LocalSymbolTable::NormalDeclarationMode() { mDeclarationMode = MethodSymbol::Normal; }

VariableSymbol* LocalSymbolTable::AddVariable(string name, IRDataType const& type) {
  // PrepareVariable runs before the symbol enters mSymbols, so a variable that a look-up finds
  // already has its storage settled.
  VariableSymbol* variable = new VariableSymbol(name, type, mStorageMode);
  PrepareVariable(variable);
  mSymbols.Add(variable);
  return variable;
}

// Hidden variables go through the same PrepareVariable and so take up storage like others; only
// the way they enter mSymbols differs.
VariableSymbol* LocalSymbolTable::AddHiddenVariable(string const& name, IRDataType const& type) {
  VariableSymbol* variable = new VariableSymbol(name, type, mStorageMode);
  PrepareVariable(variable);
  mSymbols.AddHidden(variable);
  return variable;
}

// Searches from this scope outwards, so the nearest variable wins. On failure neither output is
// written; table may be null, variable may not.
bool LocalSymbolTable::LookupVariable(string name, LocalSymbolTable** table,
                                      VariableSymbol** variable) {
  uint32_t const hash = Symbol::Hash(name);
  for (LocalSymbolTable* t = this; t; t = t->mNext) {
    LookupSet set = t->mSymbols.Lookup(name, hash);
    while (set.Next()) {
      // A constant or method of the same name does not end the search: an outer variable stays
      // visible behind it.
      if (!set.Value()->IsA(Symbol::kVariable)) continue;
      *variable = static_cast<VariableSymbol*>(set.Value());
      if (table) *table = t;
      return true;
    }
  }
  return false;
}

void LocalSymbolTable::AddConstant(ConstantSymbol* constant) {
  QX_ASSERT(constant);
  mSymbols.Add(constant);
}

ConstantSymbol* LocalSymbolTable::LookupConstant(string name) {
  uint32_t const hash = Symbol::Hash(name);
  for (LocalSymbolTable* t = this; t; t = t->mNext) {
    LookupSet set = t->mSymbols.Lookup(name, hash);
    while (set.Next())
      if (set.Value()->IsA(Symbol::kConstant)) return static_cast<ConstantSymbol*>(set.Value());
  }
  return nullptr;
}

void LocalSymbolTable::AddMethod(MethodSymbol* method) {
  QX_ASSERT(method);
  // Overwrites whatever dispatch method the symbol had with the table's current declaration mode.
  method->SetDispatchMethod(static_cast<MethodSymbol::DispatchMethod>(mDeclarationMode));
  mSymbols.Add(method);
}

// Returns a null Ref, not an empty list, when nothing matches, because the list is made at the
// first hit. Methods of all scopes are gathered; an inner one does not hide an outer one.
Ref<SimpleVector<MethodSymbol*> > LocalSymbolTable::LookupMethods(string name,
                                                                  MethodFilter filter) {
  // Outermost first: collect the chain, then walk it backwards.
  SimpleVector<LocalSymbolTable*> chain;
  for (LocalSymbolTable* t = this; t; t = t->mNext) chain.push_back(t);
  Ref<SimpleVector<MethodSymbol*> > found;
  // The index is unsigned, so it is tested before it is decremented: with three tables the body
  // sees 2, 1, 0 and then stops without wrapping.
  for (unsigned long i = chain.size(); i-- > 0;) {
    LookupSet set = chain[i]->mSymbols.Lookup(name);
    while (set.Next()) {
      if (!set.Value()->IsA(Symbol::kMethod)) continue;
      MethodSymbol* method = static_cast<MethodSymbol*>(set.Value());
      if (!method->MatchesFilter(filter)) continue;
      if (!found) found.BindNewObject(new SimpleVector<MethodSymbol*>());
      found->push_back(method);
    }
  }
  return found;
}

// Must run before variables are added, since link IDs are built from mQualifiedName and blocks
// need mNext. The enclosing table must itself be active already, or its qualified name would be
// missing from this one.
void LocalSymbolTable::Activate(LocalSymbolTable* enclosing, unsigned int line) {
  mNext = enclosing;
  mStartLine = line;
  mQualifiedName = enclosing ? QualifyName(enclosing->mQualifiedName, mName) : mName;
}

LocalSymbolTable* LocalSymbolTable::Deactivate(unsigned int line) {
  mEndLine = line;
  // mNext is left in place, so outward look-ups from this table still work after the scope is
  // closed.
  return mNext;
}

void StaticSymbolTable::PrepareVariable(VariableSymbol* variable) {
  variable->ComputeLinkID(mQualifiedName);
}

MethodSymbolTable::MethodSymbolTable(MethodSymbol* method)
    : LocalSymbolTable(MangledMethodName(method, string()), kStackDataStorage), mFrameSize(0) {}

void* MethodSymbolTable::operator new(size_t bytes) {
  QX_ASSERT(bytes == sizeof(MethodSymbolTable));
  return PoolOf<MethodSymbolTable>().Allocate();
}

void MethodSymbolTable::operator delete(void* p) { PoolOf<MethodSymbolTable>().Free(p); }

void MethodSymbolTable::PrepareVariable(VariableSymbol* variable) {
  StorageClass storage = variable->GetStorageClass();
  // A frame variable's link ID serves only debug data: made when asked for.
  // A method's Static data is global data: its scope carries a mark that no
  // property's link name holds ("%" is not part of any name), so a module or
  // class named like the method cannot lend its fields the same storage.
  if (storage == kStackDataStorage)
    variable->DeferLinkID(mQualifiedName);
  else
    variable->ComputeLinkID(storage == kStaticDataStorage ? mQualifiedName + string("%") : mQualifiedName);
  QX_ASSERT_AT(storage == kStaticDataStorage || storage == kStackDataStorage, __FILE__, __LINE__,
               "illegal storage class for method variable");
  // mFrameSize is the running end of the frame: each stack variable is placed from there and moves
  // it on. Static variables leave it unchanged.
  if (mStorageMode == kStackDataStorage) {
    mFrameSize = static_cast<uint32_t>(variable->AllocateStorage(mFrameSize));
  } else {
    // A Static variable lives once for the program: the method neither
    // initializes nor finalizes it on each call.
    variable->ProhibitInitialization();
    variable->ProhibitFinalization();
  }
}

void ObjectSymbolTable::PrepareVariable(VariableSymbol* variable) {
  variable->ComputeLinkID(mQualifiedName);
}

static uint32_t sBlockTableCounter = 0;

BlockSymbolTable::BlockSymbolTable()
    : LocalSymbolTable(string(), kStackDataStorage), mBlockNumber(sBlockTableCounter++) {}

void BlockSymbolTable::PrepareVariable(VariableSymbol* variable) {
  QX_ASSERT(variable);
  QX_ASSERT(mNext);
  // The twin carries the storage in the enclosing scope; its name cannot be
  // written in a script (it holds a blank), so only the block sees its variable.
  string twinName = variable->Name() + string(" ") + ultohexa(mBlockNumber);
  // If the enclosing table is a block too, this call makes a further twin there, and so on
  // outwards until a table that is not a block assigns the storage. A variable two blocks deep in
  // a method thus has three symbols sharing one frame slot.
  VariableSymbol* shadow = mNext->AddVariable(twinName, variable->GetType());
  QX_ASSERT(shadow);
  variable->CloneStorage(shadow);
  // The enclosing table may have forbidden these for a Static variable; the block's symbol must
  // follow, or it would be initialized or finalized on each pass.
  if (!shadow->InitializationAllowed()) variable->ProhibitInitialization();
  if (!shadow->FinalizationAllowed()) variable->ProhibitFinalization();
  shadow->HideFromUser();
}

// Storage is assigned by the enclosing table, so the switch has to happen there first; the block
// then copies the resulting mode.
void BlockSymbolTable::StaticStorageMode() {
  QX_ASSERT(mNext);
  mNext->StaticStorageMode();
  mStorageMode = mNext->mStorageMode;
}

void BlockSymbolTable::NormalStorageMode() {
  QX_ASSERT(mNext);
  mNext->NormalStorageMode();
  mStorageMode = mNext->mStorageMode;
}

bool BlockSymbolTable::IsMethodTable() const {
  QX_ASSERT(mNext);
  return mNext->IsMethodTable();
}

bool BlockSymbolTable::IsObjectTable() const {
  QX_ASSERT(mNext);
  return mNext->IsObjectTable();
}

// Unlike the queries above, this accepts a block with no enclosing table, which is then its own
// root.
LocalSymbolTable* BlockSymbolTable::Root() { return mNext ? mNext->Root() : this; }

bool LocalVariableIterator::Next() {
  while (mIterator.Next()) {
    if (mIterator.Value()->IsA(Symbol::kVariable)) {
      mCurrent = static_cast<VariableSymbol*>(mIterator.Value());
      return true;
    }
  }
  mCurrent = nullptr;
  return false;
}

// The list owns its tables. AddTable's refusal to enter the same table twice is what keeps this
// loop from deleting one twice.
LocalSymbolTableList::~LocalSymbolTableList() {
  for (unsigned long i = 0; i < mTables.size(); ++i) delete mTables[i];
}

unsigned long LocalSymbolTableList::AddTable(LocalSymbolTable* table) {
  QX_ASSERT(table);
  // The remembered index is only a hint: it counts only if that slot of this list really holds the
  // table. A table whose index 3 came from another list is appended here and given a new index.
  if (table->mListIndex >= 0 && static_cast<unsigned long>(table->mListIndex) < mTables.size() &&
      mTables[table->mListIndex] == table)
    return static_cast<unsigned long>(table->mListIndex);
  mTables.push_back(table);
  table->mListIndex = static_cast<long>(mTables.size() - 1);
  return mTables.size() - 1;
}

LocalSymbolTable* LocalSymbolTableList::GetTable(unsigned long index) const {
  QX_ASSERT(index < mTables.size());
  return mTables[index];
}
