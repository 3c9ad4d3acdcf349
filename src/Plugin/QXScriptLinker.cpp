// QXScriptLinker: code and global data blocks, fix-up resolution and the
// run-time string bodies of the literals.
#include "Plugin/QXScriptLinker.h"

#include <cstring>

#include "Universal/assertToDebugStr.h"

// Turns one compiled module into runnable memory: a copy of the code with its calls and addresses
// patched, and one block holding global variables, pointer cells and static data. FormatLink
// drives the passes in a fixed order: it checks definitions, resolves branches and drops their
// records, lays out the global block, then patches the remaining records with its addresses.
// Trouble is reported through LinkError, and later steps test LinkCancelled. Literals get string
// bodies on first use; the references left at patched sites are counted, so the destructor, or
// whoever takes the counts, can give them back.
QXScriptLinker::~QXScriptLinker() { ReleaseSiteReferences(); }

// Emptying the counts afterwards makes a second call do nothing, so calling this before the
// destructor runs is harmless.
void QXScriptLinker::ReleaseSiteReferences() {
  GiveBackSiteReferences(mLiteralStrings, mLiteralSiteCounts);
  mLiteralSiteCounts.deleteAll();
}

void QXScriptLinker::GiveBackSiteReferences(SimpleVector<string> const& literals,
                                            SimpleVector<unsigned long> const& counts) {
  // The references the code sites hold are never released by the code
  // itself; take back what is left of them, never the literal's own.
  for (unsigned long i = 0; i < counts.size() && i < literals.size(); ++i) {
    // The extraction adds a reference of its own, which the last RemoveReference of this round
    // takes away again.
    stringStorage* body = literals[i].ExtractStringStorage();
    if (!body) continue;
    // Two references must survive the loop: the literal's own and the one just extracted. With
    // three sites untouched the count is 5 and three rounds bring it to 2; if running code has
    // already used up two of them, it is 3 and one round is enough.
    for (unsigned long n = counts[i]; n > 0 && body->refCount > 2; --n) body->RemoveReference();
    body->RemoveReference();
  }
}

// Hands the duty of giving back the site references to the caller. The counts kept here are
// emptied, so the destructor does not release the same references a second time.
void QXScriptLinker::TakeLiteralSiteCounts(SimpleVector<unsigned long>& counts) {
  counts = mLiteralSiteCounts;
  mLiteralSiteCounts.deleteAll();
}

// Appends in index order, so that with an empty vector passed in, literal i still belongs to count
// i of TakeLiteralSiteCounts.
void QXScriptLinker::CopyStringLiterals(SimpleVector<string>& literals) const {
  for (unsigned long i = 0; i < mLiteralStrings.size(); ++i) literals.push_back(mLiteralStrings[i]);
}

// Needs a link that succeeded, since FormatLink drops mCode on failure. The lookup that fills
// entrypointOffset is the assertion's own argument, so the assertion has to evaluate it in every
// build.
unsigned long QXScriptLinker::MainEntrypoint() {
  unsigned long entrypointOffset = 0;
  QX_ASSERT_AT(mEntrypoints.GetEntry(string(kMainName), entrypointOffset), __FILE__, __LINE__,
               "mEntrypoints.GetEntry( kMainBodyFunctionName, entrypointOffset )");
  return (unsigned long)(uintptr_t)mCode->Buffer() + entrypointOffset;
}

// Rounds up to a multiple of alignment, which need not be a power of two: 10 with 4 gives 12, 10
// with 6 gives 12, and 12 with 4 stays 12. An alignment of 0 or less leaves the value as it is.
int QXScriptLinker::AlignBytes(int value, int alignment) {
  if (alignment <= 0 || value % alignment == 0) return value;
  return (value / alignment + 1) * alignment;
}

