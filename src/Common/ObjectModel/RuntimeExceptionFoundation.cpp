// Raising script exceptions and finding their handlers (see header).
// The search walks the EBP chain from its own frame; for each return address
// inside registered script code it reads that function's marks after the
// address, counting nested regions, and at a handler of depth 0 stores the
// exception in the handler's frame and makes the frame below return into
// the handler's stack-pointer reload. The frames in between return along
// their ordinary paths. This file is built without sibling-call
// optimisation and the search and raise entries are never inlined: the walk
// must start from a real frame of its own.
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"

#include <cstdio>

#include "Common/ObjectModel/ScriptCodeRegistry.h"
#include "Universal/assertToDebugStr.h"

#define EXCEPTION_FOUNDATION_SOURCE "RuntimeExceptionFoundation"
#define QX_NOINLINE __attribute__((noinline))

namespace {

RuntimeExceptionFunction sExceptionMonitor = nullptr;
RuntimeExceptionFunction sUnhandledExceptionHook = nullptr;
RuntimeClass* sNilObjectExceptionClass = nullptr;
RuntimeClass* sIllegalCastExceptionClass = nullptr;
RuntimeClass* sOutOfBoundsExceptionClass = nullptr;
RuntimeClass* sFunctionNotFoundClass = nullptr;
uintptr_t sScriptStackTop = 0;

// Handler entry: the block's ESP reload, 13 bytes into the block.
constexpr uint32_t kHandlerEntryOffset = 13;

// Where the last exceptions were raised. An exception travels through the
// default handlers of the functions it leaves, each of which raises it
// again, and other exceptions may be raised and caught on the way (in
// destructors, say): the line of its first raise is kept for a while.
struct RaiseSite {
  RuntimeObject* exception;
  uint32_t line;  // from 1
};
constexpr int kRaiseSites = 16;
RaiseSite sRaiseSites[kRaiseSites];
int sNextRaiseSite = 0;
// The message word of a function-not-found exception.
constexpr int32_t kMessageOffset = 28;

RuntimeClass* Replace(RuntimeClass*& setting, RuntimeClass* cls) {
  RuntimeClass* previous = setting;
  setting = cls;
  return previous;
}

// The first handler mark at depth 0 after the return address, in the
// function that contains it.
ScriptCodeMark const* FindHandlerMark(void const* returnAddress, ScriptFunctionRecord const** in) {
  ScriptFunctionRecord const* f = FindScriptFunction(returnAddress);
  if (!f) return nullptr;
  uint32_t at = (uint32_t)(static_cast<uint8_t const*>(returnAddress) - f->start);
  int32_t depth = 0;
  for (int32_t k = 0; k < f->markCount; ++k) {
    ScriptCodeMark const& m = f->marks[k];
    if (m.offset < at) continue;
    if (m.kind == kTryBeginMark) {
      depth++;
    } else if (m.kind == kTryEndMark) {
      // Leaving the region that holds the address keeps depth at 0, so the
      // enclosing region's handler is found next.
      if (depth > 0) depth--;
    } else if (m.kind == kHandlerMark && depth == 0) {
      *in = f;
      return &m;
    }
  }
  return nullptr;
}

// The handler whose entry is exactly this address: a return address the
// search already redirected.
ScriptCodeMark const* HandlerEnteredAt(void const* address, ScriptFunctionRecord const** in) {
  ScriptFunctionRecord const* f = FindScriptFunction(address);
  if (!f) return nullptr;
  uint32_t at = (uint32_t)(static_cast<uint8_t const*>(address) - f->start);
  for (int32_t k = 0; k < f->markCount; ++k) {
    ScriptCodeMark const& m = f->marks[k];
    if (m.kind == kHandlerMark && m.offset + kHandlerEntryOffset == at) {
      *in = f;
      return &m;
    }
  }
  return nullptr;
}

// Makes the frame's function return to `to`. An exported function that
// realigns its stack on entry keeps only a copy of its return address at
// frame + 4 and returns through the original, which lies 4 to 16 bytes
// higher (below its arguments): every word there holding the same address is
// redirected too. Generated code never passes a return address as an argument.
void RedirectReturn(uintptr_t* frame, uintptr_t* next, uintptr_t to) {
  uintptr_t old = frame[1];
  frame[1] = to;
  for (int k = 2; k <= 5 && &frame[k] < next; ++k)
    if (frame[k] == old) frame[k] = to;
}

// The line of the innermost script code on the frame chain whose line is
// known, 0 for none. A return address follows its call: the byte before it
// belongs to the calling statement.
QX_NOINLINE uint32_t InnermostScriptLine() {
  uintptr_t top = sScriptStackTop;
  uintptr_t* frame = static_cast<uintptr_t*>(__builtin_frame_address(0));
  while (top >= 8 && frame) {
    uintptr_t* next = reinterpret_cast<uintptr_t*>(frame[0]);
    if ((uintptr_t)next <= (uintptr_t)frame || (uintptr_t)next > top - 8) break;
    uint32_t line = 0;
    if (frame[1] && ScriptLineAt(reinterpret_cast<uint8_t const*>(frame[1]) - 1, &line)) return line + 1;
    frame = next;
  }
  return 0;
}

void RecordRaiseSite(RuntimeObject* exc) {
  uint32_t line = InnermostScriptLine();
  for (RaiseSite& site : sRaiseSites)
    if (site.exception == exc) {
      site.line = line;
      return;
    }
  sRaiseSites[sNextRaiseSite] = {exc, line};
  sNextRaiseSite = (sNextRaiseSite + 1) % kRaiseSites;
}

}  // namespace

