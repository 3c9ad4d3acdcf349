// Linker: list callers, merges, literal records and the module services.
#include "Compiler/Linker/Linker.h"

#include <cstring>

#include "Compiler/Frontend/NameMangler.h"
#include "Universal/assertToDebugStr.h"

// Runs a link as a fixed chain of steps that hand their results on through members: names are
// checked, list callers generated, functions and static data each joined into one block, fix-ups
// numbered, literal records built, and FormatLink called last. A failure or a stop request sets
// mCancelled, which Link tests between the later steps. The merges assert that their target blocks
// are still unset, so an object is meant for one link. The static services, such as Merge and
// StripDeadCode, work on the modules passed in and touch none of this state.
Linker::~Linker() {
  delete mOneCode;
  delete mStaticData;
}

Ref<DataBlock> Linker::Link(Ref<CodeModule> source, Ref<DebuggerSymbols> debug,
                            LinkerDelegate* delegate) {
  QX_ASSERT_AT(source, __FILE__, __LINE__, "source");
  mSrc = source;
  mDebugSymbols = debug;
  mDelegate = delegate;
  // Must precede the generation of the list callers, which are made under the very names that
  // CheckReservedNames refuses.
  if (!CheckReservedNames() || !CheckDataNames()) return Ref<DataBlock>();
  GenerateStaticInitializerAndFinalizer();
  PrepareCodeModule();
  MergeModuleFunctions();
  if (!LinkCancelled()) MergeModuleStaticData();
  // Numbering needs both merged blocks, and the literal merge indexes its tables by the numbers,
  // so this step has to stand between them.
  if (!LinkCancelled()) NumberFixUps();
  if (!LinkCancelled()) MergeModuleLiterals();
  if (LinkCancelled()) return Ref<DataBlock>();
  Ref<DataBlock> result = FormatLink();
  if (LinkCancelled()) return Ref<DataBlock>();
  if (mDebugSymbols) mDebugSymbols->FinishLink(mSrc->mDebugData);
  return result;
}

bool Linker::CheckReservedNames() {
  // The list callers are the linker's to make; a module that defines them
  // itself would have its calls go astray. A name defined twice would leave
  // one of the two unreachable, and callers of the other silently elsewhere.
  // The merge appends the functions in this order without gaps, so each
  // one's entry is known here and its name is looked up once.
  unsigned long start = 0;
  for (unsigned long i = 0; i < mSrc->mFunctions.size(); ++i) {
    FunctionBlock const* f = mSrc->mFunctions[i];
    string const& name = f->mName;
    if (name.CompareWithCase(kInitializerCallerName) == 0 ||
        name.CompareWithCase(kFinalizerCallerName) == 0) {
      LinkError(kLinkErrorReservedName, string("The name ") + name + string(" is reserved."));
      return false;
    }
    // An entry that does not add one met the name before.
    unsigned long entered = mEntrypoints.Count();
    mEntrypoints.AddEntry(name, start);
    if (mEntrypoints.Count() == entered) {
      LinkError(kLinkErrorDuplicateName,
                string("The function ") + name + string(" is defined more than once."));
      return false;
    }
    // Functions of 40 and 24 bytes enter at 0 and 40, and a third would enter at 64. This holds
    // only while MergeModuleFunctions appends in the same order and without padding.
    start += f->Length();
  }
  // Functions added to the module after this point have no entry yet; the merge recognises them by
  // an index at or above this count. Later steps may therefore append functions but not insert or
  // reorder them.
  mEnteredFunctions = mSrc->mFunctions.size();
  return true;
}

bool Linker::CheckDataNames() {
  string name;
  StringSetIterator* twice = mSrc->mGlobalsDefinedTwice.NewIterator();
  // One member of the set is enough to fail the link. The name variable then holds it for the
  // message, and the loop below is skipped.
  bool found = twice->Next(name);
  delete twice;
  StringMap<unsigned long> blocks;
  for (unsigned long i = 0; !found && i < mSrc->mStaticData.size(); ++i) {
    name = mSrc->mStaticData[i]->mName;
    found = blocks.HasEntry(name);
    blocks.AddEntry(name, i);
  }
  if (found)
    LinkError(kLinkErrorDuplicateName, string("The data ") + name + string(" is defined more than once."));
  return !found;
}

