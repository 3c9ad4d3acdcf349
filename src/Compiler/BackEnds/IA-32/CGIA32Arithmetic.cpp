// CGIA32 arithmetic, logic and shifts. 32-bit and smaller integers compute
// inline in general registers, 64-bit integers and Currency add, subtract
// and combine bits inline in register pairs, Single and Double compute on
// the x87 stack (or in XMM registers with the SSE2 option); 64-bit
// multiplication, division, remainder and shifts, Currency multiplication
// and division and the power function call runtime entries.
#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

#include <utility>

namespace {

enum BinaryOp { kOpAdd, kOpSub, kOpMul, kOpDiv, kOpAnd, kOpOr, kOpXor, kBinaryOpCount };

// The instructions of one operation in each code path: null where the path
// does not compute it inline (64-bit multiplication and division call the
// runtime; bit operations have no floating form).
using RegisterForm = void (IA32OpWriter::*)(IA32Mod, int, int);
using MemoryForm = void (IA32OpWriter::*)(IA32Mod, int, int, int);
using StackForm = void (IA32OpWriter::*)();
struct BinaryForms {
  RegisterForm int32;
  RegisterForm low64, high64;  // low words first; high takes the carry or borrow
  RegisterForm sseSingle, sseDouble;
  MemoryForm sseSingleMemory, sseDoubleMemory;
  StackForm x87;
};

using W = IA32OpWriter;
constexpr BinaryForms kBinaryForms[kBinaryOpCount] = {
    /* kOpAdd */ {&W::ia32_add, &W::ia32_add, &W::ia32_adc, &W::ia32_addss, &W::ia32_addsd,
                  &W::ia32_addss, &W::ia32_addsd, &W::ia32_faddp},
    /* kOpSub */ {&W::ia32_sub, &W::ia32_sub, &W::ia32_sbb, &W::ia32_subss, &W::ia32_subsd,
                  &W::ia32_subss, &W::ia32_subsd, &W::ia32_fsubp},
    /* kOpMul */ {&W::ia32_imul, nullptr, nullptr, &W::ia32_mulss, &W::ia32_mulsd, &W::ia32_mulss,
                  &W::ia32_mulsd, &W::ia32_fmulp},
    /* kOpDiv */ {nullptr, nullptr, nullptr, &W::ia32_divss, &W::ia32_divsd, &W::ia32_divss,
                  &W::ia32_divsd, &W::ia32_fdivp},
    /* kOpAnd */ {&W::ia32_and, &W::ia32_and, &W::ia32_and, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* kOpOr */ {&W::ia32_or, &W::ia32_or, &W::ia32_or, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* kOpXor */ {&W::ia32_xor, &W::ia32_xor, &W::ia32_xor, nullptr, nullptr, nullptr, nullptr, nullptr},
};

BinaryForms const& FormsOf(int op) {
  QX_ASSERT(op >= 0 && op < kBinaryOpCount);
  return kBinaryForms[op];
}

// Whether the result can take what the category's code path produces.
bool ResultFits(TacAddr const* result, int category) {
  if (result == nilTacAddr || result->IsConstant()) return false;
  IRDataType const& t = result->mType;
  switch (category) {
    case kCategorySigned32:
    case kCategoryUnsigned32:
      return IsGPRType(t.GetMainType());
    case kCategorySigned64:
    case kCategoryUnsigned64:
    case kCategoryCurrency:
      return t.IsInteger() || t.GetMainType() == kCurrencyType;
    default:
      return t.IsFloat();
  }
}

bool OperandFits(TacAddr const* addr, int category) {
  switch (category) {
    case kCategorySigned32:
    case kCategoryUnsigned32:
      return IsGPRType(addr->mType.GetMainType());
    case kCategoryFloat:
      return addr->mType.IsFloat();
    default:
      return IsPairType(addr->mType);
  }
}

string EntryName(SimpleVector<string> const& names, int number) {
  QX_ASSERT(number < long(names.size()));
  return names[number];
}

}  // namespace

bool CGIA32::CheckedBinopCategory(TacLine const& line, int* category) {
  int a = CategorizeType(line.opA->mType);
  int b = line.opB == nilTacAddr ? a : CategorizeType(line.opB->mType);
  bool compatible = a == b || (a <= kCategoryUnsigned32 && b <= kCategoryUnsigned32) ||
                    ((a == kCategorySigned64 || a == kCategoryUnsigned64) &&
                     (b == kCategorySigned64 || b == kCategoryUnsigned64));
  if (!compatible || !OperandFits(line.opA, a) ||
      (line.opB != nilTacAddr && !OperandFits(line.opB, b))) {
    RejectOperands();
    return false;
  }
  // CategorizeBinop's answer for operands found compatible, without asking
  // for the categories again: signed wins within one width.
  *category = a == b ? a : a <= kCategoryUnsigned32 ? kCategorySigned32 : kCategorySigned64;
  if (!ResultFits(line.result, *category)) {
    RejectOperands();
    return false;
  }
  return true;
}

// opA alone decides: what opB holds, if anything, is the caller's to check.
bool CGIA32::CheckedUnopCategory(TacLine const& line, int* category) {
  TacLine single = line;
  single.opB = nilTacAddr;
  return CheckedBinopCategory(single, category);
}

namespace {

// The ModRM digit of an operation's immediate form (81 /digit, 83 /digit);
// -1 where there is none.
int ImmediateDigit(int op) {
  switch (op) {
    case kOpAdd: return 0;
    case kOpOr: return 1;
    case kOpAnd: return 4;
    case kOpSub: return 5;
    case kOpXor: return 6;
    default: return -1;
  }
}

}  // namespace

void CGIA32::Binop32(TacLine const& line, int op) {
  TacAddr const* opA = line.opA;
  TacAddr const* opB = line.opB;
  int32_t value;
  bool commutative = op != kOpSub;
  if (commutative && ImmediateOf(opA, &value) && !opB->IsConstant()) std::swap(opA, opB);
  if (ImmediateOf(opB, &value) && (ImmediateDigit(op) >= 0 || op == kOpMul)) {
    int a = LoadTacAddr(opA, kSelectAnyGPR);
    mOperandsRead = true;
    a = WorkRegister(a, line.result, 0);
    TouchRegister(a);
    if (op == kOpMul) ImulImmediate(a, a, value);
    else AluImmediate(ImmediateDigit(op), a, value);
    StoreTacAddr(a, line.result);
    return;
  }
  int a = LoadTacAddr(opA, kSelectAnyGPR);
  int b = LoadTacAddr(opB, SchemeExclude(a, kSelectAnyGPR));
  mOperandsRead = true;
  a = WorkRegister(a, line.result, SchemeOf(b));
  TouchRegister(a);
  RegisterForm form = FormsOf(op).int32;
  QX_ASSERT(form);
  (this->*form)(kModRegister, a, b);
  StoreTacAddr(a, line.result);
}

void CGIA32::Binop64(TacLine const& line, int op) {
  int hiA, loA, hiB, loB;
  LoadInt64TacAddr(line.opA, &hiA, &loA, kSelectAnyGPR);
  LoadInt64TacAddr(line.opB, &hiB, &loB, SchemeExclude2(hiA, loA, kSelectAnyGPR));
  BinaryForms const& forms = FormsOf(op);
  QX_ASSERT(forms.low64 && forms.high64);
  (this->*forms.low64)(kModRegister, loA, loB);
  (this->*forms.high64)(kModRegister, hiA, hiB);
  StoreInt64TacAddr(hiA, loA, line.result);
}

void CGIA32::BinopFloat(TacLine const& line, int op) {
  if (FloatsInXMM()) {
    BinopXMM(line, op);
    return;
  }
  PushFloatTacAddr(line.opA);
  PushFloatTacAddr(line.opB);
  StackForm form = FormsOf(op).x87;
  QX_ASSERT(form);
  (this->*form)();
  PopFloatTacAddr(line.result);
}

void CGIA32::CallRuntime64(string const& linkName, TacLine const& line) {
  // Both operands travel as 64-bit values whatever their width, so that the
  // entry never reads a word that was not pushed.
  PushInt64TacAddr(line.opB);
  PushInt64TacAddr(line.opA);
  CallPushed(linkName, line.result);
}

void CGIA32::tac_Add(TacLine const& line) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  if (category <= kCategoryUnsigned32) Binop32(line, kOpAdd);
  else if (category == kCategoryFloat) BinopFloat(line, kOpAdd);
  else Binop64(line, kOpAdd);
}

void CGIA32::tac_Sub(TacLine const& line) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  if (category <= kCategoryUnsigned32) Binop32(line, kOpSub);
  else if (category == kCategoryFloat) BinopFloat(line, kOpSub);
  else Binop64(line, kOpSub);
}