uint32_t ExceptionRaiseLine(RuntimeObject* exc) {
  for (RaiseSite const& site : sRaiseSites)
    if (exc && site.exception == exc) return site.line;
  return 0;
}

RuntimeExceptionFunction SetExceptionMonitor(RuntimeExceptionFunction monitor) {
  RuntimeExceptionFunction previous = sExceptionMonitor;
  sExceptionMonitor = monitor;
  return previous;
}

RuntimeExceptionFunction SetUnhandledExceptionHook(RuntimeExceptionFunction hook) {
  RuntimeExceptionFunction previous = sUnhandledExceptionHook;
  sUnhandledExceptionHook = hook;
  return previous;
}

RuntimeClass* SetNilObjectExceptionClass(RuntimeClass* cls) {
  QX_ASSERT_AT(cls != nullptr, EXCEPTION_FOUNDATION_SOURCE, 121, "inClass");
  return Replace(sNilObjectExceptionClass, cls);
}

RuntimeClass* SetIllegalCastExceptionClass(RuntimeClass* cls) {
  QX_ASSERT_AT(cls != nullptr, EXCEPTION_FOUNDATION_SOURCE, 147, "inClass");
  return Replace(sIllegalCastExceptionClass, cls);
}

RuntimeClass* SetOutOfBoundsExceptionClass(RuntimeClass* cls) {
  QX_ASSERT_AT(cls != nullptr, EXCEPTION_FOUNDATION_SOURCE, 162, "inClass");
  return Replace(sOutOfBoundsExceptionClass, cls);
}

RuntimeClass* SetFunctionNotFoundClass(RuntimeClass* cls) { return Replace(sFunctionNotFoundClass, cls); }

RuntimeClass* GetNilObjectExceptionClass() { return sNilObjectExceptionClass; }
RuntimeClass* GetIllegalCastExceptionClass() { return sIllegalCastExceptionClass; }
RuntimeClass* GetOutOfBoundsExceptionClass() { return sOutOfBoundsExceptionClass; }
RuntimeClass* GetFunctionNotFoundClass() { return sFunctionNotFoundClass; }

RuntimeExceptionFunction GetExceptionMonitor() { return sExceptionMonitor; }
RuntimeExceptionFunction GetUnhandledExceptionHook() { return sUnhandledExceptionHook; }

RuntimeExceptionClasses GetRuntimeExceptionClasses() {
  return {sNilObjectExceptionClass, sIllegalCastExceptionClass, sOutOfBoundsExceptionClass,
          sFunctionNotFoundClass};
}

void RestoreRuntimeExceptionClasses(RuntimeExceptionClasses const& classes) {
  sNilObjectExceptionClass = classes.nilObject;
  sIllegalCastExceptionClass = classes.illegalCast;
  sOutOfBoundsExceptionClass = classes.outOfBounds;
  sFunctionNotFoundClass = classes.functionNotFound;
}

uintptr_t SetScriptStackTop(uintptr_t top) {
  uintptr_t previous = sScriptStackTop;
  sScriptStackTop = top;
  return previous;
}

uintptr_t GetScriptStackTop() { return sScriptStackTop; }

uint8_t const* FindHandlerSwitchBlock(void const* returnAddress) {
  QX_ASSERT_AT(returnAddress != nullptr, EXCEPTION_FOUNDATION_SOURCE, 358, "p");
  ScriptFunctionRecord const* f = nullptr;
  ScriptCodeMark const* m = FindHandlerMark(returnAddress, &f);
  return m ? f->start + m->offset : nullptr;
}

QX_NOINLINE void ActivateNextExceptionHandler(RuntimeObject* exc) {
  // The host's thread record is not consulted: the run records the bound.
  uintptr_t top = sScriptStackTop;
  uintptr_t* frame = static_cast<uintptr_t*>(__builtin_frame_address(0));
  while (top >= 8 && frame) {
    uintptr_t* next = reinterpret_cast<uintptr_t*>(frame[0]);
    // Frames grow upwards towards the bound; anything else is not our chain.
    if ((uintptr_t)next <= (uintptr_t)frame || (uintptr_t)next > top - 8) break;
    void const* ret = reinterpret_cast<void const*>(frame[1]);
    ScriptFunctionRecord const* f = nullptr;
    // A second exception of one runtime call: its return already leads into
    // a handler, which gets the newer exception in place of the older one.
    // Scanning on from the handler entry would pass that handler's region.
    ScriptCodeMark const* taken = ret ? HandlerEnteredAt(ret, &f) : nullptr;
    if (taken) {
      if (taken->frameOffset != 0) {
        RuntimeObject*& slot =
            *reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(next) + taken->frameOffset);
        RuntimeObject* older = slot;
        slot = exc;
        RuntimeLockObject(exc);
        RuntimeUnlockObject(older);
      }
      return;
    }
    ScriptCodeMark const* m = ret ? FindHandlerMark(ret, &f) : nullptr;
    if (m) {
      if (m->frameOffset != 0) {
        *reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(next) + m->frameOffset) = exc;
        RuntimeLockObject(exc);
      }
      RedirectReturn(frame, next, reinterpret_cast<uintptr_t>(f->start + m->offset + kHandlerEntryOffset));
      return;
    }
    frame = next;
  }
  RuntimeUnhandledException(exc);
}

