// MiniLink, the function finder and the run wrapper.
#include "Compiler/BackEnds/Minilinker/minilinker.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/ObjectModel/ScriptCodeRegistry.h"
#include "Compiler/datatypes.h"
#include "Plugin/QXScriptLinkIA32.h"
#include "Universal/StringBodyCache.h"
#include "Universal/assertToDebugStr.h"

unsigned long QXScriptFunctionFinder::LookupFunctionAddress(string name) {
  QX_ASSERT_AT(mFunctions, __FILE__, __LINE__, "functions");
  void* address = nullptr;
  if (!mFunctions->GetEntry(name, address)) return 0;
  return (unsigned long)(uintptr_t)address;
}

bool QXScriptFunctionFinder::IsExternalName(string name) {
  QX_ASSERT_AT(mFunctions, __FILE__, __LINE__, "functions");
  return mFunctions->HasEntry(name);
}

void QXScriptFunctionFinder::LinkerFailed(string message) {
  if (mFailure.Length() == 0) mFailure = message;
}

namespace {

// Where the module's reference-holding globals ended up, with their kinds.
SimpleVector<RunGlobalReference> GlobalReferences(CodeModule& module, QXScriptLinker& linker) {
  SimpleVector<RunGlobalReference> references;
  StringMapIterator<unsigned int>* it = module.mCountedGlobals.NewIterator();
  unsigned int mainType = 0;
  while (it->Next(mainType)) {
    unsigned long offset = 0;
    // A static item's row is its pointer cell, not the value.
    if (linker.mStaticDataMap.HasEntry(it->Key())) continue;
    if (linker.mGlobalMap.GetEntry(it->Key(), offset))
      references.push_back(RunGlobalReference{uint32_t(offset), mainType == kStringType ? 1u : 0u});
  }
  delete it;
  return references;
}

}  // namespace

RunReadyCode* MiniLink(Ref<CodeModule> module, QxScriptFunctionTable* functions, string* failure) {
  QXScriptFunctionFinder finder(functions);
  RunReadyCode* program = nullptr;
  // The link's tables and vectors grow as the module asks: memory that runs
  // out on the way fails the link like a missing name.
  try {
    QXScriptLinkIA32 linker;
    linker.SetQXScriptDelegate(&finder);
    linker.Link(module, Ref<DebuggerSymbols>(), &finder);
    if (!linker.LinkCancelled()) {
      SimpleVector<string> literals;
      linker.CopyStringLiterals(literals);
      void* entry = (void*)(uintptr_t)linker.MainEntrypoint();
      program = new RunReadyCode(linker.GetCode(), linker.GetGlobalData(), literals, entry);
      program->SetFunctionRanges(linker.mFunctionRanges);
      SimpleVector<unsigned long> counts;
      linker.TakeLiteralSiteCounts(counts);
      program->SetLiteralSiteCounts(counts);
      program->SetGlobalReferences(GlobalReferences(*module.operator->(), linker));
    }
  } catch (std::bad_alloc const&) {
    delete program;
    program = nullptr;
    finder.LinkerFailed(Linker::FailureText(kLinkErrorNoMemory, string("No memory could be had for the link.")));
  }
  if (!program && failure) *failure = finder.mFailure;
  return program;
}

RunReadyCode::RunReadyCode(Ref<ExecutableDataBlock> code, Ref<DataBlock> globals,
                           SimpleVector<string>& literals, void* entry)
    : mGlobals(globals), mCode(code), mEntry(entry) {
  for (unsigned long i = 0; i < literals.size(); ++i) mLiterals.push_back(literals[i]);
}

RunReadyCode::~RunReadyCode() { QXScriptLinker::GiveBackSiteReferences(mLiterals, mSiteCounts); }