void CGIA32::tac_Mul(TacLine const& line) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  switch (category) {
    case kCategorySigned32:
      Binop32(line, kOpMul);
      break;
    case kCategoryUnsigned32: {
      int a = LoadTacAddr(line.opA, kSelectFunctionResult);
      int b = LoadTacAddr(line.opB, SchemeExclude(kEAX, kSelectAnyGPR));
      QX_ASSERT(a == kEAX);
      TouchRegister(kEAX);
      TouchRegister(b);
      TouchRegister(kEDX);
      ia32_mul(kModRegister, b);
      StoreTacAddr(kEAX, line.result);
      break;
    }
    case kCategorySigned64:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeMulSInt64), line);
      break;
    case kCategoryUnsigned64:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeMulUInt64), line);
      break;
    case kCategoryCurrency:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeMulCurrency), line);
      break;
    default:
      BinopFloat(line, kOpMul);
      break;
  }
}

// EDX:EAX by a register. A zero divisor gives a quotient of 0 and a
// remainder equal to the dividend; a signed divisor of -1 gives the
// negated dividend (the minimum stays the minimum) and a remainder of 0,
// where the processor's division would trap.
void CGIA32::DivMod32(TacLine const& line, bool remainder, bool isSigned) {
  if (DivModByConstant(line, remainder, isSigned)) return;
  int a = LoadTacAddr(line.opA, kSelectFunctionResult);
  int b = LoadTacAddr(line.opB, SchemeExclude2(kEAX, kEDX, kSelectAnyGPR));
  QX_ASSERT(a == kEAX);
  mOperandsRead = true;
  Keep(kEAX, SchemeOf(b) | SchemeOf(kEDX));
  Keep(kEDX, SchemeOf(b) | SchemeOf(kEAX));
  TouchRegister(kEAX);
  TouchRegister(b);
  TouchRegister(kEDX);
  int32_t divisor;
  if (ImmediateOf(line.opB, &divisor) && divisor != 0 && divisor != -1) {
    // A known divisor that cannot trap: the division alone.
    if (isSigned) {
      ia32_cdq();
      ia32_idiv(kModRegister, b);
    } else {
      ia32_xor(kModRegister, kEDX, kEDX);
      ia32_div(kModRegister, b);
    }
    StoreTacAddr(remainder ? kEDX : kEAX, line.result);
    return;
  }
  ia32_cmp_imm32(kModRegister, b, 0);
  ia32_je(0);
  uint32_t toZero = CodeBufferLength() - 4;
  uint32_t toMinusOne = 0;
  if (isSigned) {
    ia32_cmp_imm32(kModRegister, b, -1);
    ia32_je(0);
    toMinusOne = CodeBufferLength() - 4;
    ia32_cdq();
    ia32_idiv(kModRegister, b);
  } else {
    ia32_xor(kModRegister, kEDX, kEDX);
    ia32_div(kModRegister, b);
  }
  ia32_jmp_rel(0);
  uint32_t toDone1 = CodeBufferLength() - 4;
  uint32_t toDone2 = 0;
  if (isSigned) {
    mFunc->Set32(toMinusOne, CodeBufferLength() - (toMinusOne + 4));
    if (remainder) ia32_xor(kModRegister, kEDX, kEDX);
    else ia32_neg(kModRegister, kEAX);
    ia32_jmp_rel(0);
    toDone2 = CodeBufferLength() - 4;
  }
  mFunc->Set32(toZero, CodeBufferLength() - (toZero + 4));
  if (remainder) ia32_mov(kModRegister, kEDX, kEAX);
  else ia32_mov_imm32(kEAX, 0);
  mFunc->Set32(toDone1, CodeBufferLength() - (toDone1 + 4));
  if (isSigned) mFunc->Set32(toDone2, CodeBufferLength() - (toDone2 + 4));
  StoreTacAddr(remainder ? kEDX : kEAX, line.result);
}

