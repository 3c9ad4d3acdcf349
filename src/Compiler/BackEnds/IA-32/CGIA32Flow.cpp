// CGIA32 flow of one function: before its first line is generated, one
// pass over its lines records where each variable is read and written and
// where its straight-line runs (blocks) begin. Tracked are the variables
// nobody else reaches: frame variables whose address is never taken, and in
// the main body the statics no other function names; never structures or
// counted values. A tracked variable is
// local when every read follows a write in its own block, so that no value
// of it ever crosses a label. For such variables a store no later line
// reads is left out, and one read later in the block is kept in its
// register (dirty) until that read, written back first wherever the code
// may call, leave the block through an exception, or reuse the register.
// Labels reached only by the fall-through and by branches back from later
// lines are loop heads: the register cache survives them, and each
// back-edge reloads what the head expects.
#include <algorithm>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Inlined: the flow's walk asks it of every operand.
__attribute__((always_inline)) inline bool IsVariable(TacAddr const* v) {
  return v != nullptr && v != nilTacAddr && !v->IsConstant();
}

bool IsCallLine(TacOpcode op) {
  switch (op) {
    case TacOpcode::Call:
    case TacOpcode::CallPtr:
    case TacOpcode::CallPtrVarargs:
    case TacOpcode::CallVirtual:
    case TacOpcode::Intrinsic:
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t CGIA32::LabelOf(TacAddr const* label) {
  return label != nilTacAddr && label->IsConstant() ? label->GetValue().uSInt32 : -1;
}

// Inlined into the flow's walk, its one caller: it runs for every operand.
__attribute__((always_inline)) inline int CGIA32::NumberVariable(TacAddr const* v) {
  int n = mVariableNumbers.Number(AddressKey(v));
  if (size_t(n) == mFlowVars.size()) {
    // An operand that is not constant is a symbol: its fields are read as they are.
    SymbolAddr const* s = static_cast<SymbolAddr const*>(v);
    mFlowVars.emplace_back();
    mFrameOffsets.push_back(kNoFrameOffset);
    mVariables.push_back({v, s->mStorage, s->mOffset, v->mType.StorageSize()});
  }
  return n;
}

void CGIA32::AnalyseFunction(TacLine const* first, bool mainBody) {
  mFlowValid = false;
  mLinePosition = -1;
  mFlowLines.clear();
  mFlowBlock.clear();
  mVariableNumbers.Clear();
  mVariables.clear();
  mLineOperands.clear();
  mFlowVars.clear();
  mDeadWrites.clear();
  mFrameOffsets.clear();
  mFlowAccesses.clear();
  mAccessEventCount = 0;
  mLabelNumbers.Clear();
  mFlowLabels.clear();
  mNilAtLabelReady = false;
  mFlowMemoKey = nullptr;  // no operand: Flow(nullptr) is null
  mFlowMemo = nullptr;
  mFlowKinds[0] = mFlowKinds[1] = 0;
  mLoopHeads.clear();
  for (auto& d : mDirty) d.clear();
  mFusedBranch = nullptr;
  bool wanted = mOptions.mSkipDeadStores || mOptions.mFuseCompareBranch || mOptions.mLoopRegisters ||
                mOptions.mReuseFrameSlots;
  if (!wanted || !first) return;
  if (first->opcode == TacOpcode::Enter) first = first->next;

  std::vector<int>& arguments = mFlowArguments;  // the numbers of the arguments put so far
  arguments.clear();
  mFlowParameters.clear();
  mFlowOpening = -1;
  static_assert(int(TacOpcode::kCount) <= 64, "the kinds of lines fit two words");
  int position = 0;
  int block = 0;
  // The events fill the array kept from function to function, which only
  // grows (doubling): a plain store per event, no call.
  std::vector<std::pair<int, int>>& events = mAccessEvents;
  if (events.size() < 64) events.resize(64);
  size_t& eventCount = mAccessEventCount;
  auto event = [&](int n, int key) __attribute__((always_inline)) {
    if (eventCount == events.size()) events.resize(2 * eventCount);
    events[eventCount++] = {n, key};
  };
  // An operand often is the line before's result: its number is at hand.
  TacAddr const* lastVariable = nullptr;
  int lastNumber = -1;
  auto number = [&](TacAddr const* v) __attribute__((always_inline)) -> int {
    if (v == lastVariable) return lastNumber;
    if (!IsVariable(v)) return -1;
    lastVariable = v;
    lastNumber = NumberVariable(v);
    return lastNumber;
  };
  // Every operand is numbered as its line is met; the flow follows those it enters.
  // Inlined: they run for every operand of every line.
  auto entry = [&](int n) __attribute__((always_inline)) -> FlowVar* {
    if (n < 0) return nullptr;
    FlowVar& f = mFlowVars[size_t(n)];
    if (!f.present) {
      f.present = true;
      VariableFacts const& v = mVariables[size_t(n)];
      bool reachable = v.storage == kObjectDataStorage ||
                       (v.storage == kStaticDataStorage &&
                        (!mainBody || mSharedStatics.Contains(v.var->LinkID())));
      // Counted values keep every store: the run releases what statics
      // hold, and the Nil facts of the releases rest on stored clears.
      if (reachable || AddrIsStruct(v.var) || v.var->mType.RefCounted()) f.tracked = false;
    }
    return &f;
  };
  auto read = [&](int n) __attribute__((always_inline)) {
    if (FlowVar* f = entry(n)) {
      ++f->reads;
      event(n, position * 2);
    }
  };
  auto write = [&](int n) __attribute__((always_inline)) {
    if (entry(n)) event(n, position * 2 + 1);
  };
  auto untrack = [&](int n) {
    if (FlowVar* f = entry(n)) f->tracked = false;
  };
  auto label = [&](int32_t id) -> FlowLabel& {
    int n = mLabelNumbers.Number(uintptr_t(uint32_t(id)));
    if (size_t(n) >= mFlowLabels.size()) mFlowLabels.resize(size_t(n) + 1);
    return mFlowLabels[size_t(n)];
  };
  auto reference = [&](TacAddr const* to, bool handler) {
    int32_t id = LabelOf(to);
    if (id < 0) return;
    FlowLabel& l = label(id);
    if (l.position < 0) ++l.before;
    else ++l.after;
    if (handler) l.handler = true;
  };

  for (TacLine const* line = first; line; line = line->next) {
    TacOpcode op = line->opcode;
    if (op == TacOpcode::Enter) return;  // a function without its end: no flow
    if (op == TacOpcode::Label || op == TacOpcode::HandleException) ++block;
    mFlowLines.push_back(line);
    mFlowBlock.push_back(block);
    mFlowKinds[int(op) >> 5] |= 1u << (int(op) & 31);
    int a = number(line->opA);
    int b = number(line->opB);
    int r = number(line->result);
    mLineOperands.push_back(a);
    mLineOperands.push_back(b);
    mLineOperands.push_back(r);
    if (mFlowOpening < 0 && op != TacOpcode::Zero && op != TacOpcode::GetParam) mFlowOpening = position;
    switch (op) {
      case TacOpcode::PutParam:
        arguments.push_back(a);  // read where the call pushes it
        break;
      case TacOpcode::Varptr:
      case TacOpcode::Baseref:
        untrack(a);
        write(r);
        break;
      case TacOpcode::HandleException:
        untrack(a);
        reference(line->result, true);
        break;
      case TacOpcode::Poke:
        read(a);
        read(b);
        read(r);
        break;
      case TacOpcode::Lock:
        read(a);
        break;
      case TacOpcode::Unlock:
        read(a);
        write(a);
        break;
      case TacOpcode::SwapLocks:
        read(a);
        read(b);
        write(b);
        break;
      case TacOpcode::Label: {
        int32_t id = LabelOf(line->opA);
        if (id >= 0) label(id).position = position;
        break;
      }
      case TacOpcode::Jump:
        reference(line->result, false);
        break;
      case TacOpcode::IfEQI:
      case TacOpcode::IfNEI:
      case TacOpcode::IfLTI:
      case TacOpcode::IfLTU:
        read(a);
        read(b);
        reference(line->result, false);
        break;
      case TacOpcode::GetParam:
        if (r >= 0) mFlowParameters.push_back(r);
        write(r);
        break;
      case TacOpcode::Leave:
      case TacOpcode::Stop:
        read(a);
        break;
      default:
        if (IsCallLine(op)) {
          for (int n : arguments) read(n);
          arguments.clear();
          if (op == TacOpcode::CallPtr || op == TacOpcode::CallPtrVarargs) read(a);
          write(r);
        } else {
          read(a);
          read(b);
          write(r);
        }
        break;
    }
    ++position;
    if (op == TacOpcode::Leave || op == TacOpcode::Stop) break;
  }

  // Each variable's accesses in one run of the access array, in the order
  // met (a counting sort by variable keeps it).
  std::vector<int>& start = mFlowStart;
  start.assign(mFlowVars.size() + 1, 0);
  std::pair<int, int> const* const eventsEnd = events.data() + eventCount;
  for (auto const* e = events.data(); e != eventsEnd; ++e) ++start[size_t(e->first) + 1];
  for (size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
  mFlowAccesses.resize(eventCount);
  std::vector<int>& fill = mFlowFill;
  fill.assign(start.begin(), start.end() - 1);
  for (auto const* e = events.data(); e != eventsEnd; ++e) mFlowAccesses[size_t(fill[size_t(e->first)]++)] = e->second;
  int const* accesses = mFlowAccesses.data();
  mFlowCursors.resize(mFlowVars.size());
  for (size_t n = 0; n < mFlowVars.size(); ++n) {
    mFlowVars[n].accesses = AccessRun{accesses + start[n], accesses + start[n + 1]};
    mFlowCursors[n] = {accesses + start[n], 0};
  }

  // Frame variables that share bytes under two names are not tracked.
  std::vector<std::pair<std::pair<unsigned, TacAddr const*>, int>>& frame = mFlowFrame;
  frame.clear();
  for (size_t n = 0; n < mVariables.size(); ++n) {
    VariableFacts const& v = mVariables[n];
    if (mFlowVars[n].present && mFlowVars[n].tracked && v.storage == kStackDataStorage)
      frame.push_back({{v.offset, v.var}, int(n)});
  }
  std::sort(frame.begin(), frame.end());
  for (size_t i = 1; i < frame.size(); ++i) {
    int a = frame[i - 1].second;
    if (frame[i - 1].first.first + mVariables[size_t(a)].size > frame[i].first.first) {
      for (int n : {a, frame[i].second}) {
        mFlowVars[size_t(n)].tracked = false;
        mFlowVars[size_t(n)].sharesBytes = true;
      }
    }
  }
  // Locality: every read in the block of a write before it.
  for (FlowVar& f : mFlowVars) {
    int written = -1;
    for (int a : f.accesses) {
      int b = mFlowBlock[size_t(a >> 1)];
      if (a & 1) written = b;
      else if (written != b) f.local = false;
    }
  }
  FindDeadWrites();
  mFlowValid = true;
}

CGIA32::FlowVar const* CGIA32::Flow(TacAddr const* v) const {
  if (!mFlowValid) return nullptr;
  // A line asks of the same operand several times in a row.
  if (v == mFlowMemoKey) return mFlowMemo;
  // The current line's operands were numbered as the flow met them (-1:
  // not a variable); only variables have numbers at all.
  int n;
  size_t at = size_t(mLinePosition);
  TacLine const* line = mLinePosition >= 0 && at < mFlowLines.size() ? mFlowLines[at] : nullptr;
  if (line && v == line->opA) n = mLineOperands[3 * at];
  else if (line && v == line->opB) n = mLineOperands[3 * at + 1];
  else if (line && v == line->result) n = mLineOperands[3 * at + 2];
  else if (v == nullptr || v == nilTacAddr) return nullptr;
  else n = VariableNumber(v);
  FlowVar const* f = n < 0 || !mFlowVars[size_t(n)].present ? nullptr : &mFlowVars[size_t(n)];
  mFlowMemoKey = v;
  mFlowMemo = f;
  return f;
}

CGIA32::FlowLabel const* CGIA32::LabelFlow(int32_t id) const {
  int n = id < 0 ? -1 : mLabelNumbers.Find(uintptr_t(uint32_t(id)));
  return n < 0 ? nullptr : &mFlowLabels[size_t(n)];
}

// Inlined into the liveness questions below, its only callers.
__attribute__((always_inline)) inline int const* CGIA32::AccessFrom(FlowVar const* f, int key) const {
  // The cursor rests at the current line's first access (or before it);
  // lines come in order, so it mostly steps forward a little.
  FlowCursor& c = mFlowCursors[size_t(f - mFlowVars.data())];
  int base = mLinePosition >= 0 && key >= mLinePosition * 2 ? mLinePosition * 2 : key;
  if (base < c.key) c.at = std::lower_bound(f->accesses.begin(), c.at, base);
  c.key = base;
  int const* end = f->accesses.end();
  while (c.at != end && *c.at < base) ++c.at;
  int const* at = c.at;
  while (at != end && *at < key) ++at;
  return at;
}

// Whether the first access of v at or after key is a read in the current
// line's block; true for a variable the flow does not follow.
__attribute__((always_inline)) inline bool CGIA32::ReadFromFlow(FlowVar const* f, int key) const {
  if (!f || !f->tracked || !f->local || mLinePosition < 0 ||
      size_t(mLinePosition) >= mFlowBlock.size())
    return true;
  int const* at = AccessFrom(f, key);
  if (at == f->accesses.end() || (*at & 1)) return false;
  return mFlowBlock[size_t(*at >> 1)] == mFlowBlock[size_t(mLinePosition)];
}

bool CGIA32::ReadFrom(TacAddr const* v, int key) const { return ReadFromFlow(Flow(v), key); }

bool CGIA32::LiveAfter(TacAddr const* v) const { return LiveAfterFlow(Flow(v)); }

bool CGIA32::LiveAfterFlow(FlowVar const* f) const {
  // The current line's own write ends the value it held.
  int const write = mLinePosition * 2 + 1;
  if (f && f->tracked && f->local && mLinePosition >= 0) {
    int const* at = AccessFrom(f, write);
    if (at != f->accesses.end() && *at == write) return false;
  }
  return ReadFromFlow(f, write);
}

bool CGIA32::LiveNow(TacAddr const* v) const { return ReadFrom(v, mLinePosition * 2); }

bool CGIA32::ReadLater(TacAddr const* v) const { return ReadFrom(v, (mLinePosition + 1) * 2); }

bool CGIA32::Deferrable(TacAddr const* v) const {
  if (!mOptions.mSkipDeadStores || !(mPlainLine || mResultMayWait) || mInProlog) return false;
  FlowVar const* f = Flow(v);
  return f && f->tracked && f->local;
}

TacLine const* CGIA32::NextLine(int ahead) const {
  if (!mFlowValid || mLinePosition < 0) return nullptr;
  size_t at = size_t(mLinePosition + ahead);
  return at < mFlowLines.size() ? mFlowLines[at] : nullptr;
}

namespace {

constexpr uint64_t Kind(TacOpcode op) { return uint64_t(1) << int(op); }

// The lines whose code may be free of calls and inner branches.
constexpr uint64_t kPlainKinds =
    Kind(TacOpcode::Store) | Kind(TacOpcode::Zero) | Kind(TacOpcode::Add) | Kind(TacOpcode::Sub) |
    Kind(TacOpcode::Mul) | Kind(TacOpcode::Div) | Kind(TacOpcode::Mod) | Kind(TacOpcode::Neg) |
    Kind(TacOpcode::BitAnd) | Kind(TacOpcode::BitOr) | Kind(TacOpcode::BitXor) |
    Kind(TacOpcode::BitNot) | Kind(TacOpcode::BitShiftLeft) | Kind(TacOpcode::BitShiftRight) |
    Kind(TacOpcode::EQ) | Kind(TacOpcode::NE) | Kind(TacOpcode::LT) | Kind(TacOpcode::LE) |
    Kind(TacOpcode::Cvt) | Kind(TacOpcode::IfEQI) | Kind(TacOpcode::IfNEI) | Kind(TacOpcode::IfLTI) |
    Kind(TacOpcode::IfLTU) | Kind(TacOpcode::Jump) | Kind(TacOpcode::Label) |
    Kind(TacOpcode::PutParam) | Kind(TacOpcode::Baseref) | Kind(TacOpcode::Noop);

bool InGPR(TacAddr const* v) { return v == nilTacAddr || v == nullptr || IsGPRType(v->mType.GetMainType()); }

}  // namespace

bool CGIA32::PlainLine(TacLine const& line) const {
  TacOpcode op = line.opcode;
  if (uint32_t(op) >= 64 || !((kPlainKinds >> int(op)) & 1)) return false;
  if (op == TacOpcode::Label || op == TacOpcode::Jump) return true;
  // Only 32-bit integer work stays free of calls and inner branches; a
  // branch's label is no value.
  if (op >= TacOpcode::IfEQI && op <= TacOpcode::IfLTU) {
    TacAddr const* label = line.result;
    return (line.opA == label || InGPR(line.opA)) && (line.opB == label || InGPR(line.opB));
  }
  return InGPR(line.opA) && InGPR(line.opB) && InGPR(line.result);
}

void CGIA32::WriteBack(int reg, TacAddr const* v) {
  SimpleDataType type = v->mType.GetMainType();
  MemOperand m = v->GetStorageClass() == kStaticDataStorage ? MemOperand{kModIndirect, kEBP, 0, v}
                                                             : At(kEBP, StackDisplacement(v));
  if (IsByteType(type)) {
    QX_ASSERT(RegMatchesScheme(reg, kSelect8BitGPR));
    ia32_mov8_store(m.mod, reg, m.rm, m.disp);
  } else if (type == kSInt16Type || type == kUInt16Type) {
    ia32_mov16_store(m.mod, reg, m.rm, m.disp);
  } else {
    ia32_mov_store(m.mod, reg, m.rm, m.disp);
  }
  FixUp(m);
}

void CGIA32::SpillRegister(int reg, bool now) {
  std::vector<TacAddr const*>& dirty = mDirty[reg];
  for (TacAddr const* v : dirty)
    if (now ? LiveNow(v) : LiveAfter(v)) WriteBack(reg, v);
  dirty.clear();
}

void CGIA32::FlushDirty(bool now) {
  for (int r = 0; r < kRegisterCount; ++r) {
    std::vector<TacAddr const*>& dirty = mDirty[r];
    for (size_t i = 0; i < dirty.size();) {
      TacAddr const* v = dirty[i];
      if (now ? LiveNow(v) : LiveAfter(v)) {
        WriteBack(r, v);
        dirty.erase(dirty.begin() + long(i));
      } else if (!now && LiveNow(v)) {
        ++i;  // an argument of this call: pushed from its register
      } else {
        dirty.erase(dirty.begin() + long(i));
      }
    }
  }
}

bool CGIA32::PushesThenCalls(TacLine const& line) const {
  switch (line.opcode) {
    case TacOpcode::Call:
    case TacOpcode::CallPtr:
    case TacOpcode::CallPtrVarargs:
    case TacOpcode::CallVirtual:
      return true;
    case TacOpcode::Intrinsic: {
      // The yield and the stack check branch inside; they take no arguments.
      int32_t n = line.opA->GetValue().uSInt32;
      return n != kIntrinsicZORVYieldToQX && n != kIntrinsicRuntimeCheckStack;
    }
    default:
      return false;
  }
}

CGIA32::LoopHead CGIA32::KeepReloadable(bool locals) {
  LoopHead head;
  if (!locals) {
    // At a loop head values go where calls leave them: EBX, ESI, EDI.
    for (int r : {kEAX, kECX, kEDX}) {
      if (!mRegisters[r].Valid() || LoopScheme() == kSelectAnyGPR) continue;
      bool reloadable = false;
      for (int i = 0; i < mRegisters[r].Count(); ++i) {
        FlowVar const* f = Flow(mRegisters[r].Item(i));
        if (f && f->tracked && !f->local) reloadable = true;
      }
      if (!reloadable) continue;
      int to = EmptyRegister(LoopScheme());
      ia32_mov(kModRegister, to, r);
      for (int i = 0; i < mRegisters[r].Count(); ++i) mRegisters[to].Record(mRegisters[r].Item(i));
      mDirty[r].clear();
      mRegisters[r].Clear();
    }
  }
  for (int r = 0; r < kRegisterCount; ++r) {
    RegisterState& state = mRegisters[r];
    TacAddr const* keep = nullptr;
    for (int i = 0; i < state.Count() && !keep; ++i) {
      TacAddr const* v = state.Item(i);
      if (!IsWordType(v->mType.GetMainType())) continue;
      if (v->IsConstant()) continue;  // cheaper made again than kept
      FlowVar const* f = Flow(v);
      if (!f || !f->tracked) continue;
      bool dirty = std::find(mDirty[r].begin(), mDirty[r].end(), v) != mDirty[r].end();
      if (f->local ? (locals && !dirty && LiveAfterFlow(f)) : !dirty) keep = v;
    }
    mDirty[r].clear();
    state.Clear();
    if (keep) {
      state.Record(keep);
      head.expected[r] = keep;
    }
  }
  for (auto& x : mXMMRegisters) x.Clear();
  return head;
}

void CGIA32::Reconcile(LoopHead const& head, int registerMask) {
  // From the register that holds the value where there is one, in an order
  // that reads each register before it is overwritten; from memory (which
  // holds every value a head keeps) for the rest and for cycles of moves.
  int source[kRegisterCount];
  int pending = 0;
  for (int r = 0; r < kRegisterCount; ++r) {
    source[r] = -1;
    TacAddr const* v = head.expected[r];
    if (!v || !((registerMask >> r) & 1) || mRegisters[r].Contains(v)) continue;
    source[r] = kRegisterCount;  // memory
    for (int s = 0; s < kRegisterCount; ++s)
      if (s != r && mRegisters[s].Contains(v)) source[r] = s;
    ++pending;
  }
  while (pending > 0) {
    bool moved = false;
    for (int r = 0; r < kRegisterCount; ++r) {
      if (source[r] < 0 || source[r] == kRegisterCount) continue;
      bool read = false;  // r is still the source of another pending move
      for (int o = 0; o < kRegisterCount; ++o)
        if (o != r && source[o] == r) read = true;
      if (read) continue;
      ia32_mov(kModRegister, r, source[r]);
      source[r] = -1;
      --pending;
      moved = true;
    }
    if (moved) continue;
    // Only cycles (or loads) are left: one register from memory breaks them.
    for (int r = 0; r < kRegisterCount; ++r) {
      if (source[r] < 0) continue;
      bool read = false;
      for (int o = 0; o < kRegisterCount; ++o)
        if (o != r && source[o] == r) read = true;
      if (read && source[r] != kRegisterCount) continue;
      TacAddr const* v = head.expected[r];
      if (read) {
        // r must be read first: it feeds another move; move that one to memory.
        continue;
      }
      if (v->GetStorageClass() == kStaticDataStorage) {
        ia32_mov(kModIndirect, r, kEBP, 0);
        GlobalInDisplacement(v);
      } else {
        int disp = StackDisplacement(v);
        ia32_mov(ModDisp(disp), r, kEBP, disp);
      }
      source[r] = -1;
      --pending;
      moved = true;
      break;
    }
    if (moved) continue;
    // A cycle of register moves: load its first member from memory instead.
    for (int r = 0; r < kRegisterCount; ++r)
      if (source[r] >= 0 && source[r] != kRegisterCount) {
        source[r] = kRegisterCount;
        break;
      }
  }
}

void CGIA32::BranchTo(int condition, int32_t id) {
  NoteCacheAtBranch(id);
  auto head = mLoopHeads.find(id);
  bool reload = false;
  if (head != mLoopHeads.end())
    for (int r = 0; r < kRegisterCount; ++r)
      if (head->second.expected[r] && !mRegisters[r].Contains(head->second.expected[r])) reload = true;
  if (!reload) {
    if (condition < 0) ia32_jmp_rel(FindLabel(id, 1));
    else Jcc32(condition, FindLabel(id, 2));
    return;
  }
  int skip = -1;
  if (condition >= 0) {
    ia32_WriteOpcode(0x70 | NegateCondition(condition), 0);
    skip = int(CodeBufferLength());
  }
  Reconcile(head->second, 0xFF);
  ia32_jmp_rel(FindLabel(id, 1));
  if (skip >= 0) LandShortBranch(skip);
}

bool CGIA32::HoldsValuable(int reg, TacAddr const* overwritten) const {
  RegisterState const& state = mRegisters[reg];
  for (int i = 0; i < state.Count(); ++i) {
    TacAddr const* v = state.Item(i);
    if (v->IsConstant() || v == overwritten) continue;
    FlowVar const* f = Flow(v);
    if (!f || !f->tracked || !f->local || LiveAfterFlow(f)) return true;
  }
  return false;
}

int CGIA32::EmptyRegister(int scheme) const {
  for (int r = 0; r < kRegisterCount; ++r)
    if (RegMatchesScheme(r, scheme) && !mRegisters[r].Valid()) return r;
  return kNoRegister;
}

void CGIA32::Keep(int reg, int avoid) {
  if (!mOptions.mLoopRegisters || !mFlowValid || !HoldsValuable(reg, nullptr)) return;
  RegisterState& from = mRegisters[reg];
  // A byte value is written back with a byte store, which only the first
  // four registers have.
  int scheme = kSelectAnyGPR;
  for (int i = 0; i < from.Count(); ++i)
    if (IsByteType(from.Item(i)->mType.GetMainType())) scheme = kSelect8BitGPR;
  int to = EmptyRegister(scheme & ~avoid & ~SchemeOf(reg));
  if (to == kNoRegister) return;
  ia32_mov(kModRegister, to, reg);
  for (int i = 0; i < from.Count(); ++i) mRegisters[to].Record(from.Item(i));
  mDirty[to] = mDirty[reg];
  mDirty[reg].clear();
  from.Clear();
}

void CGIA32::Preload(int32_t id) {
  FlowLabel const* flow = LabelFlow(id);
  if (!flow) return;
  FlowLabel const& label = *flow;
  int end = label.position;
  for (size_t i = size_t(label.position) + 1; i < mFlowLines.size(); ++i) {
    TacLine const* line = mFlowLines[i];
    if ((line->opcode == TacOpcode::Jump || (line->opcode >= TacOpcode::IfEQI &&
                                             line->opcode <= TacOpcode::IfLTU)) &&
        line->result->IsConstant() && line->result->GetValue().uSInt32 == id)
      end = int(i);
  }
  // The words the loop reads that memory holds at its head, first met first.
  int loaded = 0;
  for (int i = label.position + 1; i <= end && loaded < kPreloads; ++i) {
    TacLine const* line = mFlowLines[size_t(i)];
    for (TacAddr const* v : {line->opA, line->opB}) {
      if (!IsVariable(v) || !IsWordType(v->mType.GetMainType())) continue;
      if (line->opcode == TacOpcode::Label || line->opcode == TacOpcode::Jump) continue;
      FlowVar const* f = Flow(v);
      int reg;
      if (!f || !f->tracked || f->local || LocateLoadedAddr(v, kSelectAnyGPR, &reg)) continue;
      if (EmptyRegister(kSelectAnyGPR) == kNoRegister) return;
      // Where calls in the loop (the yield's among them) leave it.
      LoadTacAddr(v, LoopScheme());
      ++loaded;
    }
  }
}

int CGIA32::WorkRegister(int reg, TacAddr const* result, int avoid) {
  if (!mOptions.mLoopRegisters || !mFlowValid) return reg;
  // x = x op y arrives as t = x op y, then Store t -> x: x's old value ends.
  TacLine const* next = NextLine();
  TacAddr const* overwritten = nullptr;
  if (next && next->opcode == TacOpcode::Store && next->opA == result) overwritten = next->result;
  if (!HoldsValuable(reg, overwritten)) return reg;
  int to = EmptyRegister(kSelectAnyGPR & ~avoid & ~SchemeOf(reg));
  if (to == kNoRegister) return reg;
  ia32_mov(kModRegister, to, reg);
  TouchRegister(to);
  return to;
}

int CGIA32::LoopScheme() const {
  int scheme = 0;
  for (int r : {kEBX, kESI, kEDI})
    if (!mRegisters[r].Valid()) scheme |= SchemeOf(r);
  return scheme ? scheme : kSelectAnyGPR;
}

namespace {

using CacheItems = std::vector<std::pair<int, TacAddr const*>>;

// Keeps the items of `into` that `other` holds too.
void KeepShared(CacheItems& into, CacheItems const& other) {
  for (size_t i = into.size(); i-- > 0;)
    if (std::find(other.begin(), other.end(), into[i]) == other.end()) into.erase(into.begin() + long(i));
}

}  // namespace

void CGIA32::CleanCache(std::vector<std::pair<int, TacAddr const*>>& out) const {
  out.clear();
  for (int r = 0; r < kRegisterCount; ++r)
    for (int i = 0; i < mRegisters[r].Count(); ++i) {
      TacAddr const* v = mRegisters[r].Item(i);
      if (std::find(mDirty[r].begin(), mDirty[r].end(), v) == mDirty[r].end()) out.push_back({r, v});
    }
  for (int r = 0; r < kXMMRegisterCount; ++r)
    for (int i = 0; i < mXMMRegisters[r].Count(); ++i) out.push_back({kRegisterCount + r, mXMMRegisters[r].Item(i)});
}

void CGIA32::NoteCacheAtBranch(int32_t id) {
  if (!mOptions.mRegistersPastLabels || !mFlowValid) return;
  FlowLabel const* flow = LabelFlow(id);
  if (!flow || flow->position <= mLinePosition || flow->after != 0 || flow->handler) return;
  NilAtLabel* at = NilAtLabelOf(id);
  if (!at || at->unknownWayIn) return;
  CacheItems held;
  CleanCache(held);
  if (at->cacheBranches++ == 0) at->cache.swap(held);
  else KeepShared(at->cache, held);
}

bool CGIA32::CacheAtLabelReached(int32_t id) {
  if (!mOptions.mRegistersPastLabels || !mFlowValid) return false;
  FlowLabel const* flow = LabelFlow(id);
  NilAtLabel* at = flow ? NilAtLabelOf(id) : nullptr;
  // Every way in: the branches from before it (each one noted) and the
  // fall-through, unless an unconditional jump ends the line before.
  if (!at || at->unknownWayIn || flow->position != mLinePosition || flow->after != 0 || flow->handler ||
      flow->before == 0 || at->cacheBranches != flow->before)
    return false;
  CacheItems kept;
  kept.swap(at->cache);
  TacLine const* before = mLinePosition > 0 ? mFlowLines[size_t(mLinePosition - 1)] : nullptr;
  if (!before || before->opcode != TacOpcode::Jump) {
    CacheItems here;
    CleanCache(here);
    KeepShared(kept, here);
  }
  InvalidateRegisters();
  for (auto const& item : kept) {
    if (item.first < kRegisterCount) mRegisters[item.first].Record(item.second);
    else mXMMRegisters[item.first - kRegisterCount].Record(item.second);
  }
  return true;
}