bool QXScriptLinker::CheckDefinitions() {
  unsigned long offset = 0;
  if (!mEntrypoints.GetEntry(string(kMainName), offset)) {
    LinkError(kLinkErrorMissingFunction, string("The function % main could not be found."));
    return false;
  }
  // Without a delegate there is no runtime to ask about names, so only the presence of the main
  // function is checked.
  if (!mQXSDelegate) return true;
  // A script function named like a runtime entry would take over calls the
  // runtime expects to receive; refuse it rather than guess who is meant.
  StringMapIterator<unsigned long>* it = mEntrypoints.NewIterator();
  bool ok = true;
  while (ok && it->Next()) {
    string name = it->Key();
    // These three names are the linker's own entries and are exempt from the test against the
    // runtime's names.
    if (name.CompareWithCase(kInitializerCallerName) == 0 ||
        name.CompareWithCase(kFinalizerCallerName) == 0 || name.CompareWithCase(kMainName) == 0)
      continue;
    if (mQXSDelegate->IsExternalName(name)) {
      LinkError(kLinkErrorReservedName,
                string("The name ") + name + string(" is taken by the runtime."));
      ok = false;
    }
  }
  delete it;
  return ok;
}

// The returned reference is empty on success as well as on failure. The outcome is read from
// LinkCancelled, and the results are left in mCode and mGlobalData.
Ref<DataBlock> QXScriptLinker::FormatLink() {
  if (!CheckDefinitions()) return Ref<DataBlock>();
  mCode.BindNewObject(new ExecutableDataBlock(mOneCode->IsBigEndian()));
  // Asking for the whole size first turns a lack of memory into a link error before any code is
  // copied.
  if (mOneCode->Length() && !mCode->TryResize(mOneCode->Length())) {
    LinkError(kLinkErrorNoMemory, string("No memory could be had for the code."));
    mCode = Ref<ExecutableDataBlock>();
    return Ref<DataBlock>();
  }
  mCode->DataBlock::Append((char const*)mOneCode->Buffer(), mOneCode->Length());
  mGlobalData = mSrc->MakeDataBlock();
  // One slot per symbol number, so a name used at many sites is looked up once. The tables are
  // refilled for each link because addresses and offsets from an earlier one no longer hold.
  mExternalAddresses.assign(mSymbols.Count(), kUnasked);
  mLiteralIndexes.assign(mSymbols.Count(), kUnasked);
  mStaticItems.assign(mSymbols.Count(), kUnasked);
  mGlobalOffsets.assign(mSymbols.Count(), kUnasked);
  PreprocessCodeModule();
  ResolveJumps();
  // The layout must precede the data pass: it replaces mGlobalData with the final block and fills
  // mGlobalMap, and both supply the addresses that are patched in.
  if (!LinkCancelled()) AllocateGlobalDataBlock();
  if (!LinkCancelled()) {
    ResolveDataReferences();
    if (!LinkCancelled()) PostLink();
  }
  // Comes after every patch, because the passes above write into this same block.
  if (!LinkCancelled() && !mCode->MakeExecutable())
    LinkError(kLinkErrorNoMemory, string("The code could not be made executable."));
  // A cancelled link leaves neither block behind, so half-patched code cannot be run.
  if (LinkCancelled()) {
    mCode = Ref<ExecutableDataBlock>();
    mGlobalData = Ref<DataBlock>();
  }
  return Ref<DataBlock>();
}

// Returns 0 for a name the delegate does not know; reporting that is left to the callers, which
// word the error differently.
unsigned long QXScriptLinker::ExternalAddress(Import const& record) {
  QX_ASSERT_AT(mQXSDelegate, __FILE__, __LINE__, "mQXSDelegate");
  unsigned long& address = mExternalAddresses[record.mSymbol];
  if (address == kUnasked) address = mQXSDelegate->LookupFunctionAddress(record.mName);
  return address;
}

// Gives the item's offset within mStaticData, not within the joined global block; users add
// mStaticBase. On a miss the offset is set to kNoEntry.
bool QXScriptLinker::StaticItem(Import const& record, unsigned long* offset) {
  unsigned long& item = mStaticItems[record.mSymbol];
  if (item == kUnasked && !mStaticDataMap.GetEntry(record.mName, item)) item = kNoEntry;
  *offset = item;
  return item != kNoEntry;
}