void CGIA32::tac_Div(TacLine const& line) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  switch (category) {
    case kCategorySigned32: DivMod32(line, false, true); break;
    case kCategoryUnsigned32: DivMod32(line, false, false); break;
    case kCategorySigned64:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeDivSInt64), line);
      break;
    case kCategoryUnsigned64:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeDivUInt64), line);
      break;
    case kCategoryCurrency:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeDivCurrency), line);
      break;
    default: BinopFloat(line, kOpDiv); break;
  }
}

void CGIA32::tac_Mod(TacLine const& line) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  switch (category) {
    case kCategorySigned32: DivMod32(line, true, true); break;
    case kCategoryUnsigned32: DivMod32(line, true, false); break;
    case kCategorySigned64:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeModSInt64), line);
      break;
    case kCategoryUnsigned64:
      CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeModUInt64), line);
      break;
    default: RejectOperands(); break;
  }
}

void CGIA32::tac_Pow(TacLine const& line) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  if (category != kCategoryFloat) {
    RejectOperands();
    return;
  }
  // The entry takes two Doubles (16 bytes, so no alignment filler); a
  // Single operand is widened on the way.
  PushFloatAsDouble(line.opB);
  PushFloatAsDouble(line.opA);
  CallPushed(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimePow), line.result);
}

