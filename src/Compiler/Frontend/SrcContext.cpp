// The compilation context (see SrcContext.h): construction and teardown
// order, the literal pool, labels, shared storage operands, static data
// blocks and the dependency export.
#include "Compiler/Frontend/SrcContext.h"

#include "Compiler/BackEnds/codestorage.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

// Holds the state of one compile and owns the operands that it hands out by pointer. The
// constructor publishes the context through gContext and the destructor withdraws it, so contexts
// cannot overlap. Pooled lookups search a map and, on a miss, create the operand, give it to an
// owning list and record it under its key. Those pointers end with the context, whereas static
// data blocks can pass to another owner through MoveStaticDataBlocks.
SrcContext* gContext = nullptr;

// --- TacLiteralPool

TacLiteralPool::~TacLiteralPool() {
  // The maps hold the same pointers without owning them; each operand is freed once, through this
  // list.
  for (unsigned long i = 0; i < mOwnedAddrs.size(); ++i) delete mOwnedAddrs[i];
}

TacAddr* TacLiteralPool::Own(TacAddr* addr) {
  mOwnedAddrs.push_back(addr);
  return addr;
}

TacAddr const* TacLiteralPool::GetLiteral(string text) {
  TacAddr* addr = nullptr;
  if (mStringLiterals.GetEntry(text, addr)) return addr;
  addr = Own(new ConstAddr(text));
  mStringLiterals.AddEntry(text, addr);
  return addr;
}

TacAddr const* TacLiteralPool::GetLiteral(long long value, SimpleDataType type) {
  TacAddr* addr = nullptr;
  switch (type) {
    case kSInt32Type: {
      // Cut to 32 bits before the lookup: 4294967295 becomes key -1. The unsigned case forms the
      // same key but has its own map, so the two types do not share an operand.
      int key = static_cast<int>(static_cast<int32_t>(value));
      if (mInt32Literals.GetEntry(key, addr)) return addr;
      addr = Own(new ConstAddr(static_cast<long>(key)));
      mInt32Literals.AddEntry(key, addr);
      return addr;
    }
    case kUInt32Type: {
      int key = static_cast<int>(static_cast<int32_t>(value));
      if (mUInt32Literals.GetEntry(key, addr)) return addr;
      IRValue v;
      v.uSInt32 = static_cast<int32_t>(key);
      addr = Own(new ConstAddr(v, IRDataType(kUInt32Type)));
      mUInt32Literals.AddEntry(key, addr);
      return addr;
    }
    case kSInt64Type:
    case kUInt64Type:
      // Not pooled: equal 64-bit values get separate operands, so different pointers can stand for
      // the same value.
      return Own(new ConstAddr(IRValue::SInt64(value), IRDataType(type)));
    default:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown integer type");
      return nullptr;
  }
}

TacAddr const* TacLiteralPool::GetLiteral(IRValue const& value, IRDataType const& type) {
  // A type with a declaration skips the pool, because a pooled operand carries only the plain type
  // and the declaration would be lost.
  if (!type.Declaration()) {
    switch (type.GetMainType()) {
      case kSInt32Type:
        return GetLiteral(static_cast<long long>(value.uSInt32), kSInt32Type);
      case kStringType:
        return GetLiteral(value.uString);
      case kBooleanType:
        return value.uSInt32 ? gTacTrue : gTacFalse;
      default:
        break;
    }
  }
  return Own(new ConstAddr(value, type));
}

// --- SrcContext

SrcContext::SrcContext()
    : mDelegate(nullptr),
      mSymbols(nullptr),
      mMainBody(nullptr),
      mIfDepth(0),
      mInvokerStubs(nullptr),
      mNoTopLevelWrapper(false),
      mBigEndian(false),
      mStaticClassData(false),
      mRestrictedMode(false),
      mErrorFlag(false),
      mLabelCounter(1) {
  QX_ASSERT(NULL == gContext);
  // Nodes made outside any compile (the declaration pre-pass) are not
  // reachable from this one; sweep them so a long-running host does not
  // collect them.
  SemBase::PostCompileCleanup();
  mSymbols = new StaticSymbolTable(string());
  mLocalTables.BindNewObject(new LocalSymbolTableList());
  mLocalTables->AddTable(mSymbols);
  // Made after the sweep above, which clears nodes left from before this compile.
  mMainBody = SemCode::New(IRDataType(), nullptr);
  gContext = this;
}

SrcContext::~SrcContext() {
  if (gContext == this) gContext = nullptr;
  // Blocks already moved out are no longer in this list and stay alive.
  for (unsigned long i = 0; i < mStaticDataBlocks.size(); ++i) delete mStaticDataBlocks[i];
  mStaticDataBlocks.deleteAll();
  SemBase::PostCompileCleanup();
  for (unsigned long i = 0; i < mLabelAddrs.size(); ++i) delete mLabelAddrs[i];
}

TacAddr const* SrcContext::NamedLabel(string name) {
  TacAddr* label = nullptr;
  if (mLabelsByName.GetEntry(name, label)) return label;
  // The number is drawn on first use, so a jump translated before its label and the label itself
  // get the same operand.
  label = new ConstAddr(static_cast<long>(NewLabel()));
  mLabelsByName.AddEntry(name, label);
  mLabelAddrs.push_back(label);
  return label;
}

TacAddr const* SrcContext::GetStaticSymbolAddr(IRDataType const& type, string const& linkName) {
  TacAddr* addr = nullptr;
  // The link name alone is the key: the operand keeps the type given at the first request.
  if (mStaticSymbolAddrs.GetEntry(linkName, addr)) return addr;
  addr = Own(new SymbolAddr(kStaticDataStorage, type, linkName, 0));
  mStaticSymbolAddrs.AddEntry(linkName, addr);
  return addr;
}

TacAddr const* SrcContext::GetObjectSymbolAddr(IRDataType const& type, string const& name,
                                               unsigned int offset) {
  TacAddr* first = nullptr;
  bool known = mObjectSymbolAddrs.GetEntry(name, first);
  // If a name was first seen at offset 8, a request at offset 16 fails this test and gets a new
  // operand, while the map keeps the first one.
  if (known && first->StorageOffset() == offset && first->GetType() == type) return first;
  // A field declared twice (reported) is two fields: each keeps its type and offset.
  TacAddr* addr = Own(new SymbolAddr(kObjectDataStorage, type, name, offset));
  if (!known) mObjectSymbolAddrs.AddEntry(name, addr);
  return addr;
}

StaticDataBlock* SrcContext::MakeStaticDataBlock(string name) {
  QX_ASSERT(name.Length());
  StaticDataBlock* block = new StaticDataBlock(mBigEndian ? 1 : 0);
  block->mName = name;
  mStaticDataBlocks.push_back(block);
  return block;
}

void SrcContext::MoveStaticDataBlocks(SimpleVector<StaticDataBlock*>* target) {
  QX_ASSERT(target);
  for (unsigned long i = 0; i < mStaticDataBlocks.size(); ++i)
    target->push_back(mStaticDataBlocks[i]);
  // Empties the list so that the destructor does not delete blocks the target now holds.
  mStaticDataBlocks.deleteAll();
}

void SrcContext::CopyDependencyList(StringMap<string>* target) {
  Symbol* root = blocks.Root();
  // Without a root table the target stays as it was.
  if (root) static_cast<GlobalSymbolTable*>(root)->CopyDependencyList(target);
}

bool SrcContext::RecordsDependencies() {
  Symbol* root = blocks.Root();
  return root && static_cast<GlobalSymbolTable*>(root)->mDependencies != nullptr;
}