void Linker::GenerateStaticInitializerAndFinalizer() {
  GenerateListCaller(string(kInitializerCallerName), mSrc->mInitializers);
  GenerateListCaller(string(kFinalizerCallerName), mSrc->mFinalizers);
}

// Works in two passes: the first adds up the sizes, the second appends each function and records
// where it landed.
void Linker::MergeModuleFunctions() {
  QX_ASSERT_AT(mSrc, __FILE__, __LINE__, "mSrc");
  QX_ASSERT_AT(NULL == mOneCode, __FILE__, __LINE__, "NULL == mOneCode");
  mOneCode = mSrc->MakeFunctionBlock();
  unsigned long bytes = 0, imports = 0, marks = 0;
  for (unsigned long i = 0; i < mSrc->mFunctions.size(); ++i) {
    bytes += mSrc->mFunctions[i]->Length();
    imports += mSrc->mFunctions[i]->mImports.size();
    marks += mSrc->mFunctions[i]->mExceptionMarks.size();
  }
  // Sized once, so that nothing grows while appending.
  if (!mOneCode->TryResize((unsigned int)bytes) || !mOneCode->mImports.TryResize(imports) ||
      !mOneCode->mExceptionMarks.TryResize(marks) || !mFunctionRanges.TryResize(mSrc->mFunctions.size())) {
    LinkError(kLinkErrorNoMemory, string("No memory could be had for the code."));
    return;
  }
  for (unsigned long i = 0; i < mSrc->mFunctions.size(); ++i) {
    FunctionBlock* f = mSrc->mFunctions[i];
    // Read before Append lengthens the block, so it is the offset at which this function begins.
    unsigned long start = mOneCode->Length();
    // Only functions added since CheckReservedNames are entered here; the others already have this
    // same offset.
    if (i >= mEnteredFunctions) mEntrypoints.AddEntry(f->mName, start);
    // Filled in place: a range holds two vectors, which a copy would copy.
    LinkedFunctionRange& range = mFunctionRanges[mFunctionRanges.size()];
    range.start = start;
    range.length = f->Length();
    range.marks = f->mExceptionMarks;
    range.lines.resize(f->mLineIndex.Count());
    for (unsigned long k = 0; k < f->mLineIndex.Count(); ++k) range.lines.push_back(f->mLineIndex.Item(k));
    if (mDebugSymbols) mDebugSymbols->RecordFunction(f, (unsigned int)start);
    mOneCode->Append(f);
  }
}

void Linker::MergeModuleStaticData() {
  QX_ASSERT_AT(mSrc, __FILE__, __LINE__, "mSrc");
  QX_ASSERT_AT(NULL == mStaticData, __FILE__, __LINE__, "NULL == mStaticData");
  mStaticData = mSrc->MakeStaticDataBlock();
  unsigned long bytes = 0, imports = 0;
  for (unsigned long i = 0; i < mSrc->mStaticData.size(); ++i) {
    bytes += mSrc->mStaticData[i]->Length();
    imports += mSrc->mStaticData[i]->mImports.size();
  }
  if (!mStaticData->TryResize((unsigned int)bytes) || !mStaticData->mImports.TryResize(imports)) {
    LinkError(kLinkErrorNoMemory, string("No memory could be had for the static data."));
    return;
  }
  for (unsigned long i = 0; i < mSrc->mStaticData.size(); ++i) {
    StaticDataBlock* d = mSrc->mStaticData[i];
    // The map tells texts apart by encoding tag as well as by bytes, so keys are brought to UTF-8
    // and a lookup has to use a UTF-8 name too.
    mStaticDataMap.AddEntry(d->mName.GetUTF8String(), mStaticData->Length());
    mStaticData->Append(d);
    // After the loop, mGlobals names only globals that have no static data block.
    mSrc->mGlobals.DeleteEntry(d->mName);
  }
}

