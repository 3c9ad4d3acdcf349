// The runtime function table (link name -> entry address, names compared
// without regard to case) and the runtime state a run starts and stops: the
// runtime's correspondent, the class list, the method tables, the
// exception classes and the run's global data.
#pragma once

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Plugin/QxScriptCorrespondent.h"
#include "Universal/stringmap.h"

using QxScriptFunctionTable = StringMap<void*>;

// Clears the correspondent, the class list, the method-table list and the
// run's global data.
void InitQxScriptRuntime();
void SetRuntimeCorrespondent(QxScriptCorrespondent* correspondent);
QxScriptCorrespondent* GetRuntimeCorrespondent();
// The run's global data block, whose object references shutdown releases.
void SetRuntimeGlobalData(unsigned char* globals, unsigned int length);

extern "C" {
// Shutdown (also the runtime's "RuntimeExit"): releases the objects of the
// run while their classes exist, clears the exception classes that are
// records of the run, frees the method tables and then every class record.
// A second call finds nothing left to do.
void ExitQxScriptRuntime();
}

// Every run-scoped runtime setting, saved when made and put back when
// destroyed, so a run nested in a host callback leaves the outer run's
// state as it found it.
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
  unsigned char* mGlobals;
  unsigned int mGlobalsLength;
};
