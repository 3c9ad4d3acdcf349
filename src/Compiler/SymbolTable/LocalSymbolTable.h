// Local scopes: VariableSymbol with its storage, the abstract LocalSymbolTable
// and its kinds (StaticSymbolTable for the global scope and modules,
// MethodSymbolTable for method bodies with their stack frames,
// ObjectSymbolTable for class and structure bodies, BlockSymbolTable for
// nested statement blocks), LocalVariableIterator, and LocalSymbolTableList,
// the compile's list of every scope, which owns them.
// Relies on the symbol table (SymbolTable.h), the member symbols
// (GlobalSymbolTable.h) and link names (Frontend/NameMangler.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compiler/InterRep.h"
#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/SymbolTable.h"
#include "Universal/SimpleVector.h"

// The largest frame, and the most argument bytes one call may push: the
// stack check at a method's entry keeps a margin far above it, so no single
// step moves the stack past what was checked. The translators check the
// frame's named variables and the calls' arguments, the code generator the
// frame it lays out.
constexpr unsigned long kMaxStackStepBytes = 64 * 1024;


class VariableSymbol : public Symbol {
 public:
  // Empty link ID, offset 0; initialization, finalization and visibility allowed.
  VariableSymbol(string const& name, IRDataType const& type, StorageClass storageClass);
  // Every temporary of a compile is one: they come from a pool.
  static void* operator new(size_t bytes);
  static void operator delete(void* p);
  bool IsA(int kind) const override { return kind == kVariable || Symbol::IsA(kind); }

  // The link ID becomes scope.name (the name alone for an empty scope).
  void ComputeLinkID(string const& scope);
  // The same, made only when it is first asked for.
  void DeferLinkID(string const& scope) { mStorage.DeferLinkID(scope, mName); }
  // Places the variable at offset rounded up to its alignment; returns the end.
  unsigned long AllocateStorage(unsigned long offset);
  // Takes over the shadow's whole storage (must not be null).
  void CloneStorage(VariableSymbol* shadow);

  IRDataType const& GetType() const { return mStorage.mType; }
  // The storage as a TAC operand; lives as long as the variable.
  TacAddr const* GetAddr() const { return &mStorage; }
  string LinkID() const { return mStorage.LinkID(); }
  unsigned int StorageOffset() const { return mStorage.mOffset; }
  StorageClass GetStorageClass() const { return mStorage.mStorage; }

  void ProhibitInitialization() { mInitializationAllowed = false; }
  void ProhibitFinalization() { mFinalizationAllowed = false; }
  void HideFromUser() { mUserVisible = false; }
  bool InitializationAllowed() const { return mInitializationAllowed; }
  bool FinalizationAllowed() const { return mFinalizationAllowed; }
  bool UserVisible() const { return mUserVisible; }

  SymbolAddr mStorage;
  bool mInitializationAllowed;
  bool mFinalizationAllowed;
  bool mUserVisible;
};

class LocalSymbolTable {
 public:
  // Decides the storage of a new variable (and its link ID).
  virtual void PrepareVariable(VariableSymbol* variable) = 0;
  // Deletes every symbol added.
  virtual ~LocalSymbolTable();
  LocalSymbolTable(LocalSymbolTable const&) = delete;
  LocalSymbolTable& operator=(LocalSymbolTable const&) = delete;

  // Bytes of stack frame given out (method tables only; 0 elsewhere).
  virtual unsigned long GetTotalStorage() const { return 0; }
  // Of those, the bytes of expression temporaries, which the code generator
  // may lay out sharing slots; NoteTemporary counts one in the method's table.
  virtual unsigned long GetTemporaryStorage() const { return 0; }
  virtual void NoteTemporary(unsigned long bytes) { (void)bytes; }
  // Static makes new variables static data; Normal returns to the kind's own.
  virtual void StaticStorageMode();
  virtual void NormalStorageMode();
  // Dispatch method given to the methods added next.
  virtual void WeakDeclarationMode();
  virtual void ObjCDeclarationMode();
  virtual void NormalDeclarationMode();
  virtual bool IsMethodTable() const { return false; }
  virtual bool IsObjectTable() const { return false; }
  // The outermost table of the same storage (a block's method); else itself.
  virtual LocalSymbolTable* Root() { return this; }

  // A new prepared variable in this table; no duplicate test.
  VariableSymbol* AddVariable(string name, IRDataType const& type);
  // The same for a name no source can write, which no look-up asks for:
  // the variable is reached through what made it, never by its name.
  VariableSymbol* AddHiddenVariable(string const& name, IRDataType const& type);
  // The newest variable of the name here, else outward; table may be null.
  bool LookupVariable(string name, LocalSymbolTable** table, VariableSymbol** variable);
  // Local constants; look-up goes outward, null when none.
  void AddConstant(ConstantSymbol* constant);
  ConstantSymbol* LookupConstant(string name);
  // Local Declare methods; the method takes the table's declaration mode.
  void AddMethod(MethodSymbol* method);
  // Methods of the name passing the filter, outermost tables first, newest
  // first within one table; a null reference when none.
  Ref<SimpleVector<MethodSymbol*> > LookupMethods(string name, MethodFilter filter);

