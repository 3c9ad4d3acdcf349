// QXScriptLinker: turns the merged module of the generic linker into memory
// that runs in this process: one executable code block, one global data
// block (global variables, then pointer cells for static items, then the
// static data) and one run-time string body per literal. Every fix-up is
// resolved against the module or, by name, through a QXScriptLinkerDelegate;
// a name that cannot be resolved fails the link (reported to the
// LinkerDelegate) and leaves no program. The processor's patch arithmetic
// and list callers come from a subclass (QXScriptLinkIA32).
#pragma once

#include "Compiler/Linker/Linker.h"
#include "Plugin/ExecutableDataBlock.h"
#include "Plugin/QXScriptLinkerDelegate.h"

class QXScriptLinker : public Linker {
 public:
  QXScriptLinker() = default;
  // Gives back the code sites' literal references unless they were taken.
  ~QXScriptLinker() override;

  void SetQXScriptDelegate(QXScriptLinkerDelegate* delegate) { mQXSDelegate = delegate; }

  Ref<ExecutableDataBlock> GetCode() const { return mCode; }
  Ref<DataBlock> GetGlobalData() const { return mGlobalData; }
  // Appends each literal string to literals.
  void CopyStringLiterals(SimpleVector<string>& literals) const;
  // Hands over, per literal string, the references its code and data sites
  // hold; whoever takes them gives them back when the code goes.
  void TakeLiteralSiteCounts(SimpleVector<unsigned long>& counts);
  // Drops the site references counts[i] of literals[i], never the last
  // reference of a body (a script that unlocked a literal spent one).
  static void GiveBackSiteReferences(SimpleVector<string> const& literals,
                                     SimpleVector<unsigned long> const& counts);
  // Address of "% main" in the code block.
  unsigned long MainEntrypoint();

  // value, or the next multiple of alignment above it.
  static int AlignBytes(int value, int alignment);

  // The global data block (variables, cells, static data) may not grow past
  // this; a script that asks for more fails to link.
  static constexpr uint64_t kLargestGlobalData = 0x3FFFFFFF;

  // The steps of FormatLink; each fails the link (no memory for the code or
  // the global data, a name without a definition) rather than end the process.
  void ResolveJumps();
  void AllocateGlobalDataBlock();
  void ResolveDataReferences();

  StringMap<unsigned long> mGlobalMap;
  Ref<DataBlock> mGlobalData;
  Ref<ExecutableDataBlock> mCode;
  unsigned long mStaticBase = 0;
  SimpleVector<string> mLiteralStrings;
  QXScriptLinkerDelegate* mQXSDelegate = nullptr;
  StringMap<unsigned long> mPICBaseAnchorMap;

 protected:
  Ref<DataBlock> FormatLink() override;

  virtual void PreprocessCodeModule() {}
  virtual void PostLink() {}
  virtual void ResolveLocalJump(unsigned long site, unsigned long target) = 0;
  virtual void ResolveExternalJump(Import& record, unsigned long address) = 0;
  virtual void PatchGlobalReference(Import& record, unsigned long value) = 0;

 private:
  // "% main" must exist, and no module function may take the name of an
  // outside entry; either failure fails the link.
  bool CheckDefinitions();
  // Address of a function of the module or outside it; 0 after a failure.
  unsigned long CodePointerAddress(Import const& record);
  // The delegate's address of a name outside the module (0: none), asked once per name.
  unsigned long ExternalAddress(Import const& record);
  // The index in mLiteralStrings of the literal's string, built from its
  // record the first time it is met.
  unsigned long LiteralString(Import const& record);
  // Address of the literal's body (0 for the empty text), with one reference
  // for the site when asked.
  unsigned long LiteralBody(Import const& record, bool addSiteReference);
  // Whether the name is a static data item (offset in mStaticData), asked once per name.
  bool StaticItem(Import const& record, unsigned long* offset);
  // Address of a data item; false (link failed) when it has no place.
  bool DataAddress(Import const& record, unsigned long* address);
  void ReleaseSiteReferences();
  void GlobalDataTooLarge();

  SimpleVector<unsigned long> mLiteralSiteCounts;  // site references per literal string
  // Per numbered name (Import::mSymbol): the answers above, kUnasked until asked.
  std::vector<unsigned long> mExternalAddresses;
  std::vector<unsigned long> mLiteralIndexes;
  std::vector<unsigned long> mStaticItems;  // offset, or kNoEntry
  std::vector<unsigned long> mGlobalOffsets;  // offset in mGlobalData, or kNoEntry
};
