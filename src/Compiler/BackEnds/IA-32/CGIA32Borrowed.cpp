// CGIA32 borrowed receivers: a temporary that holds a call's receiver takes
// a counted reference (Store x -> t; Lock t) so that the argument code
// cannot release the object under it. Where nothing runs between the lock
// and the call but the nil test and plain integer arithmetic, nothing can:
// the temporary may borrow x's reference, and the callee, a method of this
// program, locks its Me before anything else. A temporary borrows only if
// it never holds a counted reference of its own: every value it gets is
// such a receiver, and every read of it is the nil test, the call's first
// argument or its release, whose Unlock then only clears. An exception
// landing in the function clears the borrowing temporaries, which the
// normal path leaves Nil after each call, and releases the receiver
// temporaries that still hold their own reference (a statement cut short
// would otherwise keep its receiver alive until the temporary's next use).
#include <algorithm>

#include "Compiler/BackEnds/IA-32/CGIA32BorrowRules.h"

using namespace borrow_rules;

void CGIA32::MarkLine(TacLine const* line, LineMark mark) {
  size_t n = size_t(mMarkedLines.Number(AddressKey(line)));
  if (n >= mLineMarks.size()) mLineMarks.resize(n + 1, 0);
  mLineMarks[n] |= mark;
}

void CGIA32::FindBorrowedReceivers(TacLine const* first, bool mainBody) {
  mBorrowing.clear();
  // No array temporary borrows until this function's pass says so.
  mArrayPlaces.Clear();
  mArrayFine.clear();
  mMarkedLines.Clear();
  mLineMarks.clear();
  mReceivers.clear();
  if (!first) return;
  if (first->opcode == TacOpcode::Enter) first = first->next;
  std::vector<TacLine const*>& lines = mBorrowLines;
  lines.clear();
  bool elementCalls = false;  // what array borrowing needs to find anything
  // A valid flow scanned exactly these lines and numbered their operands.
  bool const flow = mFlowValid;
  if (flow) {
    lines.assign(mFlowLines.begin(), mFlowLines.end());
    elementCalls = FlowHas(TacOpcode::CallPtrVarargs);
  } else {
    for (TacLine const* line = first; line; line = line->next) {
      if (line->opcode == TacOpcode::Enter) return;
      lines.push_back(line);
      elementCalls = elementCalls || line->opcode == TacOpcode::CallPtrVarargs;
      if (line->opcode == TacOpcode::Leave || line->opcode == TacOpcode::Stop) break;
    }
  }
  // A temporary's storage only this function reaches: its frame, or a static
  // of the main body that no other function reads.
  // The type first: it is a field, and most operands fail there.
  auto candidate = [&](TacAddr const* v) {
    if (!v || v->mType.GetMainType() != kObjectType || !Named(v) || v->mType.StorageSize() != 4) return false;
    StorageClass storage = v->GetStorageClass();
    return storage == kStackDataStorage ||
           (storage == kStaticDataStorage && mainBody && !mSharedStatics.Contains(v->LinkID()));
  };
  // One entry per variable (it may appear under several operands), found
  // by its place: its frame offset, or its static's name and offset.
  std::vector<TacAddr const*>& vars = mBorrowVars;
  std::vector<TacAddr const*>& slots = mBorrowSlots;
  std::vector<uint8_t>& form = mBorrowForm;
  std::vector<uint8_t>& fine = mBorrowFine;
  vars.clear();
  slots.clear();
  form.clear();
  fine.clear();
  mBorrowFramePlaces.Clear();
  mBorrowFrameEntry.clear();
  // Statics by a hash of their link ID and their offset: two whose keys
  // agree share an entry, which then does not borrow.
  KeyNumbers& staticPlaces = mBorrowStaticPlaces;
  staticPlaces.Clear();
  std::vector<size_t>& staticEntry = mBorrowStaticEntry;
  staticEntry.clear();
  auto staticKey = [](TacAddr const* v) {
    return uintptr_t(StaticLinkKey(static_cast<SymbolAddr const*>(v)) ^ (v->StorageOffset() * 0x9E3779B1u));
  };
  auto find = [&](TacAddr const* v) -> long {
    if (v->GetStorageClass() != kStaticDataStorage) {
      int n = mBorrowFramePlaces.Find(v->StorageOffset());
      return n < 0 ? -1 : long(mBorrowFrameEntry[size_t(n)]);
    }
    if (staticEntry.empty()) return -1;
    int n = staticPlaces.Find(staticKey(v));
    return n < 0 ? -1 : long(staticEntry[size_t(n)]);
  };
  auto index = [&](TacAddr const* v) {
    long found = find(v);
    if (found >= 0) {
      if (!Same(vars[size_t(found)], v)) form[size_t(found)] = 0;
      return size_t(found);
    }
    vars.push_back(v);
    slots.push_back(nullptr);
    form.push_back(1);
    fine.push_back(1);
    size_t i = vars.size() - 1;
    if (v->GetStorageClass() != kStaticDataStorage) {
      mBorrowFramePlaces.Number(v->StorageOffset());
      mBorrowFrameEntry.push_back(i);
    } else {
      staticPlaces.Number(staticKey(v));
      staticEntry.push_back(i);
    }
    return i;
  };
  std::vector<TacLine const*>& locks = mBorrowLocks;
  locks.clear();
  // With the flow's numbers, whether each variable is a candidate is asked
  // once, and a line naming none is passed over (nothing below acts on it).
  std::vector<uint8_t>& candidates = mBorrowCandidates;
  if (flow) {
    candidates.resize(mVariables.size());
    for (size_t n = 0; n < mVariables.size(); ++n) candidates[n] = candidate(mVariables[n].var) ? 1 : 0;
  }
  auto namesCandidate = [&](size_t k) {
    int const* n = &mLineOperands[3 * k];
    return (n[0] >= 0 && candidates[size_t(n[0])]) || (n[1] >= 0 && candidates[size_t(n[1])]) ||
           (n[2] >= 0 && candidates[size_t(n[2])]);
  };
  std::vector<uint8_t>& releaseAt = mBorrowReleaseAt;  // by line index
  releaseAt.assign(lines.size(), 0);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (flow && !namesCandidate(k)) continue;
    TacLine const* line = lines[k];
    if (line->opcode == TacOpcode::Lock && candidate(line->opA)) {
      TacAddr const* v = line->opA;
      bool fits = k > 0 && lines[k - 1]->opcode == TacOpcode::Store && Same(lines[k - 1]->result, v) &&
                  !Same(lines[k - 1]->opA, v);
      // Up to the call: the nil test, the arguments, integer arithmetic.
      size_t c = k + 1;
      bool firstArgument = true;
      for (; fits && c < lines.size(); ++c) {
        TacLine const* l = lines[c];
        // A method of this program: a virtual one, or one this module defines.
        if (l->opcode == TacOpcode::CallVirtual ||
            (l->opcode == TacOpcode::Call && FloatOfFunction(*l) != CalleeFloat::kUnknown))
          break;
        if (NilTest(l, v) || NilRaise(l) || l->opcode == TacOpcode::Label) continue;
        if (l->opcode == TacOpcode::PutParam) {
          // The receiver comes first; no other argument is a counted value
          // that the callee could release.
          fits = firstArgument ? Same(l->opA, v) : PlainValue(l->opA);
          firstArgument = false;
          continue;
        }
        fits = !Mentions(l, v) && PlainLine(*l) && PlainValue(l->opA) && PlainValue(l->opB) &&
               PlainValue(l->result);
      }
      fits = fits && c < lines.size() && !firstArgument;
      // After the call only plain lines up to the release: the object the
      // callee let go of dies at its Me's release, with nothing to see in
      // between that the temporary's own release would have come after.
      for (size_t d = c + 1; fits; ++d) {
        if (d < lines.size() && ReleaseAt(lines, d, v)) break;
        fits = d < lines.size() && lines[d]->opcode != TacOpcode::Label && PlainLine(*lines[d]) &&
               !Mentions(lines[d], v) && PlainValue(lines[d]->opA) && PlainValue(lines[d]->opB) &&
               PlainValue(lines[d]->result);
      }
      if (fits) locks.push_back(line);
      else fine[index(v)] = 0;
      continue;
    }
    if (line->opcode == TacOpcode::Store && candidate(line->opA) && ReleaseAt(lines, k, line->opA)) {
      slots[index(line->opA)] = line->result;
      releaseAt[k + 2] = 1;
      k += 2;
      continue;
    }
    for (TacAddr const* v : {line->opA, line->opB, line->result}) {
      if (!candidate(v)) continue;
      bool accepted = (line->opcode == TacOpcode::Zero && Same(line->result, v)) ||
                      (line->opcode == TacOpcode::Store && Same(line->result, v) && k + 1 < lines.size() &&
                       lines[k + 1]->opcode == TacOpcode::Lock && Same(lines[k + 1]->opA, v)) ||
                      NilTest(line, v) || (line->opcode == TacOpcode::PutParam && Same(line->opA, v));
      size_t i = index(v);
      if (!accepted) form[i] = 0;
    }
  }
  // What follows only takes entries away; without one of the right form
  // (the usual case: a handler's exception variable) nothing borrows.
  if (std::find(form.begin(), form.end(), 1) == form.end()) {
    if (elementCalls) FindBorrowedArrays();
    return;
  }
  // An argument line of a receiver was checked with its lock; one that no
  // lock precedes in its call is some other call's argument.
  for (size_t k = 0; k < lines.size(); ++k) {
    TacLine const* line = lines[k];
    if (line->opcode != TacOpcode::PutParam || !candidate(line->opA)) continue;
    bool inSpan = false;
    for (size_t j = k; j-- > 0;) {
      TacOpcode op = lines[j]->opcode;
      if (op == TacOpcode::Lock && Same(lines[j]->opA, line->opA)) {
        inSpan = true;
        break;
      }
      if ((op == TacOpcode::Call || op == TacOpcode::CallVirtual || op == TacOpcode::CallPtr ||
           op == TacOpcode::CallPtrVarargs || op == TacOpcode::Intrinsic) &&
          !NilRaise(lines[j]))
        break;
    }
    if (!inSpan) fine[index(line->opA)] = 0;
  }
  // Storage that another operand shares, wholly or in part (a value of
  // another type in the same slot, say), is not followed. Every entry is 4
  // bytes long: those that start from 3 bytes before v to its end.
  std::vector<std::pair<unsigned, size_t>>& frame = mBorrowFrameSorted;
  frame.clear();
  // Statics by their link ID's hash, then offset.
  std::vector<std::pair<uint64_t, size_t>>& statics = mBorrowStaticSorted;
  statics.clear();
  for (size_t i = 0; i < vars.size(); ++i) {
    if (vars[i]->GetStorageClass() != kStaticDataStorage) {
      frame.push_back({vars[i]->StorageOffset(), i});
    } else {
      uint64_t name = StaticLinkKey(static_cast<SymbolAddr const*>(vars[i]));
      statics.push_back({name << 32 | vars[i]->StorageOffset(), i});
    }
  }
  std::sort(frame.begin(), frame.end());
  std::sort(statics.begin(), statics.end());
  if (!vars.empty())
    for (TacLine const* line : lines)
      for (TacAddr const* v : {line->opA, line->opB, line->result}) {
        if (!Named(v)) continue;
        StorageClass storage = v->GetStorageClass();
        auto overlapping = [&](size_t i) {
          if (!(Same(v, vars[i]) && candidate(v))) form[i] = 0;
        };
        if (storage == kStackDataStorage) {
          ForEntriesOverlapping(frame, v, overlapping);
        } else if (storage == kStaticDataStorage && !statics.empty()) {
          unsigned start = v->StorageOffset(), size = std::max(v->mType.StorageSize(), 1u);
          uint64_t name = uint64_t(StaticLinkKey(static_cast<SymbolAddr const*>(v))) << 32;
          auto i = std::lower_bound(statics.begin(), statics.end(),
                                    std::pair<uint64_t, size_t>(name | (start > 3 ? start - 3 : 0), 0));
          for (; i != statics.end() && i->first < (name | (uint64_t(start) + size)); ++i) overlapping(i->second);
        }
      }
  for (size_t i = 0; i < vars.size(); ++i) {
    fine[i] = fine[i] && form[i] && mOptions.mBorrowReceivers;
    if (fine[i]) mBorrowing.push_back(vars[i]);
    else if (form[i] && slots[i]) mReceivers.push_back({vars[i], slots[i]});
  }

  auto borrowing = [&](TacAddr const* v) {
    long found = find(v);
    return found >= 0 && fine[size_t(found)] && Same(vars[size_t(found)], v);
  };
  for (TacLine const* lock : locks)
    if (borrowing(lock->opA)) MarkLine(lock, kLockLeftOut);
  for (size_t k = 0; k + 2 < lines.size(); ++k)
    if (releaseAt[k + 2] && borrowing(lines[k]->opA)) MarkLine(lines[k + 2], kReleaseCleared);
  if (elementCalls) FindBorrowedArrays();
}

bool CGIA32::ClearedRelease(TacLine const& store) const {
  TacLine const* unlock = store.next ? store.next->next : nullptr;
  return unlock && LineMarked(unlock, kReleaseCleared) && Same(unlock->opA, store.result);
}

void CGIA32::ReleaseReceivers() {
  for (TacAddr const* v : mBorrowing) StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), v);
  for (Receiver const& r : mReceivers) {
    TacLine store(TacOpcode::Store, r.var, nilTacAddr, r.slot, 0);
    TacLine zero(TacOpcode::Zero, nilTacAddr, nilTacAddr, r.var, 0);
    TacLine unlock(TacOpcode::Unlock, r.slot, nilTacAddr, nilTacAddr, 0);
    store.next = &zero;
    zero.next = &unlock;
    tac_Store(store);
    tac_Zero(zero);
    tac_Unlock(unlock);
  }
}
