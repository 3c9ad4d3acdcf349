// SrcContext: the compilation context of the one compile in progress, reached
// through gContext (null between compiles). It owns the literal pool
// (TacLiteralPool), the current local table and the list of all local tables,
// the top-level code, the block stack, the language options, labels, shared
// storage operands, the static data blocks made during translation and the
// error flag.
// Relies on the TAC model, semantic nodes, local tables and the block stack.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Compiler/InterRep.h"
#include "Compiler/LanguageOptions.h"
#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/SymbolTable.h"
#include "Compiler/Frontend/BlockContext.h"
#include "Universal/IntMap.h"
#include "Universal/SimpleVector.h"
#include "Universal/stringmap.h"
#include "Universal/stringset.h"

class CompilerDelegate;
class InheritedMethodViews;
struct JumpRecords;
struct StructureComponents;
struct TryRecords;
class SemCode;
class StaticDataBlock;

// Int32 constants by value. The small non-negative ones (every label number,
// most counts and offsets) sit in a table indexed by value, so that a source
// of a million labels is not a million scattered hash entries; the rest are
// hashed. The table is at most four times the entries it holds, plus a page.
class Int32LiteralMap {
 public:
  bool GetEntry(int key, TacAddr*& value) const {
    if (key >= 0 && static_cast<size_t>(key) < mDense.size() && mDense[key]) {
      value = mDense[key];
      return true;
    }
    return mSparse.GetEntry(key, value);
  }
  // Replaces the value of an existing key, else adds an entry.
  void AddEntry(int key, TacAddr* value) {
    if (key >= 0 && !mSparse.HasEntry(key) &&
        static_cast<size_t>(key) < 4 * (size_t(mDenseCount) + 1024)) {
      if (static_cast<size_t>(key) >= mDense.size()) mDense.resize(size_t(key) + 1);
      if (!mDense[key]) ++mDenseCount;
      mDense[key] = value;
      return;
    }
    mSparse.AddEntry(key, value);
  }
  void RemoveEntry(int key) {
    if (key >= 0 && static_cast<size_t>(key) < mDense.size() && mDense[key]) {
      mDense[key] = nullptr;
      --mDenseCount;
      return;
    }
    mSparse.RemoveEntry(key);
  }

 private:
  std::vector<TacAddr*> mDense;
  uint32_t mDenseCount = 0;
  IntMap<TacAddr*> mSparse;
};

// One shared operand per constant; owns every operand it or the context makes.
class TacLiteralPool {
 public:
  TacLiteralPool() = default;
  // Deletes every owned operand.
  virtual ~TacLiteralPool();
  TacLiteralPool(TacLiteralPool const&) = delete;
  TacLiteralPool& operator=(TacLiteralPool const&) = delete;

  // The String constant of the text (exact bytes; one per distinct text).
  TacAddr const* GetLiteral(string text);
  // Int32/UInt32: interned by the low 32 bits; Int64/UInt64: new each call;
  // other types are a broken invariant.
  TacAddr const* GetLiteral(long long value, SimpleDataType type);
  // Interned for undeclared Int32, String and Boolean; new otherwise.
  TacAddr const* GetLiteral(IRValue const& value, IRDataType const& type);

  // Takes ownership of an operand made elsewhere in the context.
  TacAddr* Own(TacAddr* addr);

  SimpleVector<TacAddr*> mOwnedAddrs;
  Int32LiteralMap mInt32Literals;
  IntMap<TacAddr*> mUInt32Literals;
  StringMapCase<TacAddr*> mStringLiterals;
};

class SrcContext : public TacLiteralPool {
 public:
  // Only one context may exist at a time; it becomes gContext.
  SrcContext();
  // Clears gContext, deletes the blocks still held and every semantic node.
  ~SrcContext() override;

  // The next label number (1 first in each compile).
  unsigned long NewLabel() { return mLabelCounter++; }
  // The label of a source label name (case-insensitive), made on first use.
  TacAddr const* NamedLabel(string name);

  // Static storage of a link name; the first request fixes its type.
  TacAddr const* GetStaticSymbolAddr(IRDataType const& type, string const& linkName);
  // An object field by name, offset and type: one operand per field.
  TacAddr const* GetObjectSymbolAddr(IRDataType const& type, string const& name,
                                     unsigned int offset);

  // A new named static data block in the context's byte order, kept until moved.
  StaticDataBlock* MakeStaticDataBlock(string name);
  // Appends every block in the order made and gives them up to the target's owner.
  void MoveStaticDataBlocks(SimpleVector<StaticDataBlock*>* target);

  // Marks the unit as used by this compile; null is ignored.
  void RecordDependency(SourceUnitDependencyLink* link) {
    if (link) link->Touch();
  }
  // The global table's used units into target; nothing when no global table is open.
  void CopyDependencyList(StringMap<string>* target);
  // Whether a look-up can mark a unit as used: the open global table holds
  // dependency links (named units were merged). Without them every symbol's
  // unit is null and recording is a no-op.
  bool RecordsDependencies();

  // Stand-in symbols of blocks whose declaration the pre-pass did not make
  // (classes, properties: Classes; modules: Modules), so the block stack
  // stays balanced. First, so that they go last.
  std::vector<std::unique_ptr<Symbol>> mPlaceholders;
  std::vector<std::unique_ptr<Symbol>> mUnrecordedModules;
  CompilerDelegate* mDelegate;
  LocalSymbolTable* mSymbols;
  Ref<LocalSymbolTableList> mLocalTables;
  SemCode* mMainBody;
  LocalSymbolTable* mMainFrame = nullptr;  // the main body's stack frame, once made
  StringMap<string> mInitializers;
  StringMap<string> mFinalizers;
  BlockContextList blocks;
  uint32_t mIfDepth;
  SimpleVector<bool> mIfStates;
  SymbolTable mImplicitDelegateTypes;
  SemCode* mInvokerStubs;
  StringSet mInvokerStubNames;
  // "Class:Interface" of each interface implementation made, so an
  // interface listed twice by one class gets its table once.
  StringSet mInterfaceImplementations;
  LanguageOptions mOptions;
  SimpleVector<LanguageOptions> mOptionStack;
  bool mNoTopLevelWrapper;
  bool mBigEndian;
  string mUnitName;
  bool mStaticClassData;
  bool mRestrictedMode;
  bool mErrorFlag;
  uint32_t mLabelCounter;
  StringMap<TacAddr*> mLabelsByName;  // source labels, case-insensitive
  SimpleVector<TacAddr*> mLabelAddrs;  // their constants, owned
  // Labels placed and GoTo statements waiting for theirs (FlowControlStructures).
  std::shared_ptr<JumpRecords> mJumps;
  // The Try statements open, with their handlers' variables (Exceptions).
  std::shared_ptr<TryRecords> mTries;
  // Class method look-ups kept for this compile (InheritedMethodViews).
  std::shared_ptr<InheritedMethodViews> mMethodViews;
  // Which structures hold each other, as far as asked (Structures).
  std::shared_ptr<StructureComponents> mStructureComponents;
  // Constants outside methods whose Const line was compiled (Declarations).
  std::unordered_set<Symbol const*> mConstantsDeclared;
  // Names of the methods and constants of every class (SymbolUtilities).
  std::shared_ptr<StringSet> mClassMemberNames;
  StringMap<TacAddr*> mObjectSymbolAddrs;
  StringMap<TacAddr*> mStaticSymbolAddrs;
  SimpleVector<StaticDataBlock*> mStaticDataBlocks;
};

// The context of the compile in progress; null between compiles.
extern SrcContext* gContext;
