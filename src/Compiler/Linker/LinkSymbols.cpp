// LinkSymbols: numbering by string body, then by text.
#include "Compiler/Linker/LinkSymbols.h"

namespace {

// Repeat requests are answered from a linear-probing table keyed by body address, a body not yet
// noted goes through the text map, and both routes give equal texts one number.
uint32_t SlotOf(char const* body, uint32_t mask) {
  return (uint32_t)(((uintptr_t)body >> 3) * 0x9E3779B1u) & mask;
}

}  // namespace

uint32_t LinkSymbols::Number(string const& name) {
  char const* body = name.CString();
  if (!mSlots.empty()) {
    uint32_t mask = (uint32_t)mSlots.size() - 1;
    for (uint32_t i = SlotOf(body, mask);; i = (i + 1) & mask) {
      if (mSlots[i].body == body) return mSlots[i].number;
      if (!mSlots[i].body) break;
    }
  }
  uint32_t number = 0;
  if (!mByText.GetEntry(name, number)) {
    number = (uint32_t)mNames.size();
    mByText.AddEntry(name, number);
    mNames.push_back(name);
  }
  // Growing past three quarters keeps an empty slot in the table, which ends the probe loops. An
  // empty table grows here first; 256 slots double at the 193rd body.
  if ((mUsed + 1) * 4 > mSlots.size() * 3) Grow();
  uint32_t mask = (uint32_t)mSlots.size() - 1;
  uint32_t i = SlotOf(body, mask);
  while (mSlots[i].body) i = (i + 1) & mask;
  mSlots[i].body = body;
  mSlots[i].number = number;
  ++mUsed;
  mBodies.push_back(name);
  return number;
}

void LinkSymbols::ForgetBodies() {
  std::vector<Slot>().swap(mSlots);
  mUsed = 0;
  mBodies.deleteAll();
}

void LinkSymbols::Grow() {
  std::vector<Slot> old;
  old.swap(mSlots);
  // Sizes stay powers of two, so size - 1 works as the probe mask.
  mSlots.resize(old.empty() ? 256 : old.size() * 2);
  uint32_t mask = (uint32_t)mSlots.size() - 1;
  for (Slot const& s : old) {
    if (!s.body) continue;
    uint32_t i = SlotOf(s.body, mask);
    while (mSlots[i].body) i = (i + 1) & mask;
    mSlots[i] = s;
  }
}