void Linker::MergeModuleLiterals() {
  QX_ASSERT_AT(mOneCode, __FILE__, __LINE__, "mOneCode");
  QX_ASSERT_AT(!mLiteralData, __FILE__, __LINE__, "NULL == mLiteralData");
  mLiteralData = mSrc->MakeDataBlock();
  QX_ASSERT_AT(mStaticData, __FILE__, __LINE__, "mStaticData");
  // Sized once, like the other merges.
  uint64_t bytes = LiteralRecordBytes();
  // The sum is kept in 64 bits so that it cannot wrap before this test; the block's size is passed
  // as a 32-bit number.
  if (bytes > 0xFFFFFFFFu || !mLiteralData->TryResize((unsigned int)bytes)) {
    LinkError(kLinkErrorNoMemory, string("No memory could be had for the literals."));
    return;
  }
  for (unsigned long i = 0; i < mOneCode->mImports.size(); ++i)
    if (mOneCode->mImports[i].IsStringLiteral()) MergeOneLiteral(mOneCode->mImports[i]);
  for (unsigned long i = 0; i < mStaticData->mImports.size(); ++i)
    if (mStaticData->mImports[i].IsStringLiteral()) MergeOneLiteral(mStaticData->mImports[i]);
}

void Linker::NumberFixUps() {
  QX_ASSERT_AT(mOneCode && mStaticData, __FILE__, __LINE__, "mOneCode && mStaticData");
  LinkableDataBlock* blocks[2] = {mOneCode, mStaticData};
  for (LinkableDataBlock* block : blocks)
    for (unsigned long i = 0; i < block->mImports.size(); ++i)
      block->mImports[i].mSymbol = mSymbols.Number(block->mImports[i].mName);
  // Every fix-up now carries its number, so the strings held to keep body addresses unique can go.
  mSymbols.ForgetBodies();
  // Both tables are sized to the names numbered so far, so a name numbered later would have no
  // element in them.
  mSymbolEntries.assign(mSymbols.Count(), kUnasked);
  mLiteralRecords.assign(mSymbols.Count(), kNoEntry);
}

// Asks mEntrypoints on the first call for a symbol and keeps the answer, a miss included. A name
// entered in the map after such a miss would still be answered with kNoEntry, so the functions
// must be merged before the first call.
unsigned long Linker::EntryOf(uint32_t symbol) {
  unsigned long& entry = mSymbolEntries[symbol];
  if (entry == kUnasked && !mEntrypoints.GetEntry(mSymbols.Name(symbol), entry)) entry = kNoEntry;
  return entry;
}

namespace {

// Five 32-bit words, as MergeOneLiteral writes them: 1, 0, capacity, length and encoding.
constexpr uint32_t kLiteralHeaderBytes = 20;

uint32_t LiteralBufferBytes(string const& text) {
  stringStorage* body = text.ExtractStringStorage();
  uint32_t capacity = body ? body->capacity : 0;
  // ExtractStringStorage hands out a counted reference, which has to be given back.
  if (body) body->RemoveReference();
  return capacity;
}

}  // namespace

// Predicts the exact size MergeOneLiteral will produce, so the two must agree on order, padding,
// header size and the literals they skip.
uint64_t Linker::LiteralRecordBytes() {
  std::vector<bool> seen(mSymbols.Count());
  uint64_t bytes = 0;
  LinkableDataBlock* blocks[2] = {mOneCode, mStaticData};
  for (LinkableDataBlock* block : blocks)
    for (unsigned long i = 0; i < block->mImports.size(); ++i) {
      Import const& item = block->mImports[i];
      if (!item.IsStringLiteral() || item.mName.Length() == 0 || seen[item.mSymbol]) continue;
      seen[item.mSymbol] = true;
      // Rounds up to a multiple of 4 before each record. A first literal of capacity 6 ends at 26;
      // the next, of capacity 3, starts at 28 and ends at 28 + 20 + 3 = 51.
      bytes = (bytes + 3) / 4 * 4 + kLiteralHeaderBytes + LiteralBufferBytes(item.mName);
    }
  return bytes;
}