// Patches the relative branches and keeps the other records for the later passes. Their order is
// preserved, which the layout of the globals and the anchor lookups depend on.
void QXScriptLinker::ResolveJumps() {
  SimpleVector<Import>& imports = mOneCode->mImports;
  SimpleVector<Import> kept;
  if (!kept.TryResize(imports.size())) {
    LinkError(kLinkErrorNoMemory, string("No memory could be had for the code."));
    return;
  }
  for (unsigned long i = 0; i < imports.size() && !LinkCancelled(); ++i) {
    Import& record = imports[i];
    if (!record.IsRelativeBranch()) {
      kept.push_back(record);
      continue;
    }
    // A record that names a library skips the script's own functions, even if one has the same
    // name.
    unsigned long entry = record.mSourceLibrary.Length() == 0 ? EntryOf(record.mSymbol) : kNoEntry;
    if (entry != kNoEntry) {
      // On IA-32 the field receives target - site - 4: a call field at 0x10 to an entry at 0x40
      // gets 0x2C.
      ResolveLocalJump(record.mOffset, entry);
      continue;
    }
    unsigned long address = ExternalAddress(record);
    if (!address) {
      LinkError(kLinkErrorUnresolvedCall, record.mName);
      break;
    }
    ResolveExternalJump(record, address);
  }
  // The resolved branches must be gone by now, since the data pass asserts on record types it does
  // not handle.
  imports.swap(kept);
}

void QXScriptLinker::AllocateGlobalDataBlock() {
  // 1. Pointer cells for the static items that data fix-ups name.
  // Each name is weighed once: its first fix-up decides.
  std::vector<bool> met(mSymbols.Count());
  SimpleVector<string> cellOrder;
  SimpleVector<unsigned long> cellItems;
  LinkableDataBlock* sources[2] = {mOneCode, mStaticData};
  for (LinkableDataBlock* block : sources)
    for (unsigned long i = 0; i < block->mImports.size(); ++i) {
      Import const& item = block->mImports[i];
      if (item.mType != Import::kImportPPCGlobal && item.mType != Import::kImportDataAddress)
        continue;
      unsigned long offset = 0;
      if (met[item.mSymbol] || !StaticItem(item, &offset)) continue;
      // Marking the item here gives it a single cell and also makes the variable pass below skip
      // it.
      met[item.mSymbol] = true;
      cellOrder.push_back(item.mName);
      cellItems.push_back(offset);
    }

  // 2. Global variables in the order of first reference, each aligned to its size.
  // Sizes come from the script: every step stays below kLargestGlobalData,
  // so no sum or alignment can wrap.
  int end = (int)mGlobalData->Length();
  for (unsigned long i = 0; i < mOneCode->mImports.size(); ++i) {
    Import const& item = mOneCode->mImports[i];
    if (item.mType != Import::kImportPPCGlobal && item.mType != Import::kImportDataAddress)
      continue;
    // A name met again was placed, or is static, or has no size the first time.
    unsigned long offset = 0;
    if (met[item.mSymbol]) continue;
    met[item.mSymbol] = true;
    if (StaticItem(item, &offset) || mGlobalMap.HasEntry(item.mName)) continue;
    unsigned int globalSize = 0;
    if (!mSrc->mGlobals.GetEntry(item.mName, globalSize)) {
      // The data pass reports it as a missing place.
      continue;
    }
    // Tested before the size is cast to int and used as an alignment, where a huge value would
    // overflow.
    if (globalSize > kLargestGlobalData) return GlobalDataTooLarge();
    // With end at 4, a global of 8 bytes goes to 8 and moves end to 16; one of 2 bytes after it
    // goes to 16 and moves end to 18.
    int place = globalSize ? AlignBytes(end, (int)globalSize) : end;
    if ((uint64_t)place + globalSize > kLargestGlobalData) return GlobalDataTooLarge();
    mGlobalMap.AddEntry(item.mName, (unsigned long)place);
    end = place + (int)globalSize;
  }

  // 3./4. The block: variables, cells, static data.
  int cellBase = AlignBytes(end, 4);
  // Each cell takes four bytes. With end at 18 the cells start at 20, and three of them put the
  // static data at 32. The 64-bit sums cannot wrap before the limit is tested.
  uint64_t staticBase = (uint64_t)cellBase + 4ull * cellOrder.size();
  uint64_t total = staticBase + mStaticData->Length();
  if (total > kLargestGlobalData) return GlobalDataTooLarge();
  mStaticBase = (unsigned long)staticBase;
  Ref<DataBlock> block = mSrc->MakeDataBlock();
  if (total && !block->TrySetLength((unsigned int)total)) {
    LinkError(kLinkErrorNoMemory, string("No memory could be had for the global data."));
    return;
  }
  // What the block held before keeps its offsets at the front; the variables were placed behind
  // it.
  if (mGlobalData->Length()) std::memcpy(block->Buffer(), mGlobalData->Buffer(), mGlobalData->Length());
  if (mStaticData->Length())
    std::memcpy(block->Buffer() + mStaticBase, mStaticData->Buffer(), mStaticData->Length());
  mGlobalData = block;

  // 5. Each cell holds its item's address.
  uintptr_t start = (uintptr_t)mGlobalData->Buffer();
  for (unsigned long i = 0; i < cellOrder.size(); ++i) {
    unsigned long cellOffset = (unsigned long)cellBase + 4 * i;
    // The item's name now leads to its cell, so code that refers to the name gets the cell's
    // address and loads the item's address from it.
    mGlobalMap.AddEntry(cellOrder[i], cellOffset);
    mGlobalData->Set32((unsigned int)cellOffset, (uint32_t)(start + mStaticBase + cellItems[i]));
  }
}

