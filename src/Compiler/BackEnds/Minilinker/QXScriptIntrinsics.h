// The runtime function table (link name -> entry address, names compared
// without regard to case), the global table of the runtime's declarations
// (Input, Print, the built-in exception classes), and the engine's own
// runtime entries those rows lead to: start-up, shutdown, yield, the stack
// check, the Input and Print bridges, the unhandled-exception hook and the
// exception classes' look-ups. Also the run-scoped runtime state a run sets
// up and a nested run keeps: the correspondent, the class list, the method
// tables, the exception classes, hook and monitor, the run's global data,
// the stack bound and the yield's pace.
#pragma once

#include <cstdint>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Plugin/QxScriptCorrespondent.h"
#include "Universal/YieldPacer.h"
#include "Universal/stringmap.h"

class GlobalSymbolTable;
class ClassSymbol;
class MethodSymbol;
class IRDataType;

using QxScriptFunctionTable = StringMap<void*>;

// The fixed rows, then one row per intrinsic name (the host's answer, 0
// included), the exception classes' look-ups and the runtime names the
// generator calls without an intrinsic slot. The caller deletes it.
QxScriptFunctionTable* MakeQxScriptRuntimeFunctionTable();

// Input, Print and the seven exception classes; correspondent becomes the
// hidden first argument of Input and Print. The caller deletes it.
GlobalSymbolTable* MakeQxScriptRuntimeDeclarations(QxScriptCorrespondent* correspondent);
// An external method named name with link name linkName, no self, and a
// parameter "ParameterN" for each pN that is not kNoType.
MethodSymbol* MakeRuntimeMethodDeclaration(string const& linkName, string const& name,
                                           IRDataType const& result, IRDataType const& p1,
                                           IRDataType const& p2, IRDataType const& p3);
ClassSymbol* MakeRuntimeExceptionDeclaration();
ClassSymbol* MakeRuntimeExceptionSubclassDeclaration(ClassSymbol* root, string const& name,
                                                     string const& lookupLinkName);

// Services of the run wrapper. InitQxScriptRuntime clears the correspondent,
// the class list, the method-table list, the run's global data and the
// stack bound.
void InitQxScriptRuntime();
void SetRuntimeCorrespondent(QxScriptCorrespondent* correspondent);
QxScriptCorrespondent* GetRuntimeCorrespondent();
// The run's global data block and the globals in it that hold references,
// which shutdown releases by their kinds.
void SetRuntimeGlobalData(unsigned char* globals, unsigned int length,
                          RunGlobalReference const* references = nullptr, uint32_t count = 0);

extern "C" {
// Shutdown (also the runtime's "RuntimeExit"): releases the objects of the
// run while their classes exist, clears the exception classes that are
// records of the run, frees the method tables and then every class record.
// A second call finds nothing left to do.
void ExitQxScriptRuntime();
}

// Entries generated code reaches through the fixed rows (cdecl).
stringStorage* Input(QxScriptCorrespondent* correspondent, stringStorage* prompt);
void Print(QxScriptCorrespondent* correspondent, stringStorage* text);
// The run's exception classes and hook, and the stack bound of this run.
void RuntimeInit();
// A loop pass: about once per millisecond of the run the correspondent's
// yield (counted down by the run's countdown word, which generated code may
// count down itself, calling this only when it runs out).
void RuntimeYield();
// Raises the stack-overflow exception below the run's bound; counts as a
// check-in of the yield as a loop pass does.
void RuntimeCheckStack();
void RuntimeDebugEntry(int);
void RemoteDebuggerStartup(stringStorage*);

// Reports an exception nobody caught to the correspondent: the code of its
// nearest built-in class, the line it was raised at and its own class.
void UnhandledException(RuntimeObject* exception);

// The built-in exception classes: found by name on the class list, else made
// (0 when that fails, reported as error 10 to the correspondent).
RuntimeClass* FindNamedClass(string const& name);
RuntimeClass* RuntimeExceptionLookup();
RuntimeClass* OutOfMemoryExceptionLookup();
RuntimeClass* NilObjectExceptionLookup();
RuntimeClass* IllegalCastExceptionLookup();
RuntimeClass* TypeMismatchExceptionLookup();
RuntimeClass* OutOfBoundsExceptionLookup();
RuntimeClass* StackOverflowExceptionLookup();
void InitializeException(RuntimeObject*);
void UninitializeException(RuntimeObject*);

// Below this address RuntimeCheckStack raises; 0 = no check. Set by
// RuntimeInit from its own frame: the budget below the entry, never closer
// than the reserve to the thread stack's low end.
constexpr uintptr_t kScriptStackBudget = 1024 * 1024;
constexpr uintptr_t kHostStackReserve = 128 * 1024;
uintptr_t GetScriptStackBound();
void SetScriptStackBound(uintptr_t bound);
// The two words of the run that generated code reads in place: the yield's
// countdown (int32) and the stack bound (below it the stack check calls out).
void* RunYieldCountdownWord();
void* RunStackBoundWord();
// Enters the two words in a function table under the names the code
// generator uses for them.
void AddRunWordRows(QxScriptFunctionTable* table);

// Every run-scoped runtime setting, saved when made and put back when
// destroyed, so a run nested in a host callback or in a yield leaves the
// outer run's state as it found it.
class SavedRunState {
 public:
  SavedRunState();
  ~SavedRunState();
  SavedRunState(SavedRunState const&) = delete;
  SavedRunState& operator=(SavedRunState const&) = delete;

 private:
  QxScriptCorrespondent* mCorrespondent;
  RuntimeClass* mClasses;
  void* mVtables;
  RuntimeExceptionClasses mExceptionClasses;
  RuntimeExceptionFunction mMonitor;
  RuntimeExceptionFunction mUnhandledHook;
  unsigned char* mGlobals;
  unsigned int mGlobalsLength;
  RunGlobalReference const* mReferences;
  uint32_t mReferenceCount;
  uintptr_t mStackBound;
  YieldPacer mPacer;
};
