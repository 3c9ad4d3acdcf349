// CGIA32 borrow rules: the line shapes both borrowing passes (receivers and
// array temporaries) recognise, kept private to the generator's files.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/Intrinsics.h"

namespace borrow_rules {

inline bool Named(TacAddr const* v) { return v && v != nilTacAddr && !v->IsConstant(); }

inline bool Same(TacAddr const* a, TacAddr const* b) {
  return Named(a) && Named(b) && CGIA32::SameVariable(a, b);
}

inline bool Mentions(TacLine const* line, TacAddr const* v) {
  return Same(line->opA, v) || Same(line->opB, v) || Same(line->result, v);
}

// Neither counted nor a structure: nothing a release could reach.
inline bool PlainValue(TacAddr const* v) {
  return !Named(v) || (!v->mType.RefCounted() && v->mType.GetMainType() != kStructureType);
}

inline bool NilTest(TacLine const* line, TacAddr const* v) {
  return (line->opcode == TacOpcode::IfNEI || line->opcode == TacOpcode::IfEQI) && Same(line->opA, v) &&
         line->opB->IsConstant() && line->opB->GetValue().uSInt32 == 0;
}

inline bool NilRaise(TacLine const* line) {
  return line->opcode == TacOpcode::Intrinsic && line->opA->GetValue().uSInt32 == kIntrinsicRuntimeNilObject;
}

// Store v -> slot; Zero v; Unlock slot at k.
inline bool ReleaseAt(std::vector<TacLine const*> const& lines, size_t k, TacAddr const* v) {
  return k + 2 < lines.size() && lines[k]->opcode == TacOpcode::Store && Same(lines[k]->opA, v) &&
         lines[k + 1]->opcode == TacOpcode::Zero && Same(lines[k + 1]->result, v) &&
         lines[k + 2]->opcode == TacOpcode::Unlock && Same(lines[k + 2]->opA, lines[k]->result);
}

// Calls fn(i) for each 4-byte frame entry i of sorted (offset, entry) pairs
// that shares a byte with the frame operand v.
template <class Fn>
void ForEntriesOverlapping(std::vector<std::pair<unsigned, size_t>> const& sorted, TacAddr const* v, Fn fn) {
  unsigned start = v->StorageOffset(), size = std::max(v->mType.StorageSize(), 1u);
  unsigned from = start > 3 ? start - 3 : 0;
  auto i = std::lower_bound(sorted.begin(), sorted.end(), std::pair<unsigned, size_t>(from, 0));
  for (; i != sorted.end() && i->first < start + size; ++i) fn(i->second);
}

}  // namespace borrow_rules
