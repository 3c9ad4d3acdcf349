// CGIA32 borrowed arrays: an element access takes the array from its
// variable into a counted temporary (Store x -> t; Lock t), tests it for Nil
// and calls the element entry of its table with it. Where nothing between
// that Store and the temporary's last use can release x's array or store
// into x (only the nil test and its raise, the access's own labels and
// jumps, reads of array headers, element entries of array tables, plain
// arguments, arithmetic and stores of values nobody counts, and other
// temporaries taking or clearing their arrays), the temporary may borrow x's
// reference: no Lock, and its releases only clear. As with receivers, the
// rule is function-wide: a temporary borrows only if every value it gets is
// such a borrow or Nil and every read of it lies in a stretch that passes.
// The variables borrowed from never borrow themselves, and one read through
// a pointer (a field, a ByRef parameter) is not borrowed from.
#include <algorithm>

#include "Compiler/BackEnds/IA-32/CGIA32BorrowRules.h"

using namespace borrow_rules;

namespace {

constexpr int kTableOffset = 24;  // an array's operation table
constexpr int32_t kGetSlot = 0;   // the table's element reader
constexpr int32_t kSetSlot = 4;   // and writer

// The type first: it is a field, and most operands fail there.
bool ArrayTemporary(TacAddr const* v) {
  return v && v->mType.GetMainType() == kArrayType && Named(v) && v->mType.StorageSize() == 4 &&
         v->GetStorageClass() == kStackDataStorage;
}

bool Int32Is(TacAddr const* v, int32_t value) {
  return v && v != nilTacAddr && v->IsConstant() && v->GetValue().uSInt32 == value;
}

bool Branches(TacOpcode op) {
  return op == TacOpcode::Jump || op == TacOpcode::IfEQI || op == TacOpcode::IfNEI ||
         op == TacOpcode::IfLTI || op == TacOpcode::IfLTU || op == TacOpcode::HandleException ||
         op == TacOpcode::BeginTry || op == TacOpcode::EndTry;
}

// Arithmetic, comparison, conversion and moves: with plain operands they
// run no code that could release anything.
bool Arithmetic(TacOpcode op) {
  switch (op) {
    case TacOpcode::Store: case TacOpcode::Zero: case TacOpcode::Add: case TacOpcode::Sub:
    case TacOpcode::Mul: case TacOpcode::Div: case TacOpcode::Mod: case TacOpcode::Neg:
    case TacOpcode::EQ: case TacOpcode::NE: case TacOpcode::LT: case TacOpcode::LE:
    case TacOpcode::Cvt: case TacOpcode::BitAnd: case TacOpcode::BitOr: case TacOpcode::BitNot:
    case TacOpcode::BitXor: case TacOpcode::BitShiftLeft: case TacOpcode::BitShiftRight:
    case TacOpcode::Noop:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The element call at c: Peek a, 24 -> q; Peek q, slot -> f; PutParam a;
// [PutParam value;] PutParam index; CallPtrVarargs f. The array's argument
// line, or 0 when the call is not one.
size_t CGIA32::ElementCallArgument(size_t c) const {
  std::vector<TacLine const*> const& lines = mBorrowLines;
  TacLine const* call = lines[c];
  if (call->opcode != TacOpcode::CallPtrVarargs) return 0;
  bool write = call->result == nilTacAddr;
  size_t n = write ? 3 : 2;
  if (c < n + 2) return 0;
  for (size_t k = c - n; k < c; ++k)
    if (lines[k]->opcode != TacOpcode::PutParam) return 0;
  TacLine const* slot = lines[c - n - 1];
  TacLine const* table = lines[c - n - 2];
  TacAddr const* array = lines[c - n]->opA;
  if (slot->opcode != TacOpcode::Peek || !Same(slot->result, call->opA) ||
      !Int32Is(slot->opB, write ? kSetSlot : kGetSlot) || table->opcode != TacOpcode::Peek ||
      !Same(table->result, slot->opA) || !Same(table->opA, array) || !Int32Is(table->opB, kTableOffset) ||
      !ArrayTemporary(array))
    return 0;
  // The value and the index: nothing the entry could release.
  for (size_t k = c - n + 1; k < c; ++k)
    if (!PlainValue(lines[k]->opA)) return 0;
  return c - n;
}

void CGIA32::FindBorrowedArrays() {
  if (!mOptions.mBorrowArrays) return;
  std::vector<TacLine const*> const& lines = mBorrowLines;
  // The temporaries, one entry per frame place.
  KeyNumbers& places = mArrayPlaces;
  places.Clear();
  std::vector<TacAddr const*>& vars = mArrayVars;
  std::vector<uint8_t>& fine = mArrayFine;
  vars.clear();
  fine.clear();
  for (TacLine const* line : lines)
    for (TacAddr const* v : {line->opA, line->opB, line->result})
      if (ArrayTemporary(v) && places.Number(v->StorageOffset()) == int(vars.size())) {
        vars.push_back(v);
        fine.push_back(1);
      }
  if (vars.empty()) return;
  auto entry = [&](TacAddr const* v) -> int {
    if (!ArrayTemporary(v)) return -1;
    int e = places.Find(v->StorageOffset());
    return e >= 0 && Same(vars[size_t(e)], v) ? e : -1;
  };

  // Element calls: the call's line for its array argument's line.
  std::vector<size_t>& callOf = mArrayCallOf;
  callOf.assign(lines.size(), 0);
  for (size_t c = 0; c < lines.size(); ++c)
    if (size_t arg = ElementCallArgument(c)) callOf[arg] = c;

  // Each temporary's events in line order: a borrow (at its Lock), a read
  // (the nil test, a header read, an element call), an end (a release or a
  // Zero). Any other line that names the temporary keeps it from borrowing.
  enum Kind : uint8_t { kBorrow, kRead, kEnd };
  struct Event {
    int entry;
    uint32_t at;
    Kind kind;
  };
  std::vector<Event> events;
  std::vector<TacAddr const*> peeked;  // arrays read through a pointer
  for (size_t k = 0; k < lines.size(); ++k) {
    TacLine const* line = lines[k];
    if (line->opcode == TacOpcode::Peek && Named(line->result) &&
        line->result->mType.GetMainType() == kArrayType)
      peeked.push_back(line->result);
    if (line->opcode == TacOpcode::Store) {
      int e = entry(line->opA);
      if (e >= 0 && ReleaseAt(lines, k, line->opA)) {
        events.push_back({e, uint32_t(k), kEnd});
        int slot = entry(line->result);
        if (slot >= 0) fine[size_t(slot)] = 0;
        k += 2;
        continue;
      }
    }
    for (TacAddr const* v : {line->opA, line->opB, line->result}) {
      int e = entry(v);
      if (e < 0) continue;
      if (line->opcode == TacOpcode::Zero) {
        events.push_back({e, uint32_t(k), kEnd});
      } else if (line->opcode == TacOpcode::Store && Same(line->result, v) && k + 1 < lines.size() &&
                 lines[k + 1]->opcode == TacOpcode::Lock && Same(lines[k + 1]->opA, v)) {
        events.push_back({e, uint32_t(k + 1), kBorrow});
      } else if (line->opcode == TacOpcode::Lock && k > 0 && lines[k - 1]->opcode == TacOpcode::Store &&
                 Same(lines[k - 1]->result, v)) {
        // Counted with its Store.
      } else if (line->opcode == TacOpcode::Store && Same(line->opA, v) && k + 1 < lines.size() &&
                 lines[k + 1]->opcode == TacOpcode::Lock && entry(line->result) >= 0) {
        fine[size_t(e)] = 0;  // another temporary borrows from it
      } else if (NilTest(line, v) || (line->opcode == TacOpcode::Peek && line->opB->IsConstant() &&
                                      PlainValue(line->result))) {
        events.push_back({e, uint32_t(k), kRead});
      } else if (line->opcode == TacOpcode::PutParam && callOf[k]) {
        events.push_back({e, uint32_t(callOf[k]), kRead});
      } else {
        fine[size_t(e)] = 0;
      }
    }
  }
  // Storage another operand shares in part (a value of another type in the
  // same slot) is not followed. Every entry is 4 bytes long: those that
  // start from 3 bytes before an operand to its end.
  std::vector<std::pair<unsigned, size_t>>& sorted = mBorrowFrameSorted;
  sorted.clear();
  for (size_t i = 0; i < vars.size(); ++i) sorted.push_back({vars[i]->StorageOffset(), i});
  std::sort(sorted.begin(), sorted.end());
  for (TacLine const* line : lines)
    for (TacAddr const* v : {line->opA, line->opB, line->result}) {
      if (!Named(v) || v->GetStorageClass() != kStackDataStorage) continue;
      ForEntriesOverlapping(sorted, v, [&](size_t i) {
        if (!Same(v, vars[i])) fine[i] = 0;
      });
    }
  std::stable_sort(events.begin(), events.end(),
                   [](Event const& a, Event const& b) { return a.entry < b.entry; });

  // Where each label is branched to from: the first and last such line.
  KeyNumbers& labels = mArrayLabels;
  labels.Clear();
  std::vector<std::pair<uint32_t, uint32_t>>& sources = mArrayLabelSources;
  sources.clear();
  for (size_t k = 0; k < lines.size(); ++k) {
    TacLine const* line = lines[k];
    if (!Branches(line->opcode) || line->result == nilTacAddr || !line->result->IsConstant()) continue;
    int n = labels.Number(uintptr_t(uint32_t(line->result->GetValue().uSInt32)));
    if (size_t(n) == sources.size()) sources.push_back({uint32_t(k), uint32_t(k)});
    sources[size_t(n)].second = uint32_t(k);
  }

  // What line c does while the temporary borrowed at line `lock` from x is
  // still to be read: 0 lets it be, 1 ends the borrowing after it (it
  // stores a counted result), 2 ends it before it. A release of another
  // borrowing temporary passes as a whole and moves c past it.
  auto allows = [&](size_t lock, size_t& c, TacAddr const* x) -> int {
    TacLine const* l = lines[c];
    switch (l->opcode) {
      case TacOpcode::Label: {
        int n = labels.Find(uintptr_t(uint32_t(l->opA->GetValue().uSInt32)));
        return n < 0 || (sources[size_t(n)].first > lock && sources[size_t(n)].second < c) ? 0 : 2;
      }
      case TacOpcode::Jump:
        return 0;
      case TacOpcode::IfEQI: case TacOpcode::IfNEI: case TacOpcode::IfLTI: case TacOpcode::IfLTU:
        return (PlainValue(l->opA) && PlainValue(l->opB)) || (entry(l->opA) >= 0 && NilTest(l, l->opA)) ? 0 : 2;
      case TacOpcode::Intrinsic:
        return NilRaise(l) ? 0 : 2;
      case TacOpcode::Lock:
        // Only adds a count: another temporary taking its array.
        return entry(l->opA) >= 0 && c > lock + 1 && lines[c - 1]->opcode == TacOpcode::Store &&
                       Same(lines[c - 1]->result, l->opA)
                   ? 0
                   : 2;
      case TacOpcode::Peek:
        return l->opB->IsConstant() && PlainValue(l->result) ? 0 : 2;
      case TacOpcode::PutParam:
        return PlainValue(l->opA) || callOf[c] ? 0 : 2;
      case TacOpcode::CallPtrVarargs:
        if (!ElementCallArgument(c)) return 2;
        return PlainValue(l->result) ? 0 : 1;
      case TacOpcode::Store: {
        int e = entry(l->opA);
        if (e >= 0 && fine[size_t(e)] && ReleaseAt(lines, c, l->opA)) {
          c += 2;
          return 0;
        }
        if (entry(l->result) >= 0 && !Same(l->result, x) && c + 1 < lines.size() &&
            lines[c + 1]->opcode == TacOpcode::Lock && Same(lines[c + 1]->opA, l->result))
          return 0;
        break;
      }
      default:
        break;
    }
    return Arithmetic(l->opcode) && PlainValue(l->opA) && PlainValue(l->opB) && PlainValue(l->result) ? 0 : 2;
  };
  auto borrowable = [&](TacAddr const* x) {
    StorageClass storage = x->GetStorageClass();
    if (!Named(x) || x->mType.GetMainType() != kArrayType ||
        (storage != kStackDataStorage && storage != kStaticDataStorage))
      return false;
    for (TacAddr const* p : peeked)
      if (Same(p, x)) return false;
    return true;
  };
  // Until nothing changes: a temporary that stops borrowing may end the
  // stretch of another whose reads its release stood among.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < events.size();) {
      size_t end = i;
      while (end < events.size() && events[end].entry == events[i].entry) ++end;
      size_t e = size_t(events[i].entry);
      bool ok = fine[e] != 0;
      for (size_t j = i; ok && j < end;) {
        if (events[j].kind == kEnd) {
          ++j;
          continue;
        }
        if (events[j].kind == kRead) {
          ok = false;  // read with no borrow before it
          break;
        }
        size_t lock = events[j].at;
        TacAddr const* x = lines[lock - 1]->opA;
        ok = borrowable(x) && !Same(x, vars[e]);
        size_t last = lock;
        for (++j; j < end && events[j].kind == kRead; ++j) last = events[j].at;
        for (size_t c = lock + 1; ok && c <= last; ++c) {
          int says = allows(lock, c, x);
          ok = says == 0 || (says == 1 && c == last);
        }
      }
      if (!ok && fine[e]) {
        fine[e] = 0;
        changed = true;
      }
      i = end;
    }
  }

  for (Event const& ev : events) {
    if (!fine[size_t(ev.entry)]) continue;
    if (ev.kind == kBorrow) MarkLine(lines[ev.at], kLockLeftOut);
    else if (ev.kind == kEnd && lines[ev.at]->opcode == TacOpcode::Store) MarkLine(lines[ev.at + 2], kReleaseCleared);
  }
  for (size_t i = 0; i < vars.size(); ++i)
    if (fine[i]) mBorrowing.push_back(vars[i]);
}

bool CGIA32::BorrowedArrayClear(TacAddr const* v) const {
  if (!mOptions.mSkipBorrowedClears || !ArrayTemporary(v)) return false;
  int e = mArrayPlaces.Find(v->StorageOffset());
  return e >= 0 && size_t(e) < mArrayFine.size() && mArrayFine[size_t(e)] && Same(mArrayVars[size_t(e)], v);
}
