// CGIA32 array elements inline: the translators read an element as
// Peek a, 24 -> t; Peek t, 0 -> f; PutParam a; PutParam i; CallPtrVarargs f
// (a write: slot 4, the value between the array and the index). Where the
// array's table is the one of one-dimensional Double (or Integer) arrays,
// the element is found inline: 0 <= i <= the upper bound, then the buffer
// at i times the element size. Any other table (another element type, more
// dimensions, a cast view) and any index out of bounds takes the call, which
// raises as it always did.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Compiler/Intrinsics.h"

namespace {

// The fields of a one-dimensional array every generated access reads.
constexpr int kTableOffset = 24;
constexpr int kBufferOffset = 28;
constexpr int kUpperBoundOffset = 44;
constexpr int kGetSlot = 0;
constexpr int kSetSlot = 4;

bool Named(TacAddr const* v) { return v && v != nilTacAddr && !v->IsConstant(); }

bool Int32Value(TacAddr const* v, int32_t* value) {
  if (!v || v == nilTacAddr || !v->IsConstant()) return false;
  *value = v->GetValue().uSInt32;
  return true;
}

}  // namespace

bool CGIA32::InlineElement(TacLine const& call) {
  if (!mOptions.mInlineElements || !mFlowValid) return false;
  size_t n = mArguments.size();
  if (n != 2 && n != 3) return false;
  bool write = n == 3;
  TacAddr const* array = mArguments[0];
  TacAddr const* index = mArguments[n - 1];
  TacAddr const* value = write ? mArguments[1] : call.result;
  if (array->mType.GetMainType() != kArrayType || index->mType.GetMainType() != kSInt32Type) return false;
  if (write ? call.result != nilTacAddr : !Named(value)) return false;
  SimpleDataType type = value->mType.GetMainType();
  if (type != kDoubleType && type != kSInt32Type) return false;
  // The function from the table's slot, the table from the array.
  int at = mLinePosition - int(n) - 1;
  if (at < 1) return false;
  TacLine const* slot = mFlowLines[size_t(at)];
  TacLine const* table = mFlowLines[size_t(at - 1)];
  int32_t slotOffset = -1, tableOffset = -1;
  if (slot->opcode != TacOpcode::Peek || slot->result != call.opA || !Int32Value(slot->opB, &slotOffset) ||
      table->opcode != TacOpcode::Peek || table->result != slot->opA || table->opA != array ||
      !Int32Value(table->opB, &tableOffset) || tableOffset != kTableOffset ||
      slotOffset != (write ? kSetSlot : kGetSlot))
    return false;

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
  ia32_mov(ModDisp(kUpperBoundOffset), t, a, kUpperBoundOffset);
  ia32_cmp(kModRegister, t, i);
  branchToCall(&IA32OpWriter::ia32_jl);  // bound < i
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
  int f = LoadTacAddr(call.opA, kSelectAnyGPR);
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
