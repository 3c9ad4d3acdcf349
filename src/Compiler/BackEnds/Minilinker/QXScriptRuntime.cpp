// The engine's own runtime entries behind the fixed rows of the function
// table, and the run-scoped runtime state. Built without sibling calls: the
// stack check raises from its own frame, which the handler search walks.
#include <pthread.h>

#include <cstdint>
#include <initializer_list>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Compiler/BackEnds/Minilinker/QXScriptIntrinsics.h"
#include "Universal/YieldPacer.h"

namespace {

QxScriptCorrespondent* sCorrespondent = nullptr;
unsigned char* sGlobals = nullptr;
unsigned int sGlobalsLength = 0;
RunGlobalReference const* sReferences = nullptr;
uint32_t sReferenceCount = 0;
uintptr_t sStackBound = 0;
// Loop passes and calls check in here; generated code counts its word down.
YieldPacer sPacer;

// The low end of the calling thread's stack, or 0 when it cannot be had.
uintptr_t ThreadStackLow() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  int failed = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  return failed ? 0 : uintptr_t(low);
}

uintptr_t StackBoundBelow(uintptr_t entry) {
  uintptr_t bound = entry > kScriptStackBudget ? entry - kScriptStackBudget : 0;
  uintptr_t low = ThreadStackLow();
  if (low && entry > low) {
    // A small thread stack: keep the reserve, or half of what is left.
    uintptr_t floor = low + kHostStackReserve;
    if (floor >= entry) floor = low + (entry - low) / 2;
    if (bound < floor) bound = floor;
  }
  return bound;
}

// The record of a built-in exception class, made on first use in a run.
// The root has no base; every other class derives from the root.
RuntimeClass* LookupExceptionClass(char const* name) {
  RuntimeClass* found = FindNamedClass(string(name));
  if (found) return found;
  bool isRoot = string(name) == "RuntimeException";
  RuntimeClass* base = isRoot ? nullptr : RuntimeExceptionLookup();
  RuntimeClass* record = isRoot || base ? RuntimeNewClass(base, 0, 0, 0, 0, 0) : nullptr;
  if (!record) {
    if (sCorrespondent) sCorrespondent->ScriptError(kRuntimeErrorExceptionClass, 0);
    return nullptr;
  }
  record->name = string(name).ExtractStringStorage();
  record->instanceSize = int32_t(sizeof(RuntimeObject));
  record->initFunction = InitializeException;
  record->exitFunction = UninitializeException;
  return record;
}

}  // namespace

void InitQxScriptRuntime() {
  sCorrespondent = nullptr;
  SetClassListHead(nullptr);
  SetVtableListHead(nullptr);
  SetRuntimeGlobalData(nullptr, 0);
  sStackBound = 0;
  sPacer.Start();
  SetLongWorkPacer(&sPacer);
}

void SetRuntimeGlobalData(unsigned char* globals, unsigned int length, RunGlobalReference const* references,
                          uint32_t count) {
  sGlobals = globals;
  sGlobalsLength = length;
  sReferences = references;
  sReferenceCount = count;
}

void SetRuntimeCorrespondent(QxScriptCorrespondent* correspondent) { sCorrespondent = correspondent; }

QxScriptCorrespondent* GetRuntimeCorrespondent() { return sCorrespondent; }

extern "C" void ExitQxScriptRuntime() {
  unsigned char* globals = sGlobals;
  unsigned int length = sGlobalsLength;
  RunGlobalReference const* references = sReferences;
  uint32_t count = sReferenceCount;
  SetRuntimeGlobalData(nullptr, 0);
  ReleaseObjectsOfRun(globals, length, references, count);
  RuntimeExceptionClasses classes = GetRuntimeExceptionClasses();
  for (RuntimeClass** c : {&classes.nilObject, &classes.illegalCast, &classes.outOfBounds,
                           &classes.functionNotFound})
    if (IsOnClassList(*c)) *c = nullptr;
  RestoreRuntimeExceptionClasses(classes);
  FreeRuntimeVtables();
  FreeClassList();
}

uintptr_t GetScriptStackBound() { return sStackBound; }
void SetScriptStackBound(uintptr_t bound) { sStackBound = bound; }

void* RunYieldCountdownWord() { return sPacer.Countdown(); }
void* RunStackBoundWord() { return &sStackBound; }

SavedRunState::SavedRunState()
    : mCorrespondent(sCorrespondent),
      mClasses(GetClassListHead()),
      mVtables(GetVtableListHead()),
      mExceptionClasses(GetRuntimeExceptionClasses()),
      mMonitor(GetExceptionMonitor()),
      mUnhandledHook(GetUnhandledExceptionHook()),
      mGlobals(sGlobals),
      mGlobalsLength(sGlobalsLength),
      mReferences(sReferences),
      mReferenceCount(sReferenceCount),
      mStackBound(sStackBound),
      mPacer(sPacer) {}

