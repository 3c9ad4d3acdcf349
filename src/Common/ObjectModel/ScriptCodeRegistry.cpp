// Registry of linked script code (see header). A malloc'd table of records,
// searched linearly: the search only runs when an exception is raised, and
// registrations end in the reverse order of their making, so forgetting one
// looks from the newest end.
#include "Common/ObjectModel/ScriptCodeRegistry.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Slot {
  int32_t handle;
  ScriptFunctionRecord record;
};

Slot* sSlots = nullptr;
int32_t sSlotCount = 0;
int32_t sSlotCapacity = 0;
int32_t sNextHandle = 1;

}  // namespace

int32_t RegisterScriptFunction(void const* code, uint32_t length, ScriptCodeMark const* marks,
                               int32_t markCount, ScriptCodeLine const* lines, int32_t lineCount) {
  if (markCount < 0) markCount = 0;
  if (lineCount < 0 || !lines) lineCount = 0;
  if (sSlotCount == sSlotCapacity) {
    int32_t grown = sSlotCapacity ? sSlotCapacity * 2 : 32;
    void* fresh = std::realloc(sSlots, sizeof(Slot) * (size_t)grown);
    if (!fresh) return 0;
    sSlots = static_cast<Slot*>(fresh);
    sSlotCapacity = grown;
  }
  ScriptCodeMark* copy = nullptr;
  if (markCount > 0) {
    copy = static_cast<ScriptCodeMark*>(std::malloc(sizeof(ScriptCodeMark) * (size_t)markCount));
    if (!copy) return 0;
    std::memcpy(copy, marks, sizeof(ScriptCodeMark) * (size_t)markCount);
    // Insertion sort, stable: marks arrive nearly in order from the generator.
    for (int32_t i = 1; i < markCount; ++i) {
      ScriptCodeMark m = copy[i];
      int32_t j = i;
      for (; j > 0 && copy[j - 1].offset > m.offset; --j) copy[j] = copy[j - 1];
      copy[j] = m;
    }
  }
  ScriptCodeLine* lineCopy = nullptr;
  if (lineCount > 0) {
    lineCopy = static_cast<ScriptCodeLine*>(std::malloc(sizeof(ScriptCodeLine) * (size_t)lineCount));
    if (!lineCopy) {
      std::free(copy);
      return 0;
    }
    std::memcpy(lineCopy, lines, sizeof(ScriptCodeLine) * (size_t)lineCount);
  }
  Slot& slot = sSlots[sSlotCount++];
  slot.handle = sNextHandle++;
  slot.record = {static_cast<uint8_t const*>(code), length, copy, markCount, lineCopy, lineCount};
  return slot.handle;
}

void UnregisterScriptFunction(int32_t handle) {
  for (int32_t i = sSlotCount - 1; i >= 0; --i) {
    if (sSlots[i].handle != handle) continue;
    std::free(sSlots[i].record.marks);
    std::free(sSlots[i].record.lines);
    sSlots[i] = sSlots[--sSlotCount];
    if (sSlotCount == 0) {
      std::free(sSlots);
      sSlots = nullptr;
      sSlotCapacity = 0;
    }
    return;
  }
}

ScriptFunctionRecord const* FindScriptFunction(void const* address) {
  uint8_t const* p = static_cast<uint8_t const*>(address);
  for (int32_t i = 0; i < sSlotCount; ++i) {
    ScriptFunctionRecord const& r = sSlots[i].record;
    if (p >= r.start && p < r.start + r.length) return &r;
  }
  return nullptr;
}

bool ScriptLineAt(void const* address, uint32_t* line) {
  ScriptFunctionRecord const* f = FindScriptFunction(address);
  if (!f || f->lineCount == 0) return false;
  uint32_t at = (uint32_t)(static_cast<uint8_t const*>(address) - f->start);
  // The last entry at or before the offset.
  int32_t lo = 0, hi = f->lineCount;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (f->lines[mid].offset <= at)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return false;
  *line = f->lines[lo - 1].line;
  return true;
}

int32_t CountScriptFunctions() { return sSlotCount; }
