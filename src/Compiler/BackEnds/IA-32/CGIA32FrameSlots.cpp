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
#include <queue>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Universal/assertToDebugStr.h"

namespace {

bool IsFrameVariable(TacAddr const* v) {
  return v != nullptr && v != nilTacAddr && !v->IsConstant() && v->GetStorageClass() == kStackDataStorage;
}

unsigned int Bytes(TacAddr const* v) {
  unsigned int size = v->mType.StorageSize();
  return size ? size : 1;
}

unsigned int RoundUp(unsigned int value, unsigned int step) { return (value + step - 1) / step * step; }

struct Span {
  int start;
  int end;
  TacAddr const* var;
};

}  // namespace

void CGIA32::LayOutFrame() {
  mFrameLaidOut = false;
  mFrameBytes = 0;
  if (!mOptions.mReuseFrameSlots || !mFlowValid) return;

  // The function's frame variables, first met first; its parameters; the
  // end of its opening clears. Marks by variable number: 1 met, 2 a
  // parameter, 4 sharing bytes with another name.
  std::vector<TacAddr const*> variables;
  std::vector<uint8_t> marks;
  auto mark = [&](TacAddr const* v) -> uint8_t& {
    size_t n = size_t(NumberVariable(v));
    if (n >= marks.size()) marks.resize(mFlowVars.size(), 0);
    return marks[n];
  };
  int opening = -1;
  for (size_t i = 0; i < mFlowLines.size(); ++i) {
    TacLine const* line = mFlowLines[i];
    if (opening < 0 && line->opcode != TacOpcode::Zero && line->opcode != TacOpcode::GetParam)
      opening = int(i);
    for (TacAddr const* v : {line->opA, line->opB, line->result}) {
      if (!IsFrameVariable(v)) continue;
      uint8_t& m = mark(v);
      if (m & 1) continue;
      m |= 1;
      variables.push_back(v);
    }
    if (line->opcode == TacOpcode::GetParam && IsFrameVariable(line->result)) mark(line->result) |= 2;
  }
  if (opening < 0) opening = int(mFlowLines.size());

  // Bytes that two names reach stay where they are to each other.
  std::vector<TacAddr const*> byOffset = variables;
  std::sort(byOffset.begin(), byOffset.end(), [](TacAddr const* a, TacAddr const* b) {
    return a->StorageOffset() < b->StorageOffset();
  });
  unsigned int reach = 0;
  for (size_t i = 0; i < byOffset.size(); ++i) {
    TacAddr const* v = byOffset[i];
    if (i > 0 && v->StorageOffset() < reach) {
      mark(v) |= 4;
      for (size_t k = i; k-- > 0 && byOffset[k]->StorageOffset() + Bytes(byOffset[k]) > v->StorageOffset();)
        mark(byOffset[k]) |= 4;
    }
    reach = std::max(reach, v->StorageOffset() + Bytes(v));
  }

  std::vector<Span> shared;
  std::vector<TacAddr const*> kept;
  for (TacAddr const* v : variables) {
    FlowVar const* f = Flow(v);
    unsigned int size = v->mType.StorageSize();
    bool shares = f && f->tracked && f->local && !(mark(v) & 6) &&
                  !AddrIsStruct(v) && (size == 1 || size == 2 || size == 4 || size == 8);
    if (!shares) {
      kept.push_back(v);
      continue;
    }
    // Accesses are position * 2 (+ 1 for a write), in order.
    Span span{0, 0, v};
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
  std::sort(kept.begin(), kept.end(), [](TacAddr const* a, TacAddr const* b) {
    return a->StorageOffset() < b->StorageOffset();
  });
  unsigned int cursor = 0;
  for (size_t i = 0; i < kept.size();) {
    unsigned int start = kept[i]->StorageOffset();
    unsigned int end = start + Bytes(kept[i]);
    size_t j = i + 1;
    while (j < kept.size() && kept[j]->StorageOffset() < end) {
      end = std::max(end, kept[j]->StorageOffset() + Bytes(kept[j]));
      ++j;
    }
    unsigned int base = cursor + ((start - cursor) & 7u);
    for (size_t k = i; k < j; ++k)
      mFrameOffsets[size_t(VariableNumber(kept[k]))] = base + (kept[k]->StorageOffset() - start);
    cursor = base + (end - start);
    i = j;
  }

  // Shared slots: 4 bytes for the narrow, 8 for the wide; a slot is free
  // again after the last access of the span it holds.
  std::sort(shared.begin(), shared.end(), [](Span const& a, Span const& b) {
    return a.start != b.start ? a.start < b.start : a.var->StorageOffset() < b.var->StorageOffset();
  });
  using Busy = std::pair<int, unsigned int>;  // last position used, slot offset
  std::priority_queue<Busy, std::vector<Busy>, std::greater<Busy>> busy[2];
  std::vector<unsigned int> free[2];
  for (Span const& s : shared) {
    int wide = s.var->mType.StorageSize() == 8 ? 1 : 0;
    while (!busy[wide].empty() && busy[wide].top().first < s.start) {
      free[wide].push_back(busy[wide].top().second);
      busy[wide].pop();
    }
    unsigned int slot;
    if (!free[wide].empty()) {
      slot = free[wide].back();
      free[wide].pop_back();
    } else {
      slot = RoundUp(cursor, wide ? 8 : 4);
      cursor = slot + (wide ? 8 : 4);
    }
    mFrameOffsets[size_t(VariableNumber(s.var))] = slot;
    busy[wide].push({s.end, slot});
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