void CGIA32::tac_Neg(TacLine const& line) {
  if (line.opA->mType.IsFloat()) {
    if (!ResultFits(line.result, kCategoryFloat)) {
      RejectOperands();
      return;
    }
    if (FloatsInXMM()) {
      NegXMM(line);
      return;
    }
    PushFloatTacAddr(line.opA);
    ia32_fchs();
    PopFloatTacAddr(line.result);
    return;
  }
  int category;
  if (!CheckedUnopCategory(line, &category)) return;
  if (category == kCategoryFloat) {
    RejectOperands();
  } else if (category <= kCategoryUnsigned32) {
    int a = LoadTacAddr(line.opA, kSelectAnyGPR);
    TouchRegister(a);
    ia32_neg(kModRegister, a);
    StoreTacAddr(a, line.result);
  } else {
    int hi, lo;
    LoadInt64TacAddr(line.opA, &hi, &lo, kSelectAnyGPR);
    ia32_not(kModRegister, hi);
    ia32_neg(kModRegister, lo);
    ia32_sbb_imm32(kModRegister, hi, -1);  // hi + 1 - borrow
    StoreInt64TacAddr(hi, lo, line.result);
  }
}

// And, Or, Xor: integers only, word by word.
void CGIA32::BitwiseBinop(TacLine const& line, int op) {
  int category;
  if (!CheckedBinopCategory(line, &category)) return;
  if (category <= kCategoryUnsigned32) Binop32(line, op);
  else if (category <= kCategoryUnsigned64) Binop64(line, op);
  else RejectOperands();
}

void CGIA32::tac_BitOr(TacLine const& line) { BitwiseBinop(line, kOpOr); }
void CGIA32::tac_BitAnd(TacLine const& line) { BitwiseBinop(line, kOpAnd); }
void CGIA32::tac_BitXor(TacLine const& line) { BitwiseBinop(line, kOpXor); }

void CGIA32::tac_BitNot(TacLine const& line) {
  int category;
  if (!CheckedUnopCategory(line, &category)) return;
  if (category <= kCategoryUnsigned32) {
    int a = LoadTacAddr(line.opA, kSelectAnyGPR);
    TouchRegister(a);
    ia32_not(kModRegister, a);
    StoreTacAddr(a, line.result);
  } else if (category <= kCategoryUnsigned64) {
    int hi, lo;
    LoadInt64TacAddr(line.opA, &hi, &lo, kSelectAnyGPR);
    ia32_not(kModRegister, hi);
    ia32_not(kModRegister, lo);
    StoreInt64TacAddr(hi, lo, line.result);
  } else {
    RejectOperands();
  }
}

