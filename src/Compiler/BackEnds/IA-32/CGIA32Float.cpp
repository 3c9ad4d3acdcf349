// CGIA32 Single and Double in XMM registers (the SSE2 option): the
// function's constant pool, conversions between the float types and from
// narrow integers, negation, and float arguments pushed from registers.
// Values stay in XMM registers as the cache knows them; memory is written
// as for every other store. Calls still return floats on the x87 stack,
// which the callers of GetReturnedResult store to memory.
//
// The pool follows the function's epilogue: the code reads its constants at
// the function's own address (a kind-7 fix-up) plus their place, so that no
// constant is pushed through the stack and nothing else need be linked.
#include <cstring>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Universal/assertToDebugStr.h"

CGIA32::MemOperand CGIA32::PoolOperand(uint64_t bits, int bytes) {
  QX_ASSERT(bytes == 4 || bytes == 8);
  auto& offsets = mPoolOffsets[bytes == 8 ? 1 : 0];
  auto found = offsets.find(bits);
  uint32_t at;
  if (found != offsets.end()) {
    at = found->second;
  } else {
    while (mPool.size() % size_t(bytes)) mPool.push_back(0);
    at = uint32_t(mPool.size());
    for (int i = 0; i < bytes; ++i) mPool.push_back(uint8_t(bits >> (8 * i)));
    offsets.emplace(bits, at);
  }
  MemOperand m{kModIndirect, kEBP, int(at)};
  m.pooled = true;
  return m;
}

CGIA32::MemOperand CGIA32::FloatConstantOperand(TacAddr const* constant) {
  QX_ASSERT(constant->IsConstant() && constant->mType.IsFloat());
  IRValue const& value = constant->GetValue();
  if (constant->mType.GetMainType() == kDoubleType) {
    uint64_t bits;
    std::memcpy(&bits, &value.uFloat64, 8);
    return PoolOperand(bits, 8);
  }
  uint32_t bits;
  std::memcpy(&bits, &value.uFloat32, 4);
  return PoolOperand(bits, 4);
}

void CGIA32::PoolInDisplacement() {
  QX_ASSERT(mFunc);
  MarkDisplacement(Import::kImportCodeAddress, mFunc->mName);
  mPoolFields.push_back(CodeBufferLength() - ia32_DisplacementFromEnd());
}

void CGIA32::PlacePool(uint32_t bodyStart) {
  if (!mPool.empty()) {
    while (mFunc->Length() % 8) ia32_int3();  // never run: after the return
    uint32_t start = mFunc->Length();
    for (uint8_t b : mPool) mFunc->Append8(b);
    for (uint32_t field : mPoolFields)
      mFunc->Set32(bodyStart + field, mFunc->Get32(bodyStart + field) + start);
  }
  mPool.clear();
  mPoolOffsets[0].clear();
  mPoolOffsets[1].clear();
  mPoolFields.clear();
}

int CGIA32::XMMWorkRegister(int reg, int avoid) {
  RegisterState const& state = mXMMRegisters[reg];
  bool wanted = false;
  for (int i = 0; i < state.Count() && !wanted; ++i) {
    TacAddr const* v = state.Item(i);
    if (v->IsConstant()) continue;
    FlowVar const* f = Flow(v);
    wanted = !f || !f->tracked || !f->local || LiveAfter(v);
  }
  if (!wanted) return reg;
  for (int r = 0; r < kXMMRegisterCount; ++r) {
    if (r == reg || ((avoid >> r) & 1) || mXMMRegisters[r].Valid()) continue;
    Touch(mXMMRegisters[r]);
    ia32_movsd(kModRegister, r, reg);
    return r;
  }
  return reg;
}

int CGIA32::LoadFloatAs(TacAddr const* value, SimpleDataType type, int scheme) {
  SimpleDataType from = value->mType.GetMainType();
  if (from == type) return LoadTacAddr(value, scheme);
  int a = LoadTacAddr(value, kSelectAnyXMM);
  int r = AllocateRegister(SchemeExclude(a, scheme), kNoRegister);
  // Exact from Single; rounded once to a Single, as the x87 store rounds.
  if (type == kDoubleType) ia32_cvtss2sd(kModRegister, r, a);
  else ia32_cvtsd2ss(kModRegister, r, a);
  return r;
}

void CGIA32::PushFloatArgument(TacAddr const* value) {
  bool isDouble = value->mType.GetMainType() == kDoubleType;
  int x = LoadTacAddr(value, kSelectAnyXMM);
  AluImmediate(5, kESP, isDouble ? 8 : 4);  // sub esp
  // [esp]: an indexed operand without an index.
  if (isDouble) ia32_movsd_store(kModIndirect, x, 4, 0, 4, kESP);
  else ia32_movss_store(kModIndirect, x, 4, 0, 4, kESP);
}

void CGIA32::NegXMM(TacLine const& line) {
  SimpleDataType type = line.result->mType.GetMainType();
  int a = LoadFloatAs(line.opA, type, kSelectAnyXMM);
  mOperandsRead = true;
  a = XMMWorkRegister(a, 0);
  int mask = AllocateRegister(SchemeExclude(a, kSelectAnyXMM), kNoRegister);
  Touch(mXMMRegisters[a]);
  // The sign bit flipped, as fchs does: -0.0, infinities and NaNs alike.
  MemOperand m = type == kDoubleType ? PoolOperand(uint64_t(1) << 63, 8) : PoolOperand(1u << 31, 4);
  if (type == kDoubleType) ia32_movsd(m.mod, mask, m.rm, m.disp);
  else ia32_movss(m.mod, mask, m.rm, m.disp);
  FixUp(m);
  ia32_xorpd(kModRegister, a, mask);
  StoreTacAddr(a, line.result);
}

bool CGIA32::ConvertToFloatXMM(TacLine const& line) {
  TacAddr const* source = line.opA;
  SimpleDataType to = line.result->mType.GetMainType();
  if (!FloatsInXMM() || !line.result->mType.IsFloat()) return false;
  if (source->mType.IsFloat()) {
    StoreTacAddr(LoadFloatAs(source, to, kSelectAnyXMM), line.result);
    return true;
  }
  // Integers whose every value a signed word holds: exact as a Double, then
  // rounded once for a Single, as the entry's Double is stored.
  switch (source->mType.GetMainType()) {
    case kSInt8Type: case kSInt16Type: case kSInt32Type: case kUInt8Type: case kUInt16Type:
      break;
    default:
      return false;
  }
  int v = LoadTacAddr(source, kSelectAnyGPR);
  mOperandsRead = true;
  int r = AllocateRegister(kSelectAnyXMM, kNoRegister);
  ia32_xorpd(kModRegister, r, r);  // no dependence on what r held
  ia32_cvtsi2sd(kModRegister, r, v);
  if (to == kSingleType) ia32_cvtsd2ss(kModRegister, r, r);
  StoreTacAddr(r, line.result);
  return true;
}
