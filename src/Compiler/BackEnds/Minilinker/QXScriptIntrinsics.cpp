// Runtime start-up and shutdown around a run.
#include "Compiler/BackEnds/Minilinker/QXScriptIntrinsics.h"

#include "Common/ObjectModel/RuntimeObjectFoundation.h"

namespace {
QxScriptCorrespondent* sCorrespondent = nullptr;
}

void InitQxScriptRuntime() {
  sCorrespondent = nullptr;
  SetClassListHead(nullptr);
}

void SetRuntimeCorrespondent(QxScriptCorrespondent* correspondent) { sCorrespondent = correspondent; }

QxScriptCorrespondent* GetRuntimeCorrespondent() { return sCorrespondent; }

extern "C" void ExitQxScriptRuntime() { FreeClassList(); }