void Linker::MergeOneLiteral(Import const& item) {
  QX_ASSERT_AT(mLiteralData, __FILE__, __LINE__, "mLiteralData");
  string const& text = item.mName;
  // An empty text gets no record, so LiteralRecordOf answers kNoEntry for it. A symbol met again
  // keeps its first record.
  if (text.Length() == 0 || mLiteralRecords[item.mSymbol] != kNoEntry) return;
  while (mLiteralData->Length() % 4) mLiteralData->Append8(0);
  // Taken after the padding and before the header, so the offset is aligned and points at the
  // record's first word.
  mLiteralRecords[item.mSymbol] = mLiteralData->Length();
  stringStorage* body = text.ExtractStringStorage();
  mLiteralData->Append32(1);
  mLiteralData->Append32(0);
  mLiteralData->Append32(body->capacity);
  mLiteralData->Append32(body->length);
  mLiteralData->Append32(body->encoding);
  // Copies the whole capacity, not just the length, to match the capacity field and the size
  // reserved.
  mLiteralData->Append((char const*)body->buffer, body->capacity);
  body->RemoveReference();
}

void Linker::DelegateIdle() {
  // Once the link is cancelled the delegate is no longer asked, so a later false answer cannot
  // revive it.
  if (mDelegate) mCancelled = (unsigned char)(mCancelled || mDelegate->LinkerProgress());
}

void Linker::LinkError(int code, string const& text) {
  // Also silences errors that follow a stop requested by the delegate, not only those after a
  // first failure.
  if (mCancelled) return;
  if (mDelegate) mDelegate->LinkerFailed(FailureText(code, text));
  mCancelled = 1;
}

string Linker::FailureText(int code, string const& text) {
  return string("Linker failed with error #") + ultoa(code) + string(" ") + text;
}

string Linker::StubName(string const& linkName) {
  // The 9 is the length of kStubPrefix and must change with it. The assertion catches a name being
  // prefixed twice.
  QX_ASSERT_AT(!(linkName.Length() >= 9 && std::memcmp(linkName.CString(), kStubPrefix, 9) == 0),
               __FILE__, __LINE__, "not linkName.BeginsWith( \"%__glink.\" )");
  return (string(kStubPrefix) + linkName).GetUTF8String();
}

// The map has to belong to this block, since its offsets are returned unchecked. In an empty block
// "ab" goes to 0 and takes 3 bytes, "c" goes to 3, and "ab" asked again gives 0.
unsigned long Linker::AddStringToBlock(string const& text, Ref<DataBlock> block,
                                       StringMapCase<unsigned long>* map) {
  unsigned long offset = 0;
  if (map->GetEntry(text, offset)) return offset;
  offset = block->Length();
  map->AddEntry(text, offset);
  block->Append(text.CString(), (unsigned int)text.Length());
  block->Append8(0);
  return offset;
}

namespace {

template <typename T>
void CopyMapEntries(StringMap<T>& dest, StringMap<T>& source) {
  StringMapIterator<T>* it = source.NewIterator();
  T value;
  while (it->Next(value)) dest.AddEntry(it->Key(), value);
  delete it;
}

void UniteSets(StringSet& dest, StringSet& source) {
  StringSetIterator* it = source.NewIterator();
  string member;
  while (it->Next(member)) dest.Add(member);
  delete it;
}

}  // namespace

