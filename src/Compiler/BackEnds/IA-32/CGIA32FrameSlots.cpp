// CGIA32 frame slots: where each frame variable of the function lives.
// Without the improvement (or without a flow) every variable stays at the
// offset its table gave it. With it, the frame holds only what the
// function's lines name. Variables that share bytes or that something
// besides these lines may read (parameters, handlers' exception variables,
// counted values the handlers release, structures, variables whose address
// is taken) keep their bytes together and are packed first, in their
// order. The others are tracked locals: every read of one follows a write
// in the same straight-line run, so its value never crosses a label or a
// handler's landing, and it is wanted only from its first access to its
// last. Such variables share a slot when those spans are apart. The
// exception is the run of clears the function begins with: each writes
// zeros before any span but those of variables read before they are
// written again, which start at the function's top, so a clear never
// overwrites a value someone still wants.
#include <algorithm>
#include <functional>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Universal/assertToDebugStr.h"

namespace {

unsigned int RoundUp(unsigned int value, unsigned int step) { return (value + step - 1) / step * step; }

}  // namespace

void CGIA32::LayOutFrame() {
  mFrameLaidOut = false;
  mFrameBytes = 0;
  if (!mOptions.mReuseFrameSlots || !mFlowValid) return;

  // The function's frame variables, first met first; its parameters; the
  // end of its opening clears. Marks by variable number: 1 met, 2 a
  // parameter, 4 sharing bytes with another name.
  // The scratch is kept from function to function: no allocation per function.
  std::vector<int>& variables = mSlotScratch.variables;
  std::vector<uint8_t>& marks = mSlotScratch.marks;
  variables.clear();
  marks.assign(mVariables.size(), 0);
  // The flow numbered the operands in the order its lines meet them.
  for (size_t n = 0; n < mVariables.size(); ++n)
    if (mVariables[n].storage == kStackDataStorage) {
      marks[n] |= 1;
      variables.push_back(int(n));
    }
  for (int n : mFlowParameters)
    if (mVariables[size_t(n)].storage == kStackDataStorage) marks[size_t(n)] |= 2;
  int opening = mFlowOpening < 0 ? int(mFlowLines.size()) : mFlowOpening;

  // Bytes that two names reach stay where they are to each other.
  auto offset = [&](int n) { return mVariables[size_t(n)].offset; };
  auto bytes = [&](int n) { return std::max(mVariables[size_t(n)].size, 1u); };
  std::vector<int>& byOffset = mSlotScratch.byOffset;
  byOffset.assign(variables.begin(), variables.end());
  std::sort(byOffset.begin(), byOffset.end(), [&](int a, int b) { return offset(a) < offset(b); });
  unsigned int reach = 0;
  for (size_t i = 0; i < byOffset.size(); ++i) {
    int v = byOffset[i];
    if (i > 0 && offset(v) < reach) {
      marks[size_t(v)] |= 4;
      for (size_t k = i; k-- > 0 && offset(byOffset[k]) + bytes(byOffset[k]) > offset(v);)
        marks[size_t(byOffset[k])] |= 4;
    }
    reach = std::max(reach, offset(v) + bytes(v));
  }

  std::vector<SlotSpan>& shared = mSlotScratch.shared;
  std::vector<int>& kept = mSlotScratch.kept;
  shared.clear();
  kept.clear();
  for (int v : variables) {
    FlowVar const* f = mFlowVars[size_t(v)].present ? &mFlowVars[size_t(v)] : nullptr;
    unsigned int size = mVariables[size_t(v)].size;
    bool shares = f && f->tracked && f->local && !(marks[size_t(v)] & 6) &&
                  !AddrIsStruct(mVariables[size_t(v)].var) && (size == 1 || size == 2 || size == 4 || size == 8);
    if (!shares) {
      kept.push_back(v);
      continue;
    }
    // Accesses are position * 2 (+ 1 for a write), in order.
    SlotSpan span{0, 0, v};
    auto first = std::lower_bound(f->accesses.begin(), f->accesses.end(), opening * 2);
    if (first != f->accesses.end()) {
      // A read first takes the value the opening clears left.
      span.start = (*first & 1) ? (*first >> 1) : 0;
      span.end = f->accesses.back() >> 1;
    }
    shared.push_back(span);
  }

  // Kept variables: groups of overlapping bytes, each moved as one, packed
  // in their order with their offsets' alignment within 8 bytes.
  std::sort(kept.begin(), kept.end(), [&](int a, int b) { return offset(a) < offset(b); });
  unsigned int cursor = 0;
  for (size_t i = 0; i < kept.size();) {
    unsigned int start = offset(kept[i]);
    unsigned int end = start + bytes(kept[i]);
    size_t j = i + 1;
    while (j < kept.size() && offset(kept[j]) < end) {
      end = std::max(end, offset(kept[j]) + bytes(kept[j]));
      ++j;
    }
    unsigned int base = cursor + ((start - cursor) & 7u);
    for (size_t k = i; k < j; ++k) mFrameOffsets[size_t(kept[k])] = base + (offset(kept[k]) - start);
    cursor = base + (end - start);
    i = j;
  }

  // Shared slots: 4 bytes for the narrow, 8 for the wide; a slot is free
  // again after the last access of the span it holds.
  std::sort(shared.begin(), shared.end(), [&](SlotSpan const& a, SlotSpan const& b) {
    return a.start != b.start ? a.start < b.start : offset(a.var) < offset(b.var);
  });
  // busy: min-heaps of (last position used, slot offset).
  std::vector<std::pair<int, unsigned int>>* busy = mSlotScratch.busy;
  std::vector<unsigned int>* free = mSlotScratch.free;
  std::greater<std::pair<int, unsigned int>> const later;
  for (int wide = 0; wide < 2; ++wide) {
    busy[wide].clear();
    free[wide].clear();
  }
  for (SlotSpan const& s : shared) {
    int wide = mVariables[size_t(s.var)].size == 8 ? 1 : 0;
    while (!busy[wide].empty() && busy[wide].front().first < s.start) {
      free[wide].push_back(busy[wide].front().second);
      std::pop_heap(busy[wide].begin(), busy[wide].end(), later);
      busy[wide].pop_back();
    }
    unsigned int slot;
    if (!free[wide].empty()) {
      slot = free[wide].back();
      free[wide].pop_back();
    } else {
      slot = RoundUp(cursor, wide ? 8 : 4);
      cursor = slot + (wide ? 8 : 4);
    }
    mFrameOffsets[size_t(s.var)] = slot;
    busy[wide].push_back({s.end, slot});
    std::push_heap(busy[wide].begin(), busy[wide].end(), later);
  }
  mFrameBytes = RoundUp(cursor, 4);
  mFrameLaidOut = true;
}

unsigned int CGIA32::FrameOffset(TacAddr const* var) const {
  if (!mFrameLaidOut) return var->StorageOffset();
  int n = VariableNumber(var);
  // The layout covers every operand of the function's lines.
  bool laidOut = n >= 0 && mFrameOffsets[size_t(n)] != kNoFrameOffset;
  QX_ASSERT(laidOut);
  return laidOut ? mFrameOffsets[size_t(n)] : var->StorageOffset();
}
