// CGIA32 array elements inline: the translators read an element as
// Peek a, 24 -> t; Peek t, 0 -> f; PutParam a; PutParam i; CallPtrVarargs f
// (a write: slot 4, the value between the array and the index). Where the
// array's table is the one of one-dimensional Double (or Integer) arrays,
// the element is found inline: 0 <= i <= the upper bound, then the buffer
// at i times the element size. Any other table (another element type, more
// dimensions, a cast view) and any index out of bounds takes the call, which
// raises as it always did. The entry itself is wanted only there: where no
// other line reads what the two Peeks write, they emit nothing and the
// call's path loads the entry from the array.
#include <algorithm>

#include "Compiler/BackEnds/IA-32/CGIA32BorrowRules.h"

#include "Compiler/Intrinsics.h"

using borrow_rules::ForEntriesOverlapping;
using borrow_rules::Named;

namespace {

// The fields of a one-dimensional array every generated access reads.
constexpr int kTableOffset = 24;
constexpr int kBufferOffset = 28;
constexpr int kUpperBoundOffset = 44;
constexpr int kGetSlot = 0;
constexpr int kSetSlot = 4;

bool Int32Value(TacAddr const* v, int32_t* value) {
  if (!v || v == nilTacAddr || !v->IsConstant()) return false;
  *value = v->GetValue().uSInt32;
  return true;
}

}  // namespace

int CGIA32::InlinedElementAt(int c) const {
  if (!mOptions.mInlineElements || !mFlowValid || c < 0 || size_t(c) >= mFlowLines.size()) return 0;
  TacLine const* call = mFlowLines[size_t(c)];
  if (call->opcode != TacOpcode::CallPtrVarargs) return 0;
  bool write = call->result == nilTacAddr;
  int n = write ? 3 : 2;
  int at = c - n - 1;
  if (at < 1) return 0;
  for (int k = c - n; k < c; ++k)
    if (mFlowLines[size_t(k)]->opcode != TacOpcode::PutParam) return 0;
  TacAddr const* array = mFlowLines[size_t(c - n)]->opA;
  TacAddr const* index = mFlowLines[size_t(c - 1)]->opA;
  TacAddr const* value = write ? mFlowLines[size_t(c - 2)]->opA : call->result;
  if (array->mType.GetMainType() != kArrayType || index->mType.GetMainType() != kSInt32Type) return 0;
  if (!write && !Named(value)) return 0;
  SimpleDataType type = value->mType.GetMainType();
  if (type != kDoubleType && type != kSInt32Type) return 0;
  // The function from the table's slot, the table from the array.
  TacLine const* slot = mFlowLines[size_t(at)];
  TacLine const* table = mFlowLines[size_t(at - 1)];
  int32_t slotOffset = -1, tableOffset = -1;
  if (slot->opcode != TacOpcode::Peek || slot->result != call->opA || !Int32Value(slot->opB, &slotOffset) ||
      table->opcode != TacOpcode::Peek || table->result != slot->opA || table->opA != array ||
      !Int32Value(table->opB, &tableOffset) || tableOffset != kTableOffset ||
      slotOffset != (write ? kSetSlot : kGetSlot))
    return 0;
  return n;
}

