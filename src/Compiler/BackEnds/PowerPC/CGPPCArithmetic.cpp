// CGPPC arithmetic, logic and shifts. Integers of 32 bits or fewer compute
// in one general register, 64-bit integers and Currency add, subtract,
// multiply, combine bits and shift inline in register pairs, Single and
// Double compute with the double-precision instructions; 64-bit division and
// remainder, Currency multiplication and division and the power function
// call runtime entries. Division never leaves its result to the processor:
// by 0 the quotient is 0 and the remainder the dividend, a signed division
// by -1 gives the negation and remainder 0, the same as in IA-32 code.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/BackEnds/OperandTypes.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Whether an operand belongs to the register bank of its category.
bool FitsCategory(TacAddr const* addr, int category) {
  switch (category) {
    case kCategorySigned32:
    case kCategoryUnsigned32: return IsGPRType(addr->mType.GetMainType());
    case kCategoryFloat: return addr->mType.IsFloat();
    default: return IsPairType(addr->mType);
  }
}

// Whether the result can take the category's value: a narrower integer
// takes the low word of a 64-bit one.
bool ResultTakes(TacAddr const* result, int category) {
  if (result == nilTacAddr || result->IsConstant()) return false;
  IRDataType const& t = result->mType;
  switch (category) {
    case kCategorySigned32:
    case kCategoryUnsigned32: return IsGPRType(t.GetMainType());
    case kCategoryFloat: return t.IsFloat();
    default: return t.IsInteger() || t.GetMainType() == kCurrencyType;
  }
}

bool Wide(int category) { return category >= kCategorySigned64 && category <= kCategoryCurrency; }

int32_t ConstValue(TacAddr const* addr) { return addr->GetValue().uSInt32; }

}  // namespace

void CGPPC::RejectOperands() { Error(kTypeMismatchError); }

CGPPC::RegisterForm CGPPC::BitForm(int op) {
  switch (op) {
    case kOpAnd: return &PPCOpWriter::ppc_and;
    case kOpOr: return &PPCOpWriter::ppc_or;
    default:
      QX_ASSERT(op == kOpXor);
      return &PPCOpWriter::ppc_xor;
  }
}

bool CGPPC::CheckedOperands(TacLine const& line, bool binary, int* category) {
  int a = CategorizeType(line.opA->mType);
  int b = binary ? CategorizeType(line.opB->mType) : a;
  bool compatible = a == b || (a <= kCategoryUnsigned32 && b <= kCategoryUnsigned32) ||
                    (Wide(a) && Wide(b) && a != kCategoryCurrency && b != kCategoryCurrency);
  if (!compatible || !FitsCategory(line.opA, a) || (binary && !FitsCategory(line.opB, b))) {
    RejectOperands();
    return false;
  }
  *category = binary ? CategorizeBinop(line) : a;
  return true;
}

bool CGPPC::CheckedCategory(TacLine const& line, bool binary, int* category) {
  if (!CheckedOperands(line, binary, category)) return false;
  if (!ResultTakes(line.result, *category)) {
    RejectOperands();
    return false;
  }
  return true;
}

int CGPPC::NewGPR(int scheme) { return AllocateRegister(false, scheme); }

void CGPPC::Binop32(TacLine const& line, int op) {
  TacAddr const* opA = line.opA;
  TacAddr const* opB = line.opB;
  bool commutes = op == kOpAdd || op == kOpMul;
  // An immediate form takes the constant from opB, or from opA where the
  // operation commutes.
  bool immediateForm = op == kOpAdd || op == kOpSub || op == kOpMul;
  if (immediateForm && (ConstImmed(opB) || (commutes && ConstImmed(opA)))) {
    bool fromB = ConstImmed(opB);
    if (op == kOpMul) fromB = !ConstImmed(opA);  // opA's constant first
    TacAddr const* var = fromB ? opA : opB;
    int32_t imm = ConstValue(fromB ? opB : opA);
    int r = LoadTacAddr(var);
    int d = NewGPR(SchemeExclude(r, kSchemeAny));
    switch (op) {
      case kOpAdd: ppc_addi(d, r, imm); break;
      case kOpSub: ppc_subi(d, r, imm); break;
      default: ppc_mulli(d, r, imm); break;
    }
    StoreTacAddr(d, line.result);
    return;
  }
  int a = LoadTacAddr(opA);
  int b = LoadTacAddr(opB);
  int d = NewGPR(SchemeExclude2(a, b, kSchemeAny));
  switch (op) {
    case kOpAdd: ppc_add(d, a, b); break;
    case kOpSub: ppc_subf(d, b, a); break;
    case kOpMul: ppc_mullw(d, a, b); break;
    default: (this->*BitForm(op))(d, a, b); break;
  }
  StoreTacAddr(d, line.result);
}