  // Becomes current inside enclosing (may be null) from the given line.
  void Activate(LocalSymbolTable* enclosing, unsigned int line);
  // Ends at the given line; returns the enclosing table.
  LocalSymbolTable* Deactivate(unsigned int line);

  string Name() const { return mName; }
  string QualifiedName() const { return mQualifiedName; }
  unsigned int StartLine() const { return mStartLine; }
  unsigned int EndLine() const { return mEndLine; }
  StorageClass StorageMode() const { return mStorageMode; }
  uint32_t DeclarationMode() const { return mDeclarationMode; }
  LocalSymbolTable* Enclosing() const { return mNext; }
  SymbolTable const& Symbols() const { return mSymbols; }

  string mName;
  uint32_t mStartLine;
  uint32_t mEndLine;
  StorageClass mStorageMode;
  uint32_t mDeclarationMode;  // a MethodSymbol::DispatchMethod
  LocalSymbolTable* mNext;
  SymbolTable mSymbols;
  string mQualifiedName;

 protected:
  LocalSymbolTable(string const& name, StorageClass mode);

 private:
  friend class LocalSymbolTableList;
  long mListIndex;  // position in the compile's list, -1 until recorded
};

class StaticSymbolTable : public LocalSymbolTable {
 public:
  explicit StaticSymbolTable(string const& name) : LocalSymbolTable(name, kStaticDataStorage) {}
  void PrepareVariable(VariableSymbol* variable) override;
  void NormalStorageMode() override { mStorageMode = kStaticDataStorage; }
};

class MethodSymbolTable : public LocalSymbolTable {
 public:
  explicit MethodSymbolTable(string const& name)
      : LocalSymbolTable(name, kStackDataStorage), mFrameSize(0) {}
  // Named by the method's link name without scope, so every overload has a
  // scope of its own and their Static variables never share storage.
  explicit MethodSymbolTable(MethodSymbol* method);
  // One per method body of a compile: they come from a pool.
  static void* operator new(size_t bytes);
  static void operator delete(void* p);
  void PrepareVariable(VariableSymbol* variable) override;
  unsigned long GetTotalStorage() const override { return mFrameSize; }
  unsigned long GetTemporaryStorage() const override { return mTemporaryBytes; }
  void NoteTemporary(unsigned long bytes) override { mTemporaryBytes += bytes; }
  void NormalStorageMode() override { mStorageMode = kStackDataStorage; }
  bool IsMethodTable() const override { return true; }

  uint32_t mFrameSize;
  unsigned long mTemporaryBytes = 0;
};

class ObjectSymbolTable : public LocalSymbolTable {
 public:
  explicit ObjectSymbolTable(string const& name) : LocalSymbolTable(name, kObjectDataStorage) {}
  void PrepareVariable(VariableSymbol* variable) override;
  void NormalStorageMode() override { mStorageMode = kObjectDataStorage; }
  bool IsObjectTable() const override { return true; }
};

// Keeps no storage: each variable gets a hidden twin in the enclosing table.
class BlockSymbolTable : public LocalSymbolTable {
 public:
  BlockSymbolTable();
  void PrepareVariable(VariableSymbol* variable) override;
  void StaticStorageMode() override;
  void NormalStorageMode() override;
  bool IsMethodTable() const override;
  bool IsObjectTable() const override;
  LocalSymbolTable* Root() override;

  uint32_t mBlockNumber;  // unique per block table of the process; names the twins
};

// The variables of one table in insertion order.
class LocalVariableIterator {
 public:
  explicit LocalVariableIterator(LocalSymbolTable* table) : mIterator(&table->mSymbols) {}
  // Steps to the next variable; false at the end.
  bool Next();
  // The current variable; null before the first step.
  VariableSymbol* Value() const { return mCurrent; }

 private:
  SymbolTableIterator mIterator;
  VariableSymbol* mCurrent = nullptr;
};

// Every table of one compile; table 0 is the root. Owns and deletes them.
class LocalSymbolTableList {
 public:
  LocalSymbolTableList() = default;
  virtual ~LocalSymbolTableList();
  LocalSymbolTableList(LocalSymbolTableList const&) = delete;
  LocalSymbolTableList& operator=(LocalSymbolTableList const&) = delete;

  // Appends the table and returns its index; a table already in the list
  // keeps its index (recording it twice would delete it twice).
  unsigned long AddTable(LocalSymbolTable* table);
  LocalSymbolTable* GetTable(unsigned long index) const;
  LocalSymbolTable* GetGlobalTable() const { return GetTable(0); }
  unsigned long GetTableCount() const { return mTables.size(); }

 private:
  SimpleVector<LocalSymbolTable*> mTables;
};
