// Runtime start-up and shutdown around a run.
#include "Compiler/BackEnds/Minilinker/QXScriptIntrinsics.h"

#include <initializer_list>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"

namespace {
QxScriptCorrespondent* sCorrespondent = nullptr;
unsigned char* sGlobals = nullptr;
unsigned int sGlobalsLength = 0;
}  // namespace

void InitQxScriptRuntime() {
  sCorrespondent = nullptr;
  SetClassListHead(nullptr);
  SetVtableListHead(nullptr);
  SetRuntimeGlobalData(nullptr, 0);
}

void SetRuntimeGlobalData(unsigned char* globals, unsigned int length) {
  sGlobals = globals;
  sGlobalsLength = length;
}

void SetRuntimeCorrespondent(QxScriptCorrespondent* correspondent) { sCorrespondent = correspondent; }

QxScriptCorrespondent* GetRuntimeCorrespondent() { return sCorrespondent; }

extern "C" void ExitQxScriptRuntime() {
  unsigned char* globals = sGlobals;
  unsigned int length = sGlobalsLength;
  SetRuntimeGlobalData(nullptr, 0);
  ReleaseObjectsOfRun(globals, length);
  RuntimeExceptionClasses classes = GetRuntimeExceptionClasses();
  for (RuntimeClass** c : {&classes.nilObject, &classes.illegalCast, &classes.outOfBounds,
                           &classes.functionNotFound})
    if (IsOnClassList(*c)) *c = nullptr;
  RestoreRuntimeExceptionClasses(classes);
  FreeRuntimeVtables();
  FreeClassList();
}

SavedRunState::SavedRunState()
    : mCorrespondent(sCorrespondent),
      mClasses(GetClassListHead()),
      mVtables(GetVtableListHead()),
      mExceptionClasses(GetRuntimeExceptionClasses()),
      mGlobals(sGlobals),
      mGlobalsLength(sGlobalsLength) {}

SavedRunState::~SavedRunState() {
  sCorrespondent = mCorrespondent;
  SetClassListHead(mClasses);
  SetVtableListHead(mVtables);
  RestoreRuntimeExceptionClasses(mExceptionClasses);
  SetRuntimeGlobalData(mGlobals, mGlobalsLength);
}