namespace {

// The program's functions are known to the handler search while it runs,
// and forgotten however the run ends.
class RegisteredFunctions {
 public:
  RegisteredFunctions(unsigned char const* code, SimpleVector<LinkedFunctionRange> const& ranges) {
    try {
      mHandles.reserve(ranges.size());
      std::vector<ScriptCodeMark> marks;
      std::vector<ScriptCodeLine> lines;
      for (unsigned long i = 0; i < ranges.size(); ++i) {
        LinkedFunctionRange const& r = ranges[i];
        marks.clear();
        for (unsigned long k = 0; k < r.marks.size(); ++k) {
          ScriptCodeMark m;
          m.offset = r.marks[k].offset;
          m.kind = r.marks[k].kind;
          m.frameOffset = (int16_t)r.marks[k].exceptionVariable;
          marks.push_back(m);
        }
        lines.clear();
        for (unsigned long k = 0; k < r.lines.size(); ++k) lines.push_back({r.lines[k].offset, r.lines[k].line});
        int32_t handle = RegisterScriptFunction(code + r.start, (uint32_t)r.length,
                                                marks.empty() ? nullptr : marks.data(), (int32_t)marks.size(),
                                                lines.empty() ? nullptr : lines.data(), (int32_t)lines.size());
        if (!handle) return;
        mHandles.push_back(handle);
      }
      mComplete = true;
    } catch (std::bad_alloc const&) {
    }
  }
  ~RegisteredFunctions() {
    // Newest first: each is then the registry's last record.
    for (size_t i = mHandles.size(); i-- > 0;) UnregisterScriptFunction(mHandles[i]);
  }
  RegisteredFunctions(RegisteredFunctions const&) = delete;
  RegisteredFunctions& operator=(RegisteredFunctions const&) = delete;

  // False when memory ran out: a function the search does not know could
  // never have its exceptions caught.
  bool Complete() const { return mComplete; }

 private:
  std::vector<int32_t> mHandles;
  bool mComplete = false;
};

void ReportNoMemory(QxScriptCorrespondent* correspondent) {
  if (correspondent) correspondent->ScriptException(kRuntimeErrorNoMemory, 0, "OutOfMemoryException");
}

}  // namespace

void RunReadyCode::Run(QxScriptCorrespondent* correspondent) {
  QX_ASSERT_AT(mCode, __FILE__, __LINE__, "mCode");
  QX_ASSERT_AT(mGlobals, __FILE__, __LINE__, "mGlobals");
  if (mRunning) {
    // From a host callback during its own run: the inner run would share
    // the globals block and tear down what the outer run still uses.
    if (correspondent) correspondent->ScriptError(kRuntimeErrorNestedRun, 0);
    return;
  }
  // Set-up that cannot have its memory runs nothing: the next run could not
  // start from these globals without their copy.
  unsigned int length = mGlobals->Length();
  unsigned char* backupGlobals = nullptr;
  if (length) {
    backupGlobals = static_cast<unsigned char*>(std::malloc(length));
    if (!backupGlobals) return ReportNoMemory(correspondent);
    std::memcpy(backupGlobals, mGlobals->Buffer(), length);
  }
  mRunning = true;
  {
    // Freed long strings are kept for reuse until the run is over.
    StringBodyCacheScope stringCache;
    // Another program's run may be under way further up the stack.
    SavedRunState outer;
    RegisteredFunctions registered(mCode->Buffer(), mRanges);
    if (!registered.Complete()) {
      ReportNoMemory(correspondent);
    } else {
      // Every script frame lies below this one.
      ScriptStackTopScope stackTop(__builtin_frame_address(0));
      InitQxScriptRuntime();
      SetRuntimeCorrespondent(correspondent);
      SetRuntimeGlobalData(mGlobals->Buffer(), length, mReferences.size() ? &mReferences[0] : nullptr,
                           uint32_t(mReferences.size()));
      reinterpret_cast<void (*)()>(mEntry)();
      // Whatever the main body's own shutdown left.
      ExitQxScriptRuntime();
      SetRuntimeCorrespondent(nullptr);
    }
  }
  mRunning = false;
  if (backupGlobals) {
    std::memcpy(mGlobals->Buffer(), backupGlobals, length);
    std::free(backupGlobals);
  }
}
