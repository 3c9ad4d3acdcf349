// MiniLink, the function finder and the run wrapper.
#include "Compiler/BackEnds/Minilinker/minilinker.h"

#include <cstdlib>
#include <cstring>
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
  {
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
    for (unsigned long i = 0; i < ranges.size(); ++i) {
      LinkedFunctionRange const& r = ranges[i];
      std::vector<ScriptCodeMark> marks;
      for (unsigned long k = 0; k < r.marks.size(); ++k) {
        ScriptCodeMark m;
        m.offset = r.marks[k].offset;
        m.kind = r.marks[k].kind;
        m.frameOffset = (int16_t)r.marks[k].exceptionVariable;
        marks.push_back(m);
      }
      int32_t handle = RegisterScriptFunction(code + r.start, (uint32_t)r.length,
                                              marks.empty() ? nullptr : marks.data(),
                                              (int32_t)marks.size());
      if (handle) mHandles.push_back(handle);
    }
  }
  ~RegisteredFunctions() {
    for (int32_t h : mHandles) UnregisterScriptFunction(h);
  }
  RegisteredFunctions(RegisteredFunctions const&) = delete;
  RegisteredFunctions& operator=(RegisteredFunctions const&) = delete;

 private:
  std::vector<int32_t> mHandles;
};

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
  unsigned int length = mGlobals->Length();
  unsigned char* backupGlobals = nullptr;
  if (length) {
    backupGlobals = static_cast<unsigned char*>(std::malloc(length));
    QX_ASSERT_AT(backupGlobals, __FILE__, __LINE__, "backupGlobals");
    std::memcpy(backupGlobals, mGlobals->Buffer(), length);
  }
  mRunning = true;
  {
    // Freed long strings are kept for reuse until the run is over.
    StringBodyCacheScope stringCache;
    // Another program's run may be under way further up the stack.
    SavedRunState outer;
    RegisteredFunctions registered(mCode->Buffer(), mRanges);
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
  mRunning = false;
  if (backupGlobals) {
    std::memcpy(mGlobals->Buffer(), backupGlobals, length);
    std::free(backupGlobals);
  }
}