// Signed values shift right arithmetically, unsigned ones logically; the
// processor takes the count modulo 32.
void CGIA32::Shift32(TacLine const& line, bool left) {
  bool logical = !left && !line.opA->mType.Signed();
  int digit = left ? 4 : logical ? 5 : 7;  // SHL, SHR, SAR
  int v = LoadTacAddr(line.opA, SchemeExclude(kECX, kSelectAnyGPR));
  if (line.opB->IsConstant()) {
    TouchRegister(v);
    ia32_WriteOpcode(0xC1);
    ia32_WriteModRM(3, digit, v);
    ia32_Write8(line.opB->GetValue().uSInt32 & 0xFF);
  } else {
    int rB = LoadTacAddr(line.opB, SchemeOf(kECX));
    QX_ASSERT(rB == kECX);
    TouchRegister(v);
    ia32_WriteOpcode(0xD3);
    ia32_WriteModRM(3, digit, v);
  }
  StoreTacAddr(v, line.result);
}

namespace {

// A shift count: any integer of at most 32 bits, or an integer constant.
bool IsShiftCount(TacAddr const* count) {
  if (!count->mType.IsInteger()) return false;
  return count->IsConstant() || count->mType.StorageSize() <= 4;
}

}  // namespace

// The category of the shifted value; the count only has to be a shift count.
bool CGIA32::CheckedShiftCategory(TacLine const& line, int* category) {
  if (!IsShiftCount(line.opB)) {
    RejectOperands();
    return false;
  }
  return CheckedUnopCategory(line, category);
}

void CGIA32::tac_BitShiftLeft(TacLine const& line) {
  int category;
  if (!CheckedShiftCategory(line, &category)) return;
  if (category <= kCategoryUnsigned32) Shift32(line, true);
  else if (category <= kCategoryUnsigned64)
    CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeShiftLeftInt64), line);
  else RejectOperands();
}

void CGIA32::tac_BitShiftRight(TacLine const& line) {
  int category;
  if (!CheckedShiftCategory(line, &category)) return;
  if (category <= kCategoryUnsigned32) {
    Shift32(line, false);
  } else if (category == kCategorySigned64) {
    CallRuntime64(EntryName(mIntrinsicLinkNames, kIntrinsicRuntimeShiftRightInt64), line);
  } else if (category == kCategoryUnsigned64) {
    // No intrinsic number: the entry is called by its link name.
    CallRuntime64(string("RuntimeShiftRightUInt64"), line);
  } else {
    RejectOperands();
  }
}

// Scalar work in the low lane, in the result's type (an operand of the
// other float type converted first). A constant second operand is read from
// the pool where no register holds it; the same operand twice is one load.
void CGIA32::BinopXMM(TacLine const& line, int op) {
  SimpleDataType type = line.result->mType.GetMainType();
  BinaryForms const& forms = FormsOf(op);
  RegisterForm form = type == kSingleType ? forms.sseSingle : forms.sseDouble;
  MemoryForm memoryForm = type == kSingleType ? forms.sseSingleMemory : forms.sseDoubleMemory;
  QX_ASSERT(form && memoryForm);
  int a = LoadFloatAs(line.opA, type, kSelectAnyXMM);
  int b = kNoRegister;
  bool same = line.opA == line.opB ||
              (!line.opA->IsConstant() && !line.opB->IsConstant() && SameVariable(line.opA, line.opB));
  int cached;
  bool fromPool = line.opB->IsConstant() && line.opB->mType.GetMainType() == type &&
                  !LocateLoadedAddr(line.opB, kSelectAnyXMM, &cached);
  if (same && line.opA->mType.GetMainType() == type) b = a;
  else if (!fromPool) b = LoadFloatAs(line.opB, type, SchemeExclude(a, kSelectAnyXMM));
  mOperandsRead = true;
  int avoid = b == kNoRegister ? 0 : SchemeOf(b);
  int work = XMMWorkRegister(a, avoid);
  if (b == a) b = work;
  a = work;
  Touch(mXMMRegisters[a]);
  if (fromPool) {
    MemOperand m = FloatConstantOperand(line.opB);
    (this->*memoryForm)(m.mod, a, m.rm, m.disp);
    FixUp(m);
  } else {
    (this->*form)(kModRegister, a, b);
  }
  StoreTacAddr(a, line.result);
}