void CGPPC::LoadPairs(TacLine const& line, int* ahi, int* alo, int* bhi, int* blo) {
  LoadInt64TacAddr(line.opA, ahi, alo);
  AllocateInt64Registers(bhi, blo, SchemeExclude2(*ahi, *alo, kSchemeAny));
  LoadInt64TacAddr(line.opB, *bhi, *blo);
}

// The loaded pairs cache no operand, so they are computed in place.
void CGPPC::Binop64(TacLine const& line, int op) {
  int ahi, alo, bhi, blo;
  LoadPairs(line, &ahi, &alo, &bhi, &blo);
  switch (op) {
    case kOpAdd:
      ppc_addc(alo, alo, blo);
      ppc_adde(ahi, ahi, bhi);
      break;
    case kOpSub:
      ppc_subfc(alo, blo, alo);
      ppc_subfe(ahi, bhi, ahi);
      break;
    case kOpMul:
      // Low word alo*blo; high word its carry-out plus both cross products.
      ppc_mulhwu(kR0, alo, blo);
      ppc_mullw(ahi, ahi, blo);
      ppc_add(ahi, kR0, ahi);
      ppc_mullw(kR0, alo, bhi);
      ppc_mullw(alo, alo, blo);
      ppc_add(ahi, ahi, kR0);
      break;
    default: {
      RegisterForm form = BitForm(op);
      (this->*form)(ahi, ahi, bhi);
      (this->*form)(alo, alo, blo);
      break;
    }
  }
  StoreInt64TacAddr(ahi, alo, line.result);
}

void CGPPC::BinopFloat(TacLine const& line, int op) {
  int a = LoadTacAddr(line.opA);
  int b = LoadTacAddr(line.opB);
  int d = AllocateRegister(true, SchemeExclude2(a, b, kSchemeAny));
  switch (op) {
    case kOpAdd: ppc_fadd(d, a, b); break;
    case kOpSub: ppc_fsub(d, a, b); break;
    case kOpMul: ppc_fmul(d, a, b); break;
    case kOpDiv: ppc_fdiv(d, a, b); break;
    default: QX_ASSERT(0); return;
  }
  StoreTacAddr(d, line.result);
}

void CGPPC::CallRuntime2(int intrinsic, TacLine const& line) {
  mArguments.push_back(line.opA);
  mArguments.push_back(line.opB);
  CallIntrinsic(unsigned(intrinsic), line.result);
}

unsigned CGPPC::ForwardBranch(int bo, int bi) {
  unsigned at = Length();
  ppc_bc(bo, bi, 0);
  return at;
}

unsigned CGPPC::ForwardJump() {
  unsigned at = Length();
  ppc_b(0);
  return at;
}

void CGPPC::PatchBranch(unsigned at, unsigned target) {
  // A full buffer dropped the branch; error 135 ends the compile.
  if (at + 4 > Length()) return;
  unsigned long word = Get32(at);
  uint32_t distance = target - at;
  // Primary opcode 16 is the conditional form with its 16-bit field.
  bool conditional = (word >> 26) == 16;
  Set32(at, int(word | (distance & (conditional ? 0xFFFCu : 0x3FFFFFCu))));
}

// Signed: cmpwi b,0; beq zero; cmpwi b,-1; beq minus; divw; b done;
// minus: the negation or 0; b done; zero: 0 or the dividend; done.
void CGPPC::DivMod32(TacLine const& line, bool remainder, bool isSigned) {
  int a = LoadTacAddr(line.opA);
  int b = LoadTacAddr(line.opB);
  int d = NewGPR(SchemeExclude2(a, b, kSchemeAny));
  // A constant divisor other than 0 and -1 needs no test.
  bool tested = !line.opB->IsConstant() || ConstValue(line.opB) == 0 ||
                (isSigned && ConstValue(line.opB) == -1);
  unsigned toZero = 0, toMinusOne = 0;
  if (tested) {
    mSavesCR = true;
    ppc_cmpwi(0, b, 0);
    toZero = ForwardBranch(kBranchIfSet, kCRBitEQ);
    if (isSigned) {
      ppc_cmpwi(0, b, -1);
      toMinusOne = ForwardBranch(kBranchIfSet, kCRBitEQ);
    }
  }
  isSigned ? ppc_divw(d, a, b) : ppc_divwu(d, a, b);
  if (remainder) {
    ppc_mullw(d, d, b);
    ppc_subf(d, d, a);
  }
  if (tested) {
    unsigned done1 = ForwardJump(), done2 = 0;
    if (isSigned) {
      PatchBranch(toMinusOne, Length());
      remainder ? ppc_li(d, 0) : ppc_neg(d, a);
      done2 = ForwardJump();
    }
    PatchBranch(toZero, Length());
    remainder ? ppc_mr(d, a) : ppc_li(d, 0);
    PatchBranch(done1, Length());
    if (isSigned) PatchBranch(done2, Length());
  }
  StoreTacAddr(d, line.result);
}