// Functions and static data are cloned because a module deletes its own blocks, as StripDeadCode
// does; sharing the pointers would let one module free what the other still uses. A null source
// changes nothing.
void Linker::Merge(Ref<CodeModule> dest, Ref<CodeModule> source) {
  if (!source) return;
  QX_ASSERT_AT(dest, __FILE__, __LINE__, "dest");
  QX_ASSERT_AT(dest->mProcessorFamily == source->mProcessorFamily, __FILE__, __LINE__,
               "dest->mProcessorFamily == source->mProcessorFamily");
  for (unsigned long i = 0; i < source->mFunctions.size(); ++i)
    dest->AddFunction(source->mFunctions[i]->Clone());
  for (unsigned long i = 0; i < source->mStaticData.size(); ++i)
    dest->AddStaticData(source->mStaticData[i]->Clone());
  UniteSets(dest->mNameSetA, source->mNameSetA);
  UniteSets(dest->mNameSetB, source->mNameSetB);
  CopyMapEntries(dest->mGlobals, source->mGlobals);
  CopyMapEntries(dest->mCountedGlobals, source->mCountedGlobals);
  UniteSets(dest->mGlobalsDefinedTwice, source->mGlobalsDefinedTwice);
  CopyMapEntries(dest->mInitializers, source->mInitializers);
  CopyMapEntries(dest->mFinalizers, source->mFinalizers);
  if (source->mDebugData) {
    if (!dest->mDebugData) dest->SetDebugData(new DebuggerCodeModuleData());
    dest->mDebugData->Merge(source->mDebugData);
  }
  for (unsigned long i = 0; i < source->mBuildResources.size(); ++i)
    dest->mBuildResources.push_back(source->mBuildResources[i]);
}

namespace {

// The reachability walk of StripDeadCode.
class DeadCodeWalk {
 public:
  // Expected order of use: Index every block, Include the roots, then Visit the entries of mWork
  // until no new ones appear. After that mReached holds the names to keep.
  explicit DeadCodeWalk(CodeModule& module) : mModule(module) {}

  void Index(LinkableDataBlock* item) {
    QX_ASSERT_AT(item, __FILE__, __LINE__, "item");
    QX_ASSERT_AT(item->mName.Length(), __FILE__, __LINE__, "item->mName.Length()");
    if (mIndex.HasEntry(item->mName)) {
      string text = string("not sourceIndexes.HasEntry( item->mName ) ") + item->mName;
      xxxxxxx_printassertion(QX_ASSERT_MESSAGE, __FILE__, __LINE__, text.CString());
    }
    mIndex.AddEntry(item->mName, item);
  }

  void Include(string const& name) {
    LinkableDataBlock* item = nullptr;
    // A name without a block is ignored, so roots and branch targets may be absent from the
    // module. The mReached test queues a block once, which ends the walk on functions that call
    // each other.
    if (!mIndex.GetEntry(name, item) || mReached.Contains(name)) return;
    mReached.Add(name);
    mWork.push_back(item);
  }

  // Both lists map a key to a function name, so reaching the key keeps the function that
  // initializes or finalizes it.
  void IncludeListsOf(string const& key) {
    string fn;
    if (mModule.mInitializers.GetEntry(key, fn)) Include(fn);
    if (mModule.mFinalizers.GetEntry(key, fn)) Include(fn);
  }

  void Visit(LinkableDataBlock* item) {
    IncludeListsOf(item->mName);
    for (unsigned long i = 0; i < item->mImports.size(); ++i) {
      Import const& imp = item->mImports[i];
      switch (imp.mType) {
        case Import::kImportPPCBranch:
        case Import::kImportIA32Call:
        case Import::kImportCodeAddressLow:
        case Import::kImportCodeAddressHigh:
        case Import::kImportCodeAddressBase:
        case Import::kImportCodeAddress:
        case Import::kImportPICAnchor:
        case Import::kImportPICBaseLow:
        case Import::kImportPICBaseHigh:
          Include(imp.mName);
          break;
        case Import::kImportStringLow:
        case Import::kImportStringHigh:
        case Import::kImportStringAddress:
          break;
        case Import::kImportPPCGlobal:
        case Import::kImportDataAddress:
          // A data reference may name a static data block, which is queued, or a bare global. The
          // global has no fix-ups to follow, so it is marked reached directly and only its list
          // entries are pursued.
          if (mIndex.HasEntry(imp.mName)) {
            Include(imp.mName);
          } else if (mModule.mGlobals.HasEntry(imp.mName)) {
            if (!mReached.Contains(imp.mName)) {
              mReached.Add(imp.mName);
              IncludeListsOf(imp.mName);
            }
          } else {
            string text = string("unknown global ") + imp.mName;
            xxxxxxx_printassertion(QX_ASSERT_MESSAGE, __FILE__, __LINE__, text.CString());
          }
          break;
        default:
          QX_ASSERT_AT(false, __FILE__, __LINE__, "0");
      }
    }
  }