void QXScriptLinker::GlobalDataTooLarge() {
  LinkError(kLinkErrorNoMemory, string("The global data is too large."));
}

// Returns an index valid for both mLiteralStrings and mLiteralSiteCounts, which must grow
// together. Later uses of the symbol get the same index and so share one body.
unsigned long QXScriptLinker::LiteralString(Import const& item) {
  unsigned long& index = mLiteralIndexes[item.mSymbol];
  if (index != kUnasked) return index;
  unsigned long offset = LiteralRecordOf(item.mSymbol);
  QX_ASSERT_AT(offset != kNoEntry, __FILE__, __LINE__, "literal record of item.mName");
  unsigned char* record = mLiteralData->Buffer() + offset;
  // The field at 4 receives the address of byte 20 of the same record, so mLiteralData must not
  // move afterwards. The text itself starts one byte further on, at 21.
  mLiteralData->Set32((unsigned int)offset + 4, (uint32_t)(uintptr_t)(record + 20));
  string built;
  built.ConstructFromBuffer((char const*)record + 21, mLiteralData->Get32((unsigned int)offset + 12));
  built.SetEncoding(mLiteralData->Get32((unsigned int)offset + 16));
  index = mLiteralStrings.size();
  mLiteralStrings.push_back(built);
  mLiteralSiteCounts.push_back(0);
  return index;
}

// With addSiteReference the extracted reference stays with the patched site and is counted;
// otherwise it is returned at once and the literal's own keeps the body alive. A literal used at
// three counted sites thus has four references.
unsigned long QXScriptLinker::LiteralBody(Import const& item, bool addSiteReference) {
  // The empty literal has no record: it is the null body, as everywhere else.
  if (item.mName.Length() == 0) return 0;
  unsigned long index = LiteralString(item);
  stringStorage* body = mLiteralStrings[index].ExtractStringStorage();  // one reference added
  if (addSiteReference)
    mLiteralSiteCounts[index] = mLiteralSiteCounts[index] + 1;
  else
    body->RemoveReference();
  return (unsigned long)(uintptr_t)body;
}

// Looks among the script's own functions first, then asks the delegate. A result of 0 means the
// error has been reported and the caller must not patch.
unsigned long QXScriptLinker::CodePointerAddress(Import const& record) {
  if (record.mSourceLibrary.Length()) {
    LinkError(kLinkErrorOtherLibrary, string("A function to another library was found."));
    return 0;
  }
  unsigned long address = 0;
  unsigned long entry = EntryOf(record.mSymbol);
  if (entry != kNoEntry)
    address = (unsigned long)(uintptr_t)mCode->Buffer() + entry;
  else
    address = ExternalAddress(record);
  if (!address)
    LinkError(kLinkErrorMissingFunction,
              string("The function ") + record.mName + string(" could not be found."));
  return address;
}

