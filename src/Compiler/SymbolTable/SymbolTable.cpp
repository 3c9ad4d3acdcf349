// Symbols and the hashed symbol table: open addressing with linear probing
// over chain heads, grown before the index is half full of symbols.
#include "Compiler/SymbolTable/SymbolTable.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Cloned symbols tell the compile in progress which units it depends on.
void RecordUse(Symbol const* sym) {
  // A walk that has run out passes null here, and look-ups also run with no compile in progress,
  // so both are tested.
  if (gContext && sym) gContext->RecordDependency(sym->SourceUnit());
}

}  // namespace

SourceUnitDependencyLink::SourceUnitDependencyLink(string const& unitID, string const& unitInfo,
                                                   SourceUnitDependencyLink* next)
    : mTouched(false), mUnitID(unitID), mUnitInfo(unitInfo), mNextLink(next) {
  QX_ASSERT(unitID.Length() > 0);
}

Symbol::Symbol(string const& name)
    : mName(name),
      mHash(Hash(name)),
      mSourceUnit(nullptr),
      mLine(current_line()),
      mOwner(nullptr),
      mNextInTable(nullptr),
      mNextSameName(nullptr) {}

Symbol::Symbol(Symbol const& other, SourceUnitDependencyLink* unit)
    : mName(other.mName),
      mHash(other.mHash),
      mSourceUnit(unit),
      mLine(other.mLine),
      mOwner(nullptr),
      mNextInTable(nullptr),
      mNextSameName(nullptr) {
  QX_ASSERT(nullptr == other.mSourceUnit);
}

bool Symbol::IsA(int) const { return false; }

// SymbolTable clears mOwner just before it deletes a symbol. Deleting one still held by a table
// would leave its index and chains pointing at freed memory.
Symbol::~Symbol() { QX_ASSERT(nullptr == mOwner); }

namespace {

// Each byte as the hash takes it (signed, a-z folded to A-Z), so that the
// loop over a name is a load and a multiply-add per byte.
struct HashBytes {
  int8_t value[256];
  constexpr HashBytes() : value() {
    for (int b = 0; b < 256; ++b) {
      // Bytes from 128 up become negative (200 gives -56), so they never fall in the a-z range and
      // only ASCII letters are folded.
      int c = b < 128 ? b : b - 256;
      if (c >= 'a' && c <= 'z') c -= 32;
      value[b] = static_cast<int8_t>(c);
    }
  }
};
constexpr HashBytes kHashBytes;

}  // namespace

// "ab" and "AB" both give 65 * 31 + 66 = 2081. The unsigned arithmetic wraps on long names, and a
// negative byte value is sign-extended before it is added.
uint32_t Symbol::Hash(string const& name) {
  uint32_t h = 0;
  unsigned char const* p = reinterpret_cast<unsigned char const*>(name.CString());
  unsigned char const* end = p + name.Length();
  for (; p != end; ++p) h = h * 31u + static_cast<uint32_t>(int32_t(kHashBytes.value[*p]));
  return h;
}

// mStarted separates the first call, which stays on the head, from later ones, which follow the
// chain. Once mCurrent is null it stays null, so further calls keep returning false; the set does
// not start over as a SymbolTableIterator does.
bool LookupSet::Next() {
  if (!mStarted) {
    mStarted = mCurrent != nullptr;
  } else if (mCurrent) {
    mCurrent = mCurrent->mNextSameName;
  } else {
    mStarted = false;
  }
  // Use is recorded on stepping, not in SymbolTable::Lookup, so a set that is never stepped marks
  // no unit.
  RecordUse(mCurrent);
  return mCurrent != nullptr;
}

SymbolTable::SymbolTable()
    : mInlineIndex(),
      mIndex(mInlineIndex),
      mIndexSize(kInitialIndexSize),
      mSymbolCount(0),
      mIndexedCount(0),
      mFirstSymbol(nullptr),
      mLastSymbol(nullptr),
      mIteratorLocks(0),
      mWatcher(nullptr) {}

SymbolTable::~SymbolTable() {
  QX_ASSERT(0 == mIteratorLocks);
  QX_ASSERT(mIndex);
  uint32_t deleted = 0;
  Symbol* sym = mFirstSymbol;
  while (sym) {
    Symbol* next = sym->mNextInTable;
    QX_ASSERT(sym->mOwner == this);
    sym->mOwner = nullptr;
    delete sym;
    ++deleted;
    sym = next;
  }
  QX_ASSERT(deleted == mSymbolCount);
  if (mIndex != mInlineIndex) delete[] mIndex;
}

void SymbolTable::Append(Symbol* item) {
  QX_ASSERT(0 == mIteratorLocks);
  QX_ASSERT(item);
  QX_ASSERT(nullptr == item->mOwner);

  item->mOwner = this;
  if (mLastSymbol) mLastSymbol->mNextInTable = item;
  // The item's mNextInTable is already null, from its constructor or from TakeAll, so the new tail
  // ends the list.
  mLastSymbol = item;
  if (!mFirstSymbol) mFirstSymbol = item;
  ++mSymbolCount;
}

