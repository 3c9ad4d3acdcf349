// Script exceptions: raising, the handler search over the native frame chain
// (marks read from the registry of linked script code), the line each was
// raised at, the unhandled-exception hook, the classes of the runtime's own exceptions, the stack
// bound a run records for the search, and the runtime error report.
// Entries in extern "C" are cdecl and exported under their plain names.
#pragma once

#include <cstdint>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"

using RuntimeExceptionFunction = void (*)(RuntimeObject*);

extern "C" {

// Monitor, then handler search; nil does nothing. Returns to the caller, or
// into the handler when one was found.
void RuntimeRaiseException(RuntimeObject* exc);
// Handler search without the monitor; nil does nothing.
void RuntimeReraiseException(RuntimeObject* exc);
// A new instance of cls raised, then the creator's reference dropped.
void RaiseExceptionClass(RuntimeClass* cls);
void RaiseNilObjectException();
void RaiseIllegalCastException();
void RaiseOutOfBoundsException();
// Raises the function-not-found class carrying "Could not load <fn> from <lib>".
void RuntimeRaiseFunctionNotFoundException(stringStorage* functionName, stringStorage* libraryName);
// Hands exc to the unhandled-exception hook (fatal when none is set).
void RuntimeUnhandledException(RuntimeObject* exc);

// The host's current-thread record; this runtime's own version has none.
void* GetCurrentRuntimeThread();
}

// Settings; each returns the previous value. The three class setters
// refuse nil. A function-not-found class needs an instanceSize of 32 or more
// to carry its message.
RuntimeExceptionFunction SetExceptionMonitor(RuntimeExceptionFunction monitor);
RuntimeExceptionFunction SetUnhandledExceptionHook(RuntimeExceptionFunction hook);
RuntimeClass* SetNilObjectExceptionClass(RuntimeClass* cls);
RuntimeClass* SetIllegalCastExceptionClass(RuntimeClass* cls);
RuntimeClass* SetOutOfBoundsExceptionClass(RuntimeClass* cls);
RuntimeClass* SetFunctionNotFoundClass(RuntimeClass* cls);
RuntimeClass* GetNilObjectExceptionClass();
RuntimeClass* GetIllegalCastExceptionClass();
RuntimeClass* GetOutOfBoundsExceptionClass();
RuntimeClass* GetFunctionNotFoundClass();

// The four class settings together, nil allowed: saved and restored around
// a nested run; shutdown clears those naming the records it frees.
struct RuntimeExceptionClasses {
  RuntimeClass* nilObject;
  RuntimeClass* illegalCast;
  RuntimeClass* outOfBounds;
  RuntimeClass* functionNotFound;
};
RuntimeExceptionClasses GetRuntimeExceptionClasses();
void RestoreRuntimeExceptionClasses(RuntimeExceptionClasses const& classes);
// The current monitor and hook (0 for none).
RuntimeExceptionFunction GetExceptionMonitor();
RuntimeExceptionFunction GetUnhandledExceptionHook();

// Upper bound of the frame walk: the run wrapper records an address above
// every script frame (e.g. its own frame). 0 = no bound: every exception is
// unhandled at once. Returns the previous bound.
uintptr_t SetScriptStackTop(uintptr_t top);
uintptr_t GetScriptStackTop();

// Sets the bound for a scope and restores the previous one after it (nested runs).
class ScriptStackTopScope {
 public:
  explicit ScriptStackTopScope(void const* top) : mPrevious(SetScriptStackTop((uintptr_t)top)) {}
  ~ScriptStackTopScope() { SetScriptStackTop(mPrevious); }
  ScriptStackTopScope(ScriptStackTopScope const&) = delete;
  ScriptStackTopScope& operator=(ScriptStackTopScope const&) = delete;

 private:
  uintptr_t mPrevious;
};

// The handler block for a return address, or 0 when its function has none
// left to offer (or the address is not script code).
uint8_t const* FindHandlerSwitchBlock(void const* returnAddress);
// The search proper: stores exc in the handler's frame and redirects the
// return address of the frame below it, or calls RuntimeUnhandledException.
void ActivateNextExceptionHandler(RuntimeObject* exc);

// The source line (from 1) of the script statement that last raised exc
// through RuntimeRaiseException: the innermost script code on the frame
// chain at the raise whose line is known. 0 when none is known (the line is
// kept for the last few exceptions raised).
uint32_t ExceptionRaiseLine(RuntimeObject* exc);

// Whether the return address saved in an entry's frame (pass
// __builtin_frame_address(0) of the entry generated code called) now leads
// into a script handler: an exception raised during the entry was taken, so
// whatever the entry returns is never stored and it must hand out no reference.
bool ReturnTakenByHandler(void const* frame);

// Walks the frame chain from start while frames lie within [start, end],
// calling callback(frame, refcon) until it returns true; the outermost
// frame (saved pointer 0) is not passed.
using CrawlStackCallback = bool (*)(void* frame, void* refcon);
void CrawlStack(void* start, void* end, CrawlStackCallback callback, void* refcon);

// Writes the runtime error report for a host to standard output.
void DisplayRuntimeErrorAlert(int16_t code, int16_t failureMode, char const* file, int32_t line,
                              char const* condition, char const* message);
// The text of a failure mode 1..8; "" for any other.
char const* FailureMode(int32_t mode);