// Finds variables and pointer cells by name. A miss is remembered too, so a name has to be in
// mGlobalMap before it is first asked for here.
bool QXScriptLinker::DataAddress(Import const& record, unsigned long* address) {
  unsigned long& offset = mGlobalOffsets[record.mSymbol];
  if (offset == kUnasked && !mGlobalMap.GetEntry(record.mName, offset)) offset = kNoEntry;
  if (offset == kNoEntry) {
    LinkError(kLinkErrorMissingData, string("Could not find data: ") + record.mName);
    return false;
  }
  *address = (unsigned long)(uintptr_t)mGlobalData->Buffer() + offset;
  return true;
}

void QXScriptLinker::ResolveDataReferences() {
  unsigned long globalStart = (unsigned long)(uintptr_t)mGlobalData->Buffer();
  unsigned long codeStart = (unsigned long)(uintptr_t)mCode->Buffer();
  SimpleVector<Import>& code = mOneCode->mImports;
  for (unsigned long i = 0; i < code.size() && !LinkCancelled(); ++i) {
    Import& record = code[i];
    switch (record.mType) {
      case Import::kImportStringLow:
      case Import::kImportStringHigh:
      case Import::kImportStringAddress:
        // The high half adds no site reference, so a body address patched in two halves is counted
        // once, at the low half.
        PatchGlobalReference(record, LiteralBody(record, record.mType != Import::kImportStringHigh));
        break;
      case Import::kImportCodeAddressLow:
      case Import::kImportCodeAddressHigh:
      case Import::kImportCodeAddress: {
        unsigned long address = CodePointerAddress(record);
        if (address) PatchGlobalReference(record, address);
        break;
      }
      case Import::kImportPPCGlobal:
      case Import::kImportDataAddress: {
        unsigned long address = 0;
        if (DataAddress(record, &address)) PatchGlobalReference(record, address);
        break;
      }
      case Import::kImportPICAnchor:
        // The anchor's record must come before the base records that name it, because their lookup
        // asserts that it is already entered.
        mPICBaseAnchorMap.AddEntry(record.mName, record.mOffset);
        break;
      case Import::kImportPICBaseLow:
      case Import::kImportPICBaseHigh: {
        unsigned long anchorOffset = 0;
        QX_ASSERT_AT(mPICBaseAnchorMap.GetEntry(record.mName, anchorOffset), __FILE__, __LINE__,
                     "mPICBaseAnchorMap.GetEntry( item.mName, anchorOffset )");
        // The value is the distance from the anchor to the global data: data at 0x5000, code at
        // 0x1000 and an anchor at 0x20 give 0x3FE0.
        PatchGlobalReference(record, globalStart - (codeStart + anchorOffset));
        break;
      }
      default:
        QX_ASSERT_AT(false, __FILE__, __LINE__, "0");
    }
  }

  SimpleVector<Import>& data = mStaticData->mImports;
  for (unsigned long i = 0; i < data.size() && !LinkCancelled(); ++i) {
    Import& record = data[i];
    // Record offsets count from the start of mStaticData; adding mStaticBase finds the field in
    // the joined block. The copy there is patched, and mStaticData stays as it was.
    unsigned int field = (unsigned int)(mStaticBase + record.mOffset);
    switch (record.mType) {
      case Import::kImportStringLow:
      case Import::kImportStringHigh:
      case Import::kImportStringAddress:
        // A data field takes the whole address and is overwritten without an addend, so each one
        // counts as a site of its own, whatever the record type.
        mGlobalData->Set32(field, (uint32_t)LiteralBody(record, true));
        break;
      case Import::kImportCodeAddressLow:
      case Import::kImportCodeAddressHigh:
      case Import::kImportCodeAddress: {
        unsigned long address = CodePointerAddress(record);
        if (address) mGlobalData->Set32(field, (uint32_t)address);
        break;
      }
      case Import::kImportDataAddress: {
        // A static item named here is the item itself (a superclass record, a
        // method table), not the cell through which code loads its address.
        unsigned long address = 0, item = 0;
        if (StaticItem(record, &item))
          mGlobalData->Set32(field, (uint32_t)((uintptr_t)mGlobalData->Buffer() + mStaticBase + item));
        else if (DataAddress(record, &address))
          mGlobalData->Set32(field, (uint32_t)address);
        break;
      }
      default:
        break;
    }
  }
}