void CGIA32::FindLazyElementEntries() {
  std::vector<int>& callOf = mLazyEntryCall;
  callOf.clear();
  if (!mOptions.mLazyElementEntry || !mFlowValid || !FlowHas(TacOpcode::CallPtrVarargs)) return;
  // The table's and the slot's Peeks of each call inlined, and the frame
  // variables they write.
  std::vector<std::pair<unsigned, size_t>>& sorted = mLazyEntrySorted;
  sorted.clear();
  std::vector<TacAddr const*> vars;  // the table's and the function's, by pairs
  std::vector<int> calls;
  for (int c = 0; c < int(mFlowLines.size()); ++c) {
    if (mFlowLines[size_t(c)]->opcode != TacOpcode::CallPtrVarargs) continue;
    int n = InlinedElementAt(c);
    if (!n) continue;
    if (callOf.empty()) callOf.assign(mFlowLines.size(), -1);
    TacLine const* table = mFlowLines[size_t(c - n - 2)];
    TacLine const* slot = mFlowLines[size_t(c - n - 1)];
    if (table->result->GetStorageClass() != kStackDataStorage ||
        slot->result->GetStorageClass() != kStackDataStorage)
      continue;
    callOf[size_t(c - n - 2)] = callOf[size_t(c - n - 1)] = c;
    calls.push_back(c);
    for (TacAddr const* v : {table->result, slot->result}) {
      sorted.push_back({v->StorageOffset(), vars.size()});
      vars.push_back(v);
    }
  }
  if (vars.empty()) return;
  std::sort(sorted.begin(), sorted.end());
  // They may go unwritten only where no other line reads them: the slot's
  // Peek reads the table and the call the function, in the same straight
  // line, and a Zero only writes.
  std::vector<uint8_t> read(vars.size(), 0);
  for (size_t k = 0; k < mFlowLines.size(); ++k) {
    TacLine const* line = mFlowLines[k];
    int c = callOf[k];
    bool slotPeek = c >= 0 && k + 1 < mFlowLines.size() && callOf[k + 1] != c;
    bool call = line->opcode == TacOpcode::CallPtrVarargs && InlinedElementAt(int(k)) != 0;
    for (TacAddr const* v : {line->opA, line->opB, line->result}) {
      if (!Named(v) || v->GetStorageClass() != kStackDataStorage) continue;
      bool fine = (c >= 0 && (v == line->result || (slotPeek && v == line->opA))) ||
                  (call && v == line->opA) || (line->opcode == TacOpcode::Zero && v == line->result);
      if (!fine) ForEntriesOverlapping(sorted, v, [&](size_t i) { read[i] = 1; });
    }
  }
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!read[2 * i] && !read[2 * i + 1]) continue;
    int c = calls[i];
    int n = InlinedElementAt(c);
    callOf[size_t(c - n - 2)] = callOf[size_t(c - n - 1)] = -1;
  }
}

bool CGIA32::ElementPeekLeftOut(TacLine const& peek) {
  if (!mOptions.mLazyElementEntry || !mFlowValid || mLinePosition < 0 ||
      size_t(mLinePosition) >= mLazyEntryCall.size() || mFlowLines[size_t(mLinePosition)] != &peek)
    return false;
  int c = mLazyEntryCall[size_t(mLinePosition)];
  if (c < 0) return false;
  ForgetStorage(peek.result);
  mEntryLeftOutAt = c;
  return true;
}

int CGIA32::LoadElementEntry(TacAddr const* array, bool write) {
  mEntryLeftOutAt = -1;
  int f = LoadTacAddr(array, kSelectAnyGPR);
  TouchRegister(f);
  ia32_mov(ModDisp(kTableOffset), f, f, kTableOffset);
  int slotOffset = write ? kSetSlot : kGetSlot;
  ia32_mov(ModDisp(slotOffset), f, f, slotOffset);
  return f;
}