// Add, Sub, Mul, And, Or and Xor. The bit operations have no floating or
// Currency form; Currency multiplication is the runtime's.
void CGPPC::BinaryOperation(TacLine const& line, int op) {
  int category;
  if (!CheckedCategory(line, true, &category)) return;
  bool bitwise = op == kOpAnd || op == kOpOr || op == kOpXor;
  if (category <= kCategoryUnsigned32) Binop32(line, op);
  else if (category <= kCategoryUnsigned64) Binop64(line, op);
  else if (bitwise) RejectOperands();
  else if (category == kCategoryFloat) BinopFloat(line, op);
  else if (op == kOpMul) CallRuntime2(kIntrinsicRuntimeMulCurrency, line);
  else Binop64(line, op);
}

void CGPPC::tac_Add(TacLine const& line) { BinaryOperation(line, kOpAdd); }
void CGPPC::tac_Sub(TacLine const& line) { BinaryOperation(line, kOpSub); }
void CGPPC::tac_Mul(TacLine const& line) { BinaryOperation(line, kOpMul); }

// Div and Mod; a remainder exists for integers only.
void CGPPC::Division(TacLine const& line, bool remainder) {
  int category;
  if (!CheckedCategory(line, true, &category)) return;
  switch (category) {
    case kCategorySigned32: DivMod32(line, remainder, true); break;
    case kCategoryUnsigned32: DivMod32(line, remainder, false); break;
    case kCategorySigned64:
      CallRuntime2(remainder ? kIntrinsicRuntimeModSInt64 : kIntrinsicRuntimeDivSInt64, line);
      break;
    case kCategoryUnsigned64:
      CallRuntime2(remainder ? kIntrinsicRuntimeModUInt64 : kIntrinsicRuntimeDivUInt64, line);
      break;
    default:
      if (remainder) RejectOperands();
      else if (category == kCategoryCurrency) CallRuntime2(kIntrinsicRuntimeDivCurrency, line);
      else BinopFloat(line, kOpDiv);
      break;
  }
}

void CGPPC::tac_Div(TacLine const& line) { Division(line, false); }
void CGPPC::tac_Mod(TacLine const& line) { Division(line, true); }

void CGPPC::tac_Pow(TacLine const& line) {
  int category;
  if (!CheckedCategory(line, true, &category)) return;
  if (category != kCategoryFloat) {
    RejectOperands();
    return;
  }
  CallRuntime2(kIntrinsicRuntimePow, line);
}

void CGPPC::tac_Neg(TacLine const& line) {
  int category;
  if (!CheckedCategory(line, false, &category)) return;
  if (category == kCategoryFloat) {
    int a = LoadTacAddr(line.opA);
    int d = AllocateRegister(true, SchemeExclude(a, kSchemeAny));
    ppc_fneg(d, a);
    StoreTacAddr(d, line.result);
  } else if (category <= kCategoryUnsigned32) {
    int a = LoadTacAddr(line.opA);
    int d = NewGPR(SchemeExclude(a, kSchemeAny));
    ppc_neg(d, a);
    StoreTacAddr(d, line.result);
  } else {
    int hi, lo;
    LoadInt64TacAddr(line.opA, &hi, &lo);
    ppc_subfic(lo, lo, 0);
    ppc_subfze(hi, hi);
    StoreInt64TacAddr(hi, lo, line.result);
  }
}

void CGPPC::tac_BitAnd(TacLine const& line) { BinaryOperation(line, kOpAnd); }
void CGPPC::tac_BitOr(TacLine const& line) { BinaryOperation(line, kOpOr); }
void CGPPC::tac_BitXor(TacLine const& line) { BinaryOperation(line, kOpXor); }

