// CGIA32 constant operands: the condition codes the comparisons and
// branches share, arithmetic with an immediate in place of a register that
// holds the constant, and division and remainder of 32-bit integers by a
// constant: a power of two with shifts (and the sign fix for signed
// values), another divisor by multiplication with its reciprocal, so that
// the run-time tests for 0 and -1 are left out where the divisor is known.
#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Universal/assertToDebugStr.h"

int SwapCondition(int condition) {
  switch (condition) {
    case kCondL: return kCondG;
    case kCondG: return kCondL;
    case kCondLE: return kCondGE;
    case kCondGE: return kCondLE;
    case kCondB: return kCondA;
    case kCondA: return kCondB;
    case kCondBE: return kCondAE;
    case kCondAE: return kCondBE;
    default: return condition;  // E, NE
  }
}

void CGIA32::Jcc32(int condition, int distance) {
  ia32_WriteOpcode(0x0F, 0x80 | condition);
  ia32_Write32(distance);
}

void CGIA32::Setcc(int condition, int reg) {
  ia32_WriteOpcode(0x0F, 0x90 | condition);
  ia32_WriteModRM(kModRegister, 0, reg);
}

bool CGIA32::ImmediateOf(TacAddr const* addr, int32_t* value) const {
  if (!mOptions.mImmediateOperands || addr == nilTacAddr || !addr->IsConstant()) return false;
  SimpleDataType type = addr->mType.GetMainType();
  if (!IsGPRType(type)) return false;
  // A string constant is an address the linker supplies; the empty one is 0.
  if (type == kStringType && addr->GetValue().uString.Length() > 0) return false;
  *value = type == kStringType ? 0 : addr->GetValue().uSInt32;
  return true;
}

void CGIA32::AluImmediate(int digit, int reg, int32_t value) {
  if (value >= -128 && value <= 127) {
    ia32_WriteOpcode(0x83);
    ia32_WriteModRM(kModRegister, digit, reg);
    ia32_Write8(value);
  } else {
    ia32_WriteOpcode(0x81);
    ia32_WriteModRM(kModRegister, digit, reg);
    ia32_Write32(value);
  }
}

void CGIA32::ImulImmediate(int dest, int src, int32_t value) {
  if (value >= -128 && value <= 127) {
    ia32_WriteOpcode(0x6B);
    ia32_WriteModRM(kModRegister, dest, src);
    ia32_Write8(value);
  } else {
    ia32_WriteOpcode(0x69);
    ia32_WriteModRM(kModRegister, dest, src);
    ia32_Write32(value);
  }
}

void CGIA32::ShiftImmediate(int digit, int reg, int count) {
  ia32_WriteOpcode(0xC1);
  ia32_WriteModRM(kModRegister, digit, reg);
  ia32_Write8(count & 31);
}

namespace {

constexpr int kDigitShl = 4, kDigitShr = 5, kDigitSar = 7;
constexpr int kDigitAdd = 0, kDigitAnd = 4;

int PowerOfTwo(uint32_t d) {
  if (d == 0 || (d & (d - 1)) != 0) return -1;
  int k = 0;
  while ((1u << k) != d) ++k;
  return k;
}

// Multiplier and shift of signed division by d >= 2 (the high word of n x M,
// corrected by n when M is negative, shifted right by s, plus its sign bit).
void SignedMagic(uint32_t d, int32_t* multiplier, int* shift) {
  uint32_t const two31 = 0x80000000u;
  uint32_t anc = two31 - 1 - two31 % d;
  int p = 31;
  uint32_t q1 = two31 / anc, r1 = two31 - q1 * anc;
  uint32_t q2 = two31 / d, r2 = two31 - q2 * d;
  uint32_t delta;
  do {
    ++p;
    q1 *= 2;
    r1 *= 2;
    if (r1 >= anc) {
      ++q1;
      r1 -= anc;
    }
    q2 *= 2;
    r2 *= 2;
    if (r2 >= d) {
      ++q2;
      r2 -= d;
    }
    delta = d - r2;
  } while (q1 < delta || (q1 == delta && r1 == 0));
  *multiplier = int32_t(q2 + 1);
  *shift = p - 32;
}

}  // namespace