bool ReturnTakenByHandler(void const* frame) {
  void const* ret = reinterpret_cast<void const*>(static_cast<uintptr_t const*>(frame)[1]);
  ScriptFunctionRecord const* f = nullptr;
  return ret && HandlerEnteredAt(ret, &f) != nullptr;
}

void CrawlStack(void* start, void* end, CrawlStackCallback callback, void* refcon) {
  uintptr_t lo = (uintptr_t)start, hi = (uintptr_t)end;
  for (uintptr_t* frame = static_cast<uintptr_t*>(start);
       frame && (uintptr_t)frame >= lo && (uintptr_t)frame <= hi && frame[0] != 0;
       frame = reinterpret_cast<uintptr_t*>(frame[0])) {
    if (callback(frame, refcon)) return;
  }
}

char const* FailureMode(int32_t mode) {
  static char const* const kTexts[] = {"Plugin TOC Load Failure",
                                       "Invalid Class Definition",
                                       "Unknown Class",
                                       "Failed Assertion",
                                       "Unable to Write to Handle",
                                       "CarbonLib 1.1 or Later Required",
                                       "Cannot Connect to Debugger",
                                       "Unhandled Exception"};
  return mode >= 1 && mode <= 8 ? kTexts[mode - 1] : "";
}

void DisplayRuntimeErrorAlert(int16_t, int16_t failureMode, char const* file, int32_t line,
                              char const* condition, char const* message) {
  std::printf(
      "Runtime Error %d:%s\n\nPlease report what caused this error\nalong with the information "
      "below.\n\n%s: %d\nFailure Condition: %s\n%s\n\n",
      (int)failureMode, FailureMode(failureMode), file ? file : "", (int)line,
      condition ? condition : "", message ? message : "");
  std::fflush(stdout);
}

extern "C" {

QX_NOINLINE void RuntimeRaiseException(RuntimeObject* exc) {
  if (!exc) return;
  if (sExceptionMonitor) sExceptionMonitor(exc);
  RecordRaiseSite(exc);
  ActivateNextExceptionHandler(exc);
}

QX_NOINLINE void RuntimeReraiseException(RuntimeObject* exc) {
  if (!exc) return;
  ActivateNextExceptionHandler(exc);
}

QX_NOINLINE void RaiseExceptionClass(RuntimeClass* cls) {
  QX_ASSERT_AT(cls != nullptr, EXCEPTION_FOUNDATION_SOURCE, 708, "inClass");
  RuntimeObject* exc = RuntimeNewObject(cls);
  if (!exc) return;
  RuntimeRaiseException(exc);
  // A handler that caught it holds its own reference.
  RuntimeUnlockObject(exc);
}

QX_NOINLINE void RaiseNilObjectException() { RaiseExceptionClass(sNilObjectExceptionClass); }
QX_NOINLINE void RaiseIllegalCastException() { RaiseExceptionClass(sIllegalCastExceptionClass); }
QX_NOINLINE void RaiseOutOfBoundsException() { RaiseExceptionClass(sOutOfBoundsExceptionClass); }

QX_NOINLINE void RuntimeRaiseFunctionNotFoundException(stringStorage* functionName,
                                                       stringStorage* libraryName) {
  // A nil class raises the nil-object exception here and the message is dropped.
  RuntimeObject* exc = RuntimeNewObject(sFunctionNotFoundClass);
  if (!exc) return;
  // Only a class with room for the word carries the message.
  if (exc->objectClass->instanceSize >= kMessageOffset + 4) {
    string text = string("Could not load ") + string(functionName) + string(" from ") +
                  string(libraryName);
    stringStorage*& slot =
        *reinterpret_cast<stringStorage**>(reinterpret_cast<char*>(exc) + kMessageOffset);
    stringStorage::RemoveReference(slot);
    slot = text.ExtractStringStorage();
  }
  RuntimeRaiseException(exc);
  RuntimeUnlockObject(exc);
}

void RuntimeUnhandledException(RuntimeObject* exc) {
  QX_ASSERT_AT(sUnhandledExceptionHook != nullptr, EXCEPTION_FOUNDATION_SOURCE, 797,
               "gUnhandledExceptionHook");
  sUnhandledExceptionHook(exc);
}

// A host that keeps thread records defines the strong symbol.
__attribute__((weak)) void* GetCurrentRuntimeThread() { return nullptr; }

}  // extern "C"