bool CGIA32::InlineElement(TacLine const& call) {
  int n0 = InlinedElementAt(mLinePosition);
  size_t n = mArguments.size();
  if (n0 == 0 || size_t(n0) != n) return false;
  bool write = n == 3;
  TacAddr const* array = mArguments[0];
  TacAddr const* index = mArguments[n - 1];
  TacAddr const* value = write ? mArguments[1] : call.result;
  SimpleDataType type = value->mType.GetMainType();
  // Whether the table's and the slot's Peeks were left to the call's path.
  bool lazy = mEntryLeftOutAt == mLinePosition;

  // Everything in memory: the call's path finds its operands there.
  FlushDirty(true);
  // A Double in an XMM register: a written value is loaded first, since its
  // load may need a base register the element's address will not spare.
  bool xmm = type == kDoubleType && FloatsInXMM();
  int x = kNoRegister;
  if (xmm) x = write ? LoadTacAddr(value, kSelectAnyXMM) : AllocateRegister(kSelectAnyXMM, kNoRegister);
  int a = LoadTacAddr(array, kSelectAnyGPR);
  int i = LoadTacAddr(index, SchemeExclude(a, kSelectAnyGPR));
  int t = AllocateRegister(SchemeExclude2(a, i, kSelectAnyGPR), kNoRegister);
  std::vector<uint32_t> toCall;
  auto branchToCall = [&](void (IA32OpWriter::*branch)(int)) {
    (this->*branch)(0);
    toCall.push_back(CodeBufferLength());
  };
  ia32_mov(ModDisp(kTableOffset), t, a, kTableOffset);
  ia32_cmp_imm32(kModRegister, t, 0);
  MarkImmediate(Import::kImportCodeAddress,
                string(type == kDoubleType ? kDoubleArrayTableName : kIntegerArrayTableName));
  branchToCall(&IA32OpWriter::ia32_jne);
  ia32_cmp(ModDisp(kUpperBoundOffset), i, a, kUpperBoundOffset);
  branchToCall(&IA32OpWriter::ia32_jg);  // i > bound
  ia32_cmp_imm8_se(kModRegister, i, 0);
  branchToCall(&IA32OpWriter::ia32_jl);  // i < 0
  ia32_mov(ModDisp(kBufferOffset), t, a, kBufferOffset);
  if (xmm) {
    if (write) ia32_movsd_store(kModIndirect, x, 4, 3, i, t);
    else ia32_movsd(kModIndirect, x, 4, 3, i, t);
  } else if (type == kDoubleType) {
    int e = AllocateRegister(SchemeExclude2(a, t, SchemeExclude(i, kSelectAnyGPR)), kNoRegister);
    ia32_mov(kModRegister, e, i);
    ia32_sal_imm8(kModRegister, e, 3);
    ia32_add(kModRegister, e, t);
    TouchRegister(e);
    if (write) {
      PushFloatTacAddr(value);
      ia32_fstp64(kModIndirect, e);
    } else {
      ia32_fld64(kModIndirect, e);
    }
  } else if (write) {
    int v = LoadTacAddr(value, SchemeExclude2(a, t, SchemeExclude(i, kSelectAnyGPR)));
    ia32_mov_store(kModIndirect, v, 4, 2, i, t);
  } else {
    ia32_mov(kModIndirect, kEAX, 4, 2, i, t);
  }
  TouchRegister(t);
  ia32_jmp_rel(0);
  uint32_t joinFrom = CodeBufferLength();
  for (uint32_t from : toCall) mFunc->Set32(from - 4, CodeBufferLength() - from);

  // Any other array, or an index out of bounds: the table's own entry. The
  // fast path's loads did not run here; the operands are in memory.
  InvalidateRegisters();
  PushCallParameters(call.result);
  int f = lazy ? LoadElementEntry(array, write) : LoadTacAddr(call.opA, kSelectAnyGPR);
  ia32_call(kModRegister, f);
  ClearCallParameters();
  InvalidateRegisters();
  if (xmm && !write) {
    // The entry's Double in x, where the fast path put the element.
    PopFloatTacAddr(call.result);
    MemOperand m = FloatOperand(call.result);
    ia32_movsd(m.mod, x, m.rm, m.disp);
    FixUp(m);
  }
  mFunc->Set32(joinFrom - 4, CodeBufferLength() - joinFrom);
  if (xmm) {
    if (!write) {
      Touch(mXMMRegisters[x]);
      StoreTacAddr(x, call.result);
    }
    return true;
  }
  // Both paths leave a read's value where a call returns it.
  if (!write) {
    if (type == kSInt32Type) TouchRegister(kEAX);
    GetReturnedResult(call.result);
  }
  return true;
}