void SymbolTable::Add(Symbol* item) {
  Append(item);
  // The load test counts symbols, not names, so a null slot always remains.
  if (mIndexedCount > mIndexSize / 2) EnlargeIndex();
  // With 17 slots the limit is 17 / 2 = 8, so the tenth indexed symbol finds a count of 9 and
  // doubles the index to 34 before it goes in.
  ++mIndexedCount;

  // The slot depends on mIndexSize, so it can only be worked out after a possible enlargement.
  uint32_t slot = item->mHash % mIndexSize;
  while (mIndex[slot] && !SameName(mIndex[slot], item->mHash, item->mName))
    slot = (slot + 1) % mIndexSize;
  // The new symbol takes over the slot and the former head, or null, follows it, which is what
  // makes chains run newest first.
  item->mNextSameName = mIndex[slot];
  mIndex[slot] = item;
  if (mWatcher) mWatcher->SymbolAdded(this, item);
}

// mIndexedCount stays as it is, since the symbol takes no slot. Iterators, TakeAll and the
// destructor still reach it through the insertion list.
void SymbolTable::AddHidden(Symbol* item) {
  Append(item);
  if (mWatcher) mWatcher->SymbolAdded(this, item);
}

SimpleVector<Symbol*> SymbolTable::TakeAll() {
  QX_ASSERT(0 == mIteratorLocks);
  QX_ASSERT(!mWatcher);
  SimpleVector<Symbol*> taken;
  taken.resize(mSymbolCount);
  for (Symbol* sym = mFirstSymbol; sym;) {
    Symbol* next = sym->mNextInTable;
    // Owner and links are cleared so that the symbol can be added to another table: Append asserts
    // a null owner and relies on a null mNextInTable.
    sym->mOwner = nullptr;
    sym->mNextInTable = nullptr;
    sym->mNextSameName = nullptr;
    taken.push_back(sym);
    sym = next;
  }
  for (uint32_t i = 0; i < mIndexSize; ++i) mIndex[i] = nullptr;
  mSymbolCount = 0;
  mIndexedCount = 0;
  mFirstSymbol = nullptr;
  mLastSymbol = nullptr;
  return taken;
}

void SymbolTable::Watch(SymbolTableWatcher* watcher) {
  QX_ASSERT(!watcher || !mWatcher);
  mWatcher = watcher;
  if (!watcher) return;
  // Follows the raw links, because stepping a SymbolTableIterator would record each symbol's unit
  // as used.
  for (Symbol* sym = mFirstSymbol; sym; sym = sym->mNextInTable) watcher->SymbolAdded(this, sym);
}

void SymbolTable::EnlargeIndex() {
  uint32_t newSize = mIndexSize * 2;
  Symbol** index = new Symbol*[newSize]();
  // Only chain heads move; the older symbols of a name hang from their head and come along. Each
  // head stands for a different name, so any free slot will do without comparing. A hash of 20
  // moves from slot 3 of 17 to slot 20 of 34.
  for (uint32_t i = 0; i < mIndexSize; ++i) {
    Symbol* head = mIndex[i];
    if (!head) continue;
    uint32_t slot = head->mHash % newSize;
    while (index[slot]) slot = (slot + 1) % newSize;
    index[slot] = head;
  }
  if (mIndex != mInlineIndex) delete[] mIndex;
  mIndex = index;
  mIndexSize = newSize;
}

// Whether the symbol bears the name (string equality). Equal texts of one
// tag have equal hashes, so a differing hash settles it without comparing;
// only texts of different tags, which equality may convert, are compared.
bool SymbolTable::SameName(Symbol const* sym, uint32_t hash, string const& name) {
  if (sym->mHash != hash && sym->mName.Encoding() == name.Encoding()) return false;
  return sym->mName == name;
}

LookupSet SymbolTable::Lookup(string const& name, uint32_t hash) const {
  uint32_t slot = hash % mIndexSize;
  // Symbols never leave the index one at a time, so probing has no gaps to step over and the first
  // null slot ends the search.
  while (mIndex[slot]) {
    if (SameName(mIndex[slot], hash, name)) return LookupSet(mIndex[slot]);
    slot = (slot + 1) % mIndexSize;
  }
  return LookupSet(nullptr);
}

Symbol* SymbolTable::LookupDeclaration(string const& name, string const& unitID,
                                       unsigned int line) const {
  LookupSet set = Lookup(name);
  // Each symbol stepped over is recorded as used too, not just the one returned.
  while (set.Next()) {
    Symbol* sym = set.Value();
    if (sym->SourceLine() != line) continue;
    if (sym->SourceUnit() && !(sym->SourceUnit()->mUnitID == unitID)) continue;
    return sym;  // the newest match when several share name, unit and line
  }
  return nullptr;
}

SymbolTableIterator::SymbolTableIterator(SymbolTable const* target)
    : mTarget(target), mCurrent(nullptr) {
  QX_ASSERT(target);
  ++mTarget->mIteratorLocks;
}

SymbolTableIterator::SymbolTableIterator(SymbolTableIterator const& other)
    : mTarget(other.mTarget), mCurrent(other.mCurrent) {
  QX_ASSERT(mTarget);
  ++mTarget->mIteratorLocks;
}

SymbolTableIterator::~SymbolTableIterator() {
  QX_ASSERT(mTarget);
  QX_ASSERT(mTarget->mIteratorLocks > 0);
  --mTarget->mIteratorLocks;
}

bool SymbolTableIterator::Next() {
  QX_ASSERT(mTarget);
  mCurrent = mCurrent ? mCurrent->mNextInTable : mTarget->mFirstSymbol;
  RecordUse(mCurrent);
  return mCurrent != nullptr;
}

bool TypeFilterIterator::Next(int kind) {
  // The base step records every symbol it reaches, so symbols of other kinds that are passed over
  // count as used as well.
  while (SymbolTableIterator::Next())
    if (Value()->IsA(kind)) return true;
  return false;
}
