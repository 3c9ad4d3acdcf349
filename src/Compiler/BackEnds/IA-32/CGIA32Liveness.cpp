// CGIA32 liveness of the values that cross a label. The flow's own rule
// (CGIA32Flow.cpp) only sees a block: a variable read in another block than
// the one that wrote it keeps every store. Here, over the function's blocks
// and the branches between them, each write of such a variable learns
// whether some path reads the value before the next write; a clear or a
// store no path reads is then left out.
//
// Followed are the frame variables that are not local and not parameters,
// nor counted, structures or reached through an address; names of the same
// bytes count as one variable (statics keep every store: two operands of
// one static are not checked for shared bytes). A line that raises may continue at any handler
// landing of the function, so a variable live at one is never dead. The
// bit sets hold only these variables, one set per block. A function
// without a loop, one whose sets would pass a budget, or one that needs too
// many sweeps keeps the block-local rule alone.
#include <algorithm>

#include "Compiler/BackEnds/IA-32/CGIA32.h"

namespace {

// Blocks times words of one bit set: about a megabyte of sets at most.
constexpr size_t kLivenessWords = size_t(1) << 15;
constexpr int kLivenessSweeps = 32;

bool EndsBlock(TacOpcode op) {
  switch (op) {
    case TacOpcode::Jump: case TacOpcode::IfEQI: case TacOpcode::IfNEI: case TacOpcode::IfLTI:
    case TacOpcode::IfLTU: case TacOpcode::HandleException: case TacOpcode::Leave:
    case TacOpcode::Stop:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CGIA32::FindDeadWrites() {
  mDeadWrites.clear();
  if (!mOptions.mDeadStoresAcrossLabels || !mOptions.mSkipDeadStores) return;
  // Where the code loops, a clear or store runs on every pass; elsewhere
  // once a call, and the block-local rule is left to find what it finds.
  bool loops = false;
  for (FlowLabel const& l : mFlowLabels) loops |= l.after > 0;
  if (!loops) return;
  size_t const lines = mFlowLines.size();
  LivenessScratch& x = mLiveness;

  // Marks by variable number: 1 a parameter, 2 cleared or stored (only
  // those writes may be left out, so only their variables are followed).
  // Blocks: a label begins one, a branch, a handler or a return ends one.
  x.marks.assign(mFlowVars.size(), 0);
  x.blockOf.resize(lines);
  x.lastLine.clear();
  bool ended = true;
  for (size_t i = 0; i < lines; ++i) {
    TacOpcode op = mFlowLines[i]->opcode;
    if (ended || op == TacOpcode::Label) x.lastLine.push_back(int(i));
    x.lastLine.back() = int(i);
    x.blockOf[i] = int(x.lastLine.size()) - 1;
    ended = EndsBlock(op);
    int r = mLineOperands[3 * i + 2];
    if (r < 0) continue;
    if (op == TacOpcode::GetParam) x.marks[size_t(r)] |= 1;
    else if (op == TacOpcode::Zero || op == TacOpcode::Store) x.marks[size_t(r)] |= 2;
  }
  // The followed values, numbered by bit: a frame variable's bytes, under
  // one name or several of the same extent (a name the block-local rule
  // follows alone is left to it).
  x.frame.clear();
  bool wanted = false;
  for (size_t n = 0; n < mFlowVars.size(); ++n) {
    FlowVar const& f = mFlowVars[n];
    if (!f.present || mVariables[n].storage != kStackDataStorage) continue;
    x.frame.push_back(int(n));
    if ((x.marks[n] & 2) && (f.sharesBytes || (f.tracked && !f.local))) wanted = true;
  }
  if (!wanted) return;
  auto offset = [&](int n) { return mVariables[size_t(n)].offset; };
  auto before = [&](int a, int b) { return offset(a) < offset(b); };
  // Mostly met in the order of their offsets already.
  if (!std::is_sorted(x.frame.begin(), x.frame.end(), before)) std::sort(x.frame.begin(), x.frame.end(), before);
  x.bit.assign(mFlowVars.size(), -1);
  int count = 0;
  for (size_t i = 0; i < x.frame.size();) {
    // One group: the names whose bytes overlap, directly or through others.
    int head = x.frame[i];
    unsigned int reach = offset(head) + mVariables[size_t(head)].size;
    size_t j = i + 1;
    for (; j < x.frame.size() && offset(x.frame[j]) < reach; ++j)
      reach = std::max(reach, offset(x.frame[j]) + mVariables[size_t(x.frame[j])].size);
    bool followed = !(j == i + 1 && mFlowVars[size_t(head)].tracked && mFlowVars[size_t(head)].local);
    bool stored = false;
    for (size_t k = i; k < j && followed; ++k) {
      int n = x.frame[k];
      FlowVar const& f = mFlowVars[size_t(n)];
      followed = (f.tracked || f.sharesBytes) && !(x.marks[size_t(n)] & 1) && offset(n) == offset(head) &&
                 mVariables[size_t(n)].size == mVariables[size_t(head)].size;
      stored |= (x.marks[size_t(n)] & 2) != 0;
    }
    if (followed && stored) {
      for (size_t k = i; k < j; ++k) x.bit[size_t(x.frame[k])] = count;
      ++count;
    }
    i = j;
  }
  if (count == 0) return;
  size_t const words = (size_t(count) + 63) / 64;
  size_t const blocks = x.lastLine.size();
  if (blocks * words > kLivenessWords) return;

  // Up to two successors per block: a branch's target and the next line
  // (after a handler line, its landing).
  auto blockOfLabel = [&](TacAddr const* to) -> int {
    FlowLabel const* l = LabelFlow(LabelOf(to));
    return l && l->position >= 0 ? x.blockOf[size_t(l->position)] : -2;
  };
  x.successors.assign(blocks * 2, -1);
  x.landings.clear();
  for (size_t b = 0; b < blocks; ++b) {
    size_t e = size_t(x.lastLine[b]);
    TacLine const* line = mFlowLines[e];
    int next = e + 1 < lines ? x.blockOf[e + 1] : -1;
    int* s = &x.successors[2 * b];
    switch (line->opcode) {
      case TacOpcode::Jump:
        s[0] = blockOfLabel(line->result);
        break;
      case TacOpcode::IfEQI: case TacOpcode::IfNEI: case TacOpcode::IfLTI: case TacOpcode::IfLTU:
        s[0] = blockOfLabel(line->result);
        s[1] = next;
        break;
      case TacOpcode::HandleException:
        if (line->result != nilTacAddr) s[0] = blockOfLabel(line->result);
        s[1] = next;
        if (next >= 0) x.landings.push_back(next);
        break;
      case TacOpcode::Leave: case TacOpcode::Stop:
        break;
      default:
        s[0] = next;
        break;
    }
    // A branch to a label the flow does not know: no verdicts.
    if (s[0] == -2) return;
  }

  // Reads before any write of the block (gen) and writes (kill).
  x.gen.assign(blocks * words, 0);
  x.kill.assign(blocks * words, 0);
  for (size_t i = 0; i < mAccessEventCount; ++i) {
    auto const& e = mAccessEvents[i];
    int k = x.bit[size_t(e.first)];
    if (k < 0) continue;
    size_t at = size_t(x.blockOf[size_t(e.second >> 1)]) * words + size_t(k) / 64;
    uint64_t m = uint64_t(1) << (k % 64);
    if (e.second & 1) x.kill[at] |= m;
    else if (!(x.kill[at] & m)) x.gen[at] |= m;
  }

  // Backward sweeps to the fixed point: in = gen | (out & ~kill).
  x.in = x.gen;
  x.out.resize(words);
  auto gather = [&](size_t b) {
    std::fill(x.out.begin(), x.out.end(), 0);
    for (int k = 0; k < 2; ++k) {
      int s = x.successors[2 * b + size_t(k)];
      if (s < 0) continue;
      uint64_t const* from = &x.in[size_t(s) * words];
      for (size_t w = 0; w < words; ++w) x.out[w] |= from[w];
    }
  };
  bool changed = true;
  for (int sweep = 0; changed; ++sweep) {
    if (sweep == kLivenessSweeps) return;
    changed = false;
    for (size_t b = blocks; b-- > 0;) {
      gather(b);
      uint64_t* to = &x.in[b * words];
      for (size_t w = 0; w < words; ++w) {
        uint64_t v = x.gen[b * words + w] | (x.out[w] & ~x.kill[b * words + w]);
        if (v != to[w]) {
          to[w] = v;
          changed = true;
        }
      }
    }
  }

  // What a handler may read after a raise anywhere.
  x.handled.assign(words, 0);
  auto keep = [&](int b) {
    for (size_t w = 0; w < words; ++w) x.handled[w] |= x.in[size_t(b) * words + w];
  };
  for (int b : x.landings) keep(b);
  for (FlowLabel const& l : mFlowLabels)
    if (l.handler && l.position >= 0) keep(x.blockOf[size_t(l.position)]);

  // Each block backward from what its successors read: a write whose
  // value nothing reads is dead.
  mDeadWrites.assign(lines, 0);
  int current = -1;
  for (size_t i = mAccessEventCount; i-- > 0;) {
    auto const& e = mAccessEvents[i];
    int k = x.bit[size_t(e.first)];
    if (k < 0) continue;
    size_t position = size_t(e.second >> 1);
    int b = x.blockOf[position];
    if (b != current) {
      current = b;
      gather(size_t(b));
    }
    uint64_t m = uint64_t(1) << (k % 64);
    uint64_t& live = x.out[size_t(k) / 64];
    if (e.second & 1) {
      if (!(live & m) && !(x.handled[size_t(k) / 64] & m)) mDeadWrites[position] = 1;
      live &= ~m;
    } else {
      live |= m;
    }
  }
}

bool CGIA32::DeadWrite() const {
  return mFlowValid && mLinePosition >= 0 && size_t(mLinePosition) < mDeadWrites.size() &&
         mDeadWrites[size_t(mLinePosition)];
}
