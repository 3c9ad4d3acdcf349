// CodeModule: block making in the module's byte order, ownership of the
// registered blocks and the manifest digest.
#include "Compiler/BackEnds/CodeModule.h"

#include "Compiler/BackEnds/md5.h"
#include "Universal/assertToDebugStr.h"

// Creates code and data blocks in the byte order of the target processor and frees what the module
// has come to own. A function block from MakeFunctionBlock ends up either in mFunctions through
// AddFunction or back in the single spare slot through RecycleFunctionBlock, never both, since the
// destructor deletes from each. Manifest symbols and debug data are incomplete types here, so each
// is stored with the function that destroys it.
CodeModule::~CodeModule() {
  delete mSpareFunction;
  for (unsigned long i = 0; i < mFunctions.size(); ++i) delete mFunctions[i];
  for (unsigned long i = 0; i < mStaticData.size(); ++i) delete mStaticData[i];
  if (mManifestSymbols && mDestroyManifestSymbols) mDestroyManifestSymbols(mManifestSymbols);
  if (mDebugData && mDestroyDebugData) mDestroyDebugData(mDebugData);
}

unsigned char CodeModule::BlockOrder() const {
  // mProcessorFamily starts as 0, so it must be set before the first block is made.
  QX_ASSERT(mProcessorFamily == kFamilyPowerPC || mProcessorFamily == kFamilyIA32);
  return mProcessorFamily == kFamilyPowerPC;
}

bool CodeModule::IsBigEndian() const { return BlockOrder() != 0; }

FunctionBlock* CodeModule::MakeFunctionBlock() {
  // The family may have changed since the spare was kept; a spare of the other order stays in its
  // slot and a new block is made.
  if (mSpareFunction && mSpareFunction->IsBigEndian() == BlockOrder()) {
    FunctionBlock* block = mSpareFunction;
    mSpareFunction = nullptr;
    block->mLineIndex.SetModuleName(mModuleName);
    return block;
  }
  FunctionBlock* block = new FunctionBlock(BlockOrder());
  block->mLineIndex.SetModuleName(mModuleName);
  return block;
}

void CodeModule::RecycleFunctionBlock(FunctionBlock* block) {
  QX_ASSERT(block);
  // The size is tested before Reset, and a second block is freed because there is only one slot.
  if (mSpareFunction || block->AllocatedSize() > kMaxSpareFunctionBytes) {
    delete block;
    return;
  }
  block->Reset();
  mSpareFunction = block;
}

void CodeModule::FreeSpareFunctionBlock() {
  delete mSpareFunction;
  mSpareFunction = nullptr;
}

StaticDataBlock* CodeModule::MakeStaticDataBlock() { return new StaticDataBlock(BlockOrder()); }

Ref<DataBlock> CodeModule::MakeDataBlock() {
  Ref<DataBlock> block;
  block.BindNewObject(new DataBlock(BlockOrder()));
  return block;
}

void CodeModule::AddFunction(FunctionBlock* block) {
  QX_ASSERT(block);
  // Adding the same block twice would make the destructor delete it twice.
  mFunctions.push_back(block);
}

void CodeModule::AddStaticData(StaticDataBlock* block) {
  QX_ASSERT(block);
  mStaticData.push_back(block);
}

void CodeModule::SetManifestSource(string const& source) {
  mManifestSource = source;
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, (uint8_t const*)source.CString(), (size_t)source.Length());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  // The digest is raw bytes that may include zeros, so it is built with an explicit length.
  mManifestDigest.ConstructFromBuffer((char const*)digest, MD5_DIGEST_LENGTH);
}

void CodeModule::SetManifestSymbols(UnitSymbolTable* table, void (*destroy)(UnitSymbolTable*)) {
  // Passing the current table again must not destroy it; the destroy argument is then ignored.
  // Passing null just frees the old table.
  if (table == mManifestSymbols) return;
  if (mManifestSymbols && mDestroyManifestSymbols) mDestroyManifestSymbols(mManifestSymbols);
  mManifestSymbols = table;
  mDestroyManifestSymbols = destroy;
}

void CodeModule::SetDebugData(DebuggerCodeModuleData* data,
                              void (*destroy)(DebuggerCodeModuleData*)) {
  if (data == mDebugData) return;
  if (mDebugData && mDestroyDebugData) mDestroyDebugData(mDebugData);
  mDebugData = data;
  mDestroyDebugData = destroy;
}