bool CGIA32::DivModByConstant(TacLine const& line, bool remainder, bool isSigned) {
  int32_t divisor;
  if (!ImmediateOf(line.opB, &divisor) || divisor == 0) return false;
  uint32_t d = uint32_t(divisor);
  bool minusOne = isSigned && divisor == -1;
  if (isSigned && divisor < 0 && !minusOne) return false;  // the division without its tests
  // n stays in its register (and its cache); EAX and EDX are scratch.
  int n = LoadTacAddr(line.opA, SchemeExclude2(kEAX, kEDX, kSelectAnyGPR));
  mOperandsRead = true;
  Keep(kEAX, SchemeOf(n) | SchemeOf(kEDX));
  Keep(kEDX, SchemeOf(n) | SchemeOf(kEAX));
  TouchRegister(kEAX);
  TouchRegister(kEDX);
  int result = kEAX;
  if (d == 1 || minusOne) {
    if (remainder) {
      ia32_xor(kModRegister, kEAX, kEAX);
    } else {
      ia32_mov(kModRegister, kEAX, n);
      if (minusOne) ia32_neg(kModRegister, kEAX);  // the minimum stays the minimum
    }
  } else if (int k = PowerOfTwo(d); k > 0 && !(isSigned && k == 31)) {
    ia32_mov(kModRegister, kEAX, n);
    if (isSigned) {
      // Round toward zero: a negative n gets d - 1 added before the shift.
      ia32_mov(kModRegister, kEDX, n);
      ShiftImmediate(kDigitSar, kEDX, 31);
      ShiftImmediate(kDigitShr, kEDX, 32 - k);
      ia32_add(kModRegister, kEAX, kEDX);
      if (remainder) {
        AluImmediate(kDigitAnd, kEAX, -int32_t(d));
        ia32_neg(kModRegister, kEAX);
        ia32_add(kModRegister, kEAX, n);
      } else {
        ShiftImmediate(kDigitSar, kEAX, k);
      }
    } else if (remainder) {
      AluImmediate(kDigitAnd, kEAX, int32_t(d - 1));
    } else {
      ShiftImmediate(kDigitShr, kEAX, k);
    }
  } else if (isSigned) {
    int32_t multiplier;
    int shift;
    SignedMagic(d, &multiplier, &shift);
    ia32_mov_imm32(kEAX, multiplier);
    ia32_WriteOpcode(0xF7);  // imul n: EDX:EAX = EAX * n, signed
    ia32_WriteModRM(kModRegister, 5, n);
    if (multiplier < 0) ia32_add(kModRegister, kEDX, n);
    if (shift > 0) ShiftImmediate(kDigitSar, kEDX, shift);
    ia32_mov(kModRegister, kEAX, n);
    ShiftImmediate(kDigitShr, kEAX, 31);
    ia32_add(kModRegister, kEDX, kEAX);
    result = kEDX;
    if (remainder) {
      ImulImmediate(kEDX, kEDX, divisor);
      ia32_mov(kModRegister, kEAX, n);
      ia32_sub(kModRegister, kEAX, kEDX);
      result = kEAX;
    }
  } else {
    // q = (t + ((n - t) >> 1)) >> (l - 1), t the high word of n x m, with
    // l = ceil(log2 d) and m = 2^32 (2^l - d) / d + 1.
    int l = 0;
    while ((uint64_t(1) << l) < d) ++l;
    uint32_t m = uint32_t(((uint64_t(1) << 32) * ((uint64_t(1) << l) - d)) / d + 1);
    ia32_mov_imm32(kEAX, int32_t(m));
    ia32_mul(kModRegister, n);  // EDX = high word
    ia32_mov(kModRegister, kEAX, n);
    ia32_sub(kModRegister, kEAX, kEDX);
    ShiftImmediate(kDigitShr, kEAX, 1);
    ia32_add(kModRegister, kEAX, kEDX);
    if (l > 1) ShiftImmediate(kDigitShr, kEAX, l - 1);
    if (remainder) {
      ImulImmediate(kEAX, kEAX, divisor);
      ia32_mov(kModRegister, kEDX, n);
      ia32_sub(kModRegister, kEDX, kEAX);
      result = kEDX;
    }
  }
  (void)kDigitShl;
  (void)kDigitAdd;
  StoreTacAddr(result, line.result);
  return true;
}
