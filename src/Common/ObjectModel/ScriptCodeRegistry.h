// The registry of linked script code: for each registered function its code
// range, its exception-region marks, so the handler search never has to
// read instruction bytes, and its line table, so an error can say where. The link-and-run step registers a program's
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

// The first byte of a run of code from one source line (from 0).
struct ScriptCodeLine {
  uint32_t offset;
  uint32_t line;
};

struct ScriptFunctionRecord {
  uint8_t const* start;
  uint32_t length;
  ScriptCodeMark* marks;  // ascending offsets
  int32_t markCount;
  ScriptCodeLine* lines;  // ascending offsets
  int32_t lineCount;
};

// Registers [code, code + length) with its marks (copied, sorted by offset)
// and its line table (copied; offsets ascending as the generator made it).
// Returns a handle for UnregisterScriptFunction, or 0 when out of memory.
int32_t RegisterScriptFunction(void const* code, uint32_t length, ScriptCodeMark const* marks,
                               int32_t markCount, ScriptCodeLine const* lines = nullptr,
                               int32_t lineCount = 0);
// Forgets a registered function; unknown handles are ignored.
void UnregisterScriptFunction(int32_t handle);
// The function whose code contains address, or 0. Never allocates.
ScriptFunctionRecord const* FindScriptFunction(void const* address);
// The source line (from 0) of the code at address; false when it lies in no
// registered function or before the first line the function records.
bool ScriptLineAt(void const* address, uint32_t* line);
// Number of registered functions.
int32_t CountScriptFunctions();