SavedRunState::~SavedRunState() {
  sCorrespondent = mCorrespondent;
  SetClassListHead(mClasses);
  SetVtableListHead(mVtables);
  RestoreRuntimeExceptionClasses(mExceptionClasses);
  SetExceptionMonitor(mMonitor);
  SetUnhandledExceptionHook(mUnhandledHook);
  SetRuntimeGlobalData(mGlobals, mGlobalsLength, mReferences, mReferenceCount);
  sStackBound = mStackBound;
  sPacer = mPacer;
}

stringStorage* Input(QxScriptCorrespondent* correspondent, stringStorage* prompt) {
  // Only the compiler passes this argument; a null one gets no answer.
  if (!correspondent) return nullptr;
  string text = string(prompt).GetUTF8String();
  unsigned long answerLength = 0;
  unsigned char* answer =
      correspondent->Input(text.CString(), (unsigned long)text.Length(), &answerLength);
  string result;
  if (answer) {
    result.ConstructFromBuffer(reinterpret_cast<char const*>(answer), (unsigned int)answerLength);
    result.SetEncoding(kEncodingUTF8);
    delete[] answer;
  }
  return result.ExtractStringStorage();
}

void Print(QxScriptCorrespondent* correspondent, stringStorage* text) {
  if (!correspondent) return;
  string utf8 = string(text).GetUTF8String();
  correspondent->Print(utf8.CString(), (unsigned long)utf8.Length());
}

void RuntimeInit() {
  SetNilObjectExceptionClass(NilObjectExceptionLookup());
  SetIllegalCastExceptionClass(IllegalCastExceptionLookup());
  SetOutOfBoundsExceptionClass(OutOfBoundsExceptionLookup());
  SetUnhandledExceptionHook(UnhandledException);
  sStackBound = StackBoundBelow(uintptr_t(__builtin_frame_address(0)));
}

namespace {

// The host's turn. A run the host starts meanwhile keeps this one's state
// itself (the run wrapper saves and restores it), so nothing is saved here.
void PassYieldOn() {
  if (sCorrespondent) sCorrespondent->ScriptYield();
  sPacer.Yielded();
}

}  // namespace

void RuntimeYield() {
  if (sPacer.CheckIn()) PassYieldOn();
}

__attribute__((noinline)) void RuntimeCheckStack() {
  // Recursion without loops hands control back as loops do.
  if (sPacer.CheckIn()) PassYieldOn();
  uintptr_t here = uintptr_t(__builtin_frame_address(0));
  if (sStackBound == 0 || here >= sStackBound) return;
  RuntimeClass* overflow = StackOverflowExceptionLookup();
  if (overflow) RaiseExceptionClass(overflow);
}

void RuntimeDebugEntry(int) {}
void RemoteDebuggerStartup(stringStorage*) {}

namespace {

// The code of the nearest built-in class of exception: a record this runtime
// made under one of its own names (a script's class of the same name is not
// one), or the function-not-found class a host set.
RuntimeErrorCode BuiltInErrorOf(RuntimeObject* exception) {
  for (RuntimeClass* c = exception ? exception->objectClass : nullptr; c; c = c->base) {
    if (c == GetFunctionNotFoundClass()) return kRuntimeErrorFunctionNotFound;
    RuntimeErrorCode code;
    if (c->initFunction == InitializeException && c->name &&
        RuntimeErrorOfClass(stringStorage::CString(c->name), &code))
      return code;
  }
  return kRuntimeErrorUnhandledException;
}

}  // namespace

void UnhandledException(RuntimeObject* exception) {
  if (!sCorrespondent) return;
  RuntimeClass* raised = exception ? exception->objectClass : nullptr;
  string name = raised && raised->name ? string(raised->name) : string();
  sCorrespondent->ScriptException(BuiltInErrorOf(exception), ExceptionRaiseLine(exception),
                                  name.Length() ? name.CString() : nullptr);
}

RuntimeClass* FindNamedClass(string const& name) {
  for (RuntimeClass* c = GetClassListHead(); c; c = c->nextClass)
    if (c->name && string(c->name) == name) return c;
  return nullptr;
}

#define QX_EXCEPTION_CLASS(name, lookup) \
  RuntimeClass* lookup() { return LookupExceptionClass(#name); }
#include "Compiler/BackEnds/Minilinker/QXScriptExceptionClasses.def"
#undef QX_EXCEPTION_CLASS

void InitializeException(RuntimeObject*) {}
void UninitializeException(RuntimeObject*) {}
