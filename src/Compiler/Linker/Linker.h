// Linker: the processor-neutral half of linking. It adds the list callers
// "% initialize" and "% finalize" to a module, merges every function into one
// code block and every static data item into one data block (fix-ups moved
// along), builds one string-literal record per distinct literal and hands
// over to FormatLink, which a processor linker implements. Beside the link it
// offers a module merge, dead-code stripping, a string pool, the stub-name
// rule and link-error reporting to a LinkerDelegate.
#pragma once

#include <cstdint>
#include <vector>

#include "Compiler/BackEnds/codestorage.h"
#include "Compiler/DebuggerSymbols.h"
#include "Compiler/Linker/LinkSymbols.h"
#include "Compiler/Linker/LinkerDelegate.h"
#include "Compiler/SmartRef.h"
#include "Universal/SimpleVector.h"
#include "Universal/stringmap.h"

// Link errors reported through LinkError.
enum LinkErrorCode : int {
  kLinkErrorReservedName = 1,     // a definition takes a linker or runtime name
  kLinkErrorUnresolvedCall = 2,   // a branch target nobody defines
  kLinkErrorMissingFunction = 3,  // a code pointer to a function nobody defines
  kLinkErrorOtherLibrary = 4,     // a code pointer into another library
  kLinkErrorMissingData = 5,      // a data reference without a place
  kLinkErrorNoMemory = 6,         // memory for the code or data could not be had
  kLinkErrorDuplicateName = 7,    // two functions or two pieces of data of one link name
};

// Where one function of the module ended up in the merged code, with the
// exception marks and the line table it carried (offsets relative to the
// function).
struct LinkedFunctionRange {
  unsigned long start = 0;
  unsigned long length = 0;
  SimpleVector<ExceptionMark> marks;
  SimpleVector<CodeOffsetToLineIndex::Entry> lines;
};

class Linker {
 public:
  static constexpr char const* kInitializerCallerName = "% initialize";
  static constexpr char const* kFinalizerCallerName = "% finalize";
  static constexpr char const* kMainName = "% main";
  static constexpr char const* kStubPrefix = "%__glink.";

  Linker() = default;
  virtual ~Linker();
  Linker(Linker const&) = delete;
  Linker& operator=(Linker const&) = delete;

  // The whole link; null when cancelled or failed (and always null for a
  // linker whose FormatLink answers null: ask LinkCancelled()).
  Ref<DataBlock> Link(Ref<CodeModule> source, Ref<DebuggerSymbols> debug, LinkerDelegate* delegate);

  // The steps of Link. A merge that cannot have the memory for its block
  // fails the link; the steps after it are skipped.
  void GenerateStaticInitializerAndFinalizer();
  void MergeModuleFunctions();
  void MergeModuleStaticData();
  // Numbers the names of the merged blocks' fix-ups (Import::mSymbol).
  void NumberFixUps();
  void MergeModuleLiterals();
  void MergeOneLiteral(Import const& item);

  bool LinkCancelled() const { return mCancelled != 0; }
  // Lets the delegate stop the link.
  void DelegateIdle();
  // Reports the first failure of a link to the delegate and cancels the link.
  void LinkError(int code, string const& text);
  // The message LinkError hands the delegate.
  static string FailureText(int code, string const& text);

  static string StubName(string const& linkName);
  // A pool of zero-terminated strings without duplicates; answers the offset.
  static unsigned long AddStringToBlock(string const& text, Ref<DataBlock> block,
                                        StringMapCase<unsigned long>* map);
  // Appends copies of everything source holds to dest (same processor family).
  static void Merge(Ref<CodeModule> dest, Ref<CodeModule> source);
  // Deletes the functions, static data, globals and list entries that "% main"
  // (and the variant class lookups) cannot reach.
  static void StripDeadCode(Ref<CodeModule> module, LinkerDelegate* delegate);

  // Per numbered name, answers of the maps, each asked once.
  static constexpr unsigned long kNoEntry = ~0ul;
  static constexpr unsigned long kUnasked = ~1ul;
  // The function's offset in the merged code, or kNoEntry.
  unsigned long EntryOf(uint32_t symbol);
  // The offset of the literal's record in mLiteralData, or kNoEntry.
  unsigned long LiteralRecordOf(uint32_t symbol) const { return mLiteralRecords[symbol]; }

  FunctionBlock* mOneCode = nullptr;
  StringMapCase<unsigned long> mEntrypoints;
  Ref<DataBlock> mLiteralData;
  LinkSymbols mSymbols;
  StaticDataBlock* mStaticData = nullptr;
  StringMapCase<unsigned long> mStaticDataMap;
  Ref<CodeModule> mSrc;
  Ref<DebuggerSymbols> mDebugSymbols;
  LinkerDelegate* mDelegate = nullptr;
  unsigned char mCancelled = 0;
  // One record per function of the module, in merge order.
  SimpleVector<LinkedFunctionRange> mFunctionRanges;

 protected:
  virtual Ref<DataBlock> FormatLink() { return Ref<DataBlock>(); }
  virtual void PrepareCodeModule() {}
  virtual void GenerateListCaller(string const& name, StringMap<string>& list) = 0;

 private:
  // A definition that takes one of the linker's own names fails the link.
  // Enters each function checked in mEntrypoints at the offset the merge gives it.
  bool CheckReservedNames();
  // Bytes of the records of the distinct literals the merged blocks name.
  uint64_t LiteralRecordBytes();
  // Two pieces of static data under one link name fail the link, as two
  // functions do: one would silently overlay the other.
  bool CheckDataNames();

  // Functions entered in mEntrypoints before the merge.
  unsigned long mEnteredFunctions = 0;
  std::vector<unsigned long> mSymbolEntries;
  std::vector<unsigned long> mLiteralRecords;
};