  CodeModule& mModule;
  StringMap<LinkableDataBlock*> mIndex;
  StringSet mReached;
  // Entries are appended during the walk and not removed, so an index into it stays valid.
  SimpleVector<LinkableDataBlock*> mWork;
};

template <typename T>
void DeleteUnreached(StringMap<T>& map, StringSet const& reached, bool byValue) {
  StringMapIterator<T>* it = map.NewIterator();
  while (it->Next()) {
    T value;
    it->Value(value);
    // Globals are judged by their key, list entries by the function name they hold. Both arms are
    // compiled for each map, so T must convert to string even where byValue is false.
    string probe = byValue ? string(value) : it->Key();
    if (!reached.Contains(probe)) it->Delete();
  }
  delete it;
}

}  // namespace

void Linker::StripDeadCode(Ref<CodeModule> module, LinkerDelegate* delegate) {
  QX_ASSERT_AT(module, __FILE__, __LINE__, "source");
  CodeModule& m = *module;
  DeadCodeWalk walk(m);
  for (unsigned long i = 0; i < m.mFunctions.size(); ++i) walk.Index(m.mFunctions[i]);
  for (unsigned long i = 0; i < m.mStaticData.size(); ++i) walk.Index(m.mStaticData[i]);

  static char const* const kVariantClasses[] = {
      "_VariantInt32",  "_VariantUInt32", "_VariantInt64",   "_VariantUInt64", "_VariantString",
      "_VariantSingle", "_VariantDouble", "_VariantBoolean", "_VariantColor",  "_VariantCurrency"};
  walk.Include(string(kMainName));
  // The variant classes' lookup functions are roots of their own, kept even if no fix-up reached
  // from "% main" names them.
  for (char const* cls : kVariantClasses) walk.Include(ClassLookupFunctionLinkName(string(cls)));

  // Visit may append to mWork, so the size is read afresh on each turn and the loop goes by index.
  for (unsigned long i = 0; i < walk.mWork.size(); ++i) {
    walk.Visit(walk.mWork[i]);
    // Stopping here leaves the module as it was, because nothing is deleted until the walk is
    // complete.
    if (delegate && delegate->LinkerProgress()) return;
  }

  // Goes backwards so that a removal shifts only elements already tested: with A, B, C and B
  // unreached, removing index 1 moves C, and A at index 0 is still to come.
  for (unsigned long i = m.mFunctions.size(); i-- > 0;)
    if (!walk.mReached.Contains(m.mFunctions[i]->mName)) {
      delete m.mFunctions[i];
      m.mFunctions.deleteIdx(i);
    }
  for (unsigned long i = m.mStaticData.size(); i-- > 0;)
    if (!walk.mReached.Contains(m.mStaticData[i]->mName)) {
      delete m.mStaticData[i];
      m.mStaticData.deleteIdx(i);
    }
  // From here on only mReached may be used, as the walk's index and work list can still point at
  // deleted blocks.
  DeleteUnreached(m.mGlobals, walk.mReached, false);
  // An entry goes together with its function, so that no list is left naming a function that was
  // just deleted.
  DeleteUnreached(m.mInitializers, walk.mReached, true);
  DeleteUnreached(m.mFinalizers, walk.mReached, true);
}
