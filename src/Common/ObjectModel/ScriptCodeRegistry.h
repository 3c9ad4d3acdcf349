// The registry of linked script code: for each registered function its code
// range and its exception-region marks, so the handler search never has to
// read instruction bytes. The link-and-run step registers a program's
// functions for the time of a run; tests register hand-built code directly.
#pragma once

#include <cstdint>

enum ScriptMarkKind : uint32_t {
  kHandlerMark = 0x411,
  kTryBeginMark = 0x412,
  kTryEndMark = 0x413,
};

struct ScriptCodeMark {
  uint32_t offset;        // of the mark block from the function's start
  uint32_t kind;          // a ScriptMarkKind
  int16_t frameOffset;    // handler only: exception variable from EBP, 0 = none
};

struct ScriptFunctionRecord {
  uint8_t const* start;
  uint32_t length;
  ScriptCodeMark* marks;  // ascending offsets
  int32_t markCount;
};

// Registers [code, code + length) with its marks (copied, sorted by offset).
// Returns a handle for UnregisterScriptFunction, or 0 when out of memory.
int32_t RegisterScriptFunction(void const* code, uint32_t length, ScriptCodeMark const* marks,
                               int32_t markCount);
// Forgets a registered function; unknown handles are ignored.
void UnregisterScriptFunction(int32_t handle);
// The function whose code contains address, or 0. Never allocates.
ScriptFunctionRecord const* FindScriptFunction(void const* address);
// Number of registered functions.
int32_t CountScriptFunctions();
