// Link-and-run: MiniLink links a compiled module against the runtime
// function table with the IA-32 script linker and packs the result into a
// RunReadyCode, which runs "% main" between runtime start-up and shutdown
// and puts the global data back afterwards, so every run starts alike.
#pragma once

#include <cstdint>

#include "Compiler/BackEnds/Minilinker/QXScriptIntrinsics.h"
#include "Compiler/Linker/Linker.h"
#include "Plugin/QXScriptLinker.h"

// The linker's view of the function table; never cancels a link and keeps
// the first failure message.
class QXScriptFunctionFinder : public QXScriptLinkerDelegate, public LinkerDelegate {
 public:
  explicit QXScriptFunctionFinder(QxScriptFunctionTable* functions) : mFunctions(functions) {}
  unsigned long LookupFunctionAddress(string name) override;
  // Every row counts, also one whose address is 0.
  bool IsExternalName(string name) override;
  void LinkerFailed(string message) override;

  string mFailure;

 private:
  QxScriptFunctionTable* mFunctions;
};

class RunReadyCode {
 public:
  RunReadyCode(Ref<ExecutableDataBlock> code, Ref<DataBlock> globals, SimpleVector<string>& literals,
               void* entry);
  // Gives back the literal references of the code sites and releases the blocks.
  virtual ~RunReadyCode();
  RunReadyCode(RunReadyCode const&) = delete;
  RunReadyCode& operator=(RunReadyCode const&) = delete;

  // One run of "% main" with correspondent as the runtime's correspondent.
  // Called again while it runs (from a host callback), it reports
  // kRuntimeErrorNestedRun to correspondent and runs nothing.
  void Run(QxScriptCorrespondent* correspondent);

  // Set by MiniLink: the functions to register with the handler search for
  // a run, and the references the literal sites hold.
  // Takes the ranges over; ranges is left with what the program had.
  void SetFunctionRanges(SimpleVector<LinkedFunctionRange>& ranges) { mRanges.swap(ranges); }
  void SetLiteralSiteCounts(SimpleVector<unsigned long> const& counts) { mSiteCounts = counts; }
  // The globals that hold references, released by their types when a run ends.
  void SetGlobalReferences(SimpleVector<RunGlobalReference> const& references) { mReferences = references; }

  Ref<DataBlock> mGlobals;
  Ref<ExecutableDataBlock> mCode;
  SimpleVector<string> mLiterals;
  void* mEntry;

 private:
  SimpleVector<LinkedFunctionRange> mRanges;
  SimpleVector<unsigned long> mSiteCounts;
  SimpleVector<RunGlobalReference> mReferences;
  bool mRunning = false;
};

// The linked program, or null when a name could not be resolved (the
// message, when failure is given, says which).
RunReadyCode* MiniLink(Ref<CodeModule> module, QxScriptFunctionTable* functions,
                       string* failure = nullptr);
