// CodeModule: what one compile hands to the linker: function blocks, static
// data blocks, global-variable sizes, initializer and finalizer lists, the
// dependency list, the manifest and the debug data. Processor family 1
// (PowerPC) makes big-endian blocks, 2 (IA-32) little-endian ones. String
// literals travel as the names of fix-up records, not in a table of their own.
#pragma once

#include <cstdint>

#include "Compiler/BackEnds/DataBlock.h"
#include "Compiler/BackEnds/FunctionBlock.h"
#include "Compiler/SmartRef.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"
#include "Universal/stringmap.h"
#include "Universal/stringset.h"

// Symbols of the core model above this library; only held by pointer here.
class UnitSymbolTable;
class DebuggerCodeModuleData;

struct BuildResource {
  string mName;
  uint32_t mValue = 0;
  string mText1;
  string mText2;
};

class CodeModule {
 public:
  enum : uint32_t { kFamilyPowerPC = 1, kFamilyIA32 = 2 };

  CodeModule() = default;
  virtual ~CodeModule();
  CodeModule(CodeModule const&) = delete;
  CodeModule& operator=(CodeModule const&) = delete;

  // New, empty, unregistered blocks in the module's byte order; the caller
  // owns them until it adds them to a list. A family other than 1 or 2 is a
  // broken invariant.
  FunctionBlock* MakeFunctionBlock();
  // Takes back a block from MakeFunctionBlock that was never added: a small
  // one is kept, emptied, for the next MakeFunctionBlock, a large one freed.
  void RecycleFunctionBlock(FunctionBlock* block);
  // The largest block kept so: one large function does not hold its room
  // for the rest of the compile.
  static constexpr unsigned int kMaxSpareFunctionBytes = 64 * 1024;
  // Frees the kept block: the module outlives its generation.
  void FreeSpareFunctionBlock();
  StaticDataBlock* MakeStaticDataBlock();
  Ref<DataBlock> MakeDataBlock();

  // Registration; the module owns the block from here on.
  void AddFunction(FunctionBlock* block);
  void AddStaticData(StaticDataBlock* block);

  // Keeps the text and its 16-byte MD5 digest.
  void SetManifestSource(string const& source);
  // Keeps the table, which the module deletes. A template so that the
  // deletion is compiled where the table's class is complete.
  template <class T>
  void SetManifestSymbols(T* table) {
    SetManifestSymbols(table, [](UnitSymbolTable* t) { delete static_cast<T*>(t); });
  }
  void SetManifestSymbols(UnitSymbolTable* table, void (*destroy)(UnitSymbolTable*));
  UnitSymbolTable* ManifestSymbols() const { return mManifestSymbols; }

  // Keeps the debug data, which the module deletes; null until debug data is
  // requested. A template for the same reason as SetManifestSymbols.
  template <class T>
  void SetDebugData(T* data) {
    SetDebugData(data, [](DebuggerCodeModuleData* d) { delete static_cast<T*>(d); });
  }
  void SetDebugData(DebuggerCodeModuleData* data, void (*destroy)(DebuggerCodeModuleData*));
  DebuggerCodeModuleData* DebugData() const { return mDebugData; }

  bool IsBigEndian() const;

  UnitSymbolTable* mManifestSymbols = nullptr;
  string mManifestSource;
  string mManifestDigest;
  string mModuleName;
  uint32_t mProcessorFamily = 0;
  SimpleVector<FunctionBlock*> mFunctions;
  SimpleVector<StaticDataBlock*> mStaticData;
  // Link name of each global the code refers to -> its size in bytes.
  StringMap<unsigned int> mGlobals;
  // Link name of each global that holds references -> its main type, so what
  // a run leaves there can be released by type.
  StringMap<unsigned int> mCountedGlobals;
  // Globals the code reached under two different types: two declarations
  // met under one link name, which the link refuses rather than overlay.
  StringSet mGlobalsDefinedTwice;
  SimpleVector<BuildResource> mBuildResources;
  // Two name sets that a module merge unites; nothing here fills them.
  StringSet mNameSetA;
  StringSet mNameSetB;
  // Key (class, module or global) -> link name of its initializer / finalizer.
  StringMap<string> mInitializers;
  StringMap<string> mFinalizers;
  StringMap<string> mDependencies;
  DebuggerCodeModuleData* mDebugData = nullptr;

 private:
  unsigned char BlockOrder() const;

  FunctionBlock* mSpareFunction = nullptr;  // at most one, from RecycleFunctionBlock

  void (*mDestroyManifestSymbols)(UnitSymbolTable*) = nullptr;
  void (*mDestroyDebugData)(DebuggerCodeModuleData*) = nullptr;
};