void CGPPC::tac_BitNot(TacLine const& line) {
  int category;
  if (!CheckedCategory(line, false, &category)) return;
  if (category <= kCategoryUnsigned32) {
    int a = LoadTacAddr(line.opA);
    int d = NewGPR(SchemeExclude(a, kSchemeAny));
    ppc_nor(d, a, a);
    StoreTacAddr(d, line.result);
  } else if (category <= kCategoryUnsigned64) {
    int hi, lo;
    LoadInt64TacAddr(line.opA, &hi, &lo);
    ppc_nor(hi, hi, hi);
    ppc_nor(lo, lo, lo);
    StoreInt64TacAddr(hi, lo, line.result);
  } else {
    RejectOperands();
  }
}

// Signed values shift right arithmetically, unsigned ones logically. A
// constant count below 32 is an immediate; otherwise the processor takes
// the count modulo 64, so 32 to 63 shift every bit out.
void CGPPC::Shift32(TacLine const& line, bool left) {
  bool arithmetic = !left && line.opA->mType.Signed();
  int a = LoadTacAddr(line.opA);
  if (line.opB->IsConstant() && uint32_t(ConstValue(line.opB)) < 32) {
    int n = ConstValue(line.opB);
    int d = NewGPR(SchemeExclude(a, kSchemeAny));
    if (left) ppc_slwi(d, a, n);
    else if (arithmetic) ppc_srawi(d, a, n);
    else ppc_srwi(d, a, n);
    StoreTacAddr(d, line.result);
    return;
  }
  int b = LoadTacAddr(line.opB);
  int d = NewGPR(SchemeExclude2(a, b, kSchemeAny));
  if (left) ppc_slw(d, a, b);
  else if (arithmetic) ppc_sraw(d, a, b);
  else ppc_srw(d, a, b);
  StoreTacAddr(d, line.result);
}

// 64-bit shifts by the count modulo 64, inline: each word gets its own
// part and the part that crosses from the other word; the register forms
// give 0 for 32 to 63, which makes the unused parts vanish. The runtime
// entries take a 64-bit count where the line has a 32-bit one.
void CGPPC::Shift64(TacLine const& line, bool left) {
  bool arithmetic = !left && line.opA->mType.Signed();
  int hi, lo;
  LoadInt64TacAddr(line.opA, &hi, &lo);
  int count = LoadTacAddr(line.opB);
  int scheme = SchemeExclude2(hi, lo, SchemeExclude(count, kSchemeAny));
  int n = NewGPR(scheme);
  int t = NewGPR(SchemeExclude(n, scheme));
  int u = NewGPR(SchemeExclude2(n, t, scheme));
  ppc_rlwinm(n, count, 0, 26, 31);
  ppc_subfic(t, n, 32);
  if (left) {
    ppc_slw(hi, hi, n);
    ppc_srw(u, lo, t);
    ppc_or(hi, hi, u);
    ppc_addi(t, n, -32);
    ppc_slw(u, lo, t);
    ppc_or(hi, hi, u);
    ppc_slw(lo, lo, n);
  } else {
    ppc_srw(lo, lo, n);
    ppc_slw(u, hi, t);
    ppc_or(lo, lo, u);
    ppc_addi(t, n, -32);
    if (arithmetic) {
      // sraw fills with the sign from 32 on, so the crossing part is taken
      // only for counts of 32 or more, where it is the whole low word.
      mSavesCR = true;
      ppc_cmpwi(0, t, 0);
      unsigned skip = ForwardBranch(kBranchIfSet, kCRBitLT);
      ppc_sraw(lo, hi, t);
      PatchBranch(skip, Length());
      ppc_sraw(hi, hi, n);
    } else {
      ppc_srw(u, hi, t);
      ppc_or(lo, lo, u);
      ppc_srw(hi, hi, n);
    }
  }
  StoreInt64TacAddr(hi, lo, line.result);
}

namespace {

// A shift count: an integer of at most 32 bits, variable or constant.
bool IsShiftCount(TacAddr const* count) {
  return count != nilTacAddr && count->mType.IsInteger() && count->mType.StorageSize() <= 4;
}

}  // namespace

void CGPPC::Shift(TacLine const& line, bool left) {
  int category;
  if (!IsShiftCount(line.opB)) {
    RejectOperands();
    return;
  }
  if (!CheckedCategory(line, false, &category)) return;
  if (category <= kCategoryUnsigned32) Shift32(line, left);
  else if (category <= kCategoryUnsigned64) Shift64(line, left);
  else RejectOperands();
}

void CGPPC::tac_BitShiftLeft(TacLine const& line) { Shift(line, true); }
void CGPPC::tac_BitShiftRight(TacLine const& line) { Shift(line, false); }
