// IA-32 instruction encoder: field writers, the operand writer that lays out
// ModRM/SIB/displacement for every form, the table-driven encoders of
// IA32Ops.def, the few irregular encoders and IA32OpBufWriter.
#include "Compiler/BackEnds/IA-32/IA32OpWriter.h"

#include "Universal/assertToDebugStr.h"

namespace {

constexpr int kESP = 4;
constexpr int kEBP = 5;
constexpr int kNoIndex = 4;

constexpr bool IsByte(int v) { return v >= 0 && v <= 255; }
constexpr bool IsField3(int v) { return v >= 0 && v <= 7; }

// Rows of the table, counted so that an accidental loss of a row is noticed.
#define IA32_MODRM(name, form, digit, count, b1, b2, b3) +1
constexpr int kModRMRows = 0
#include "Compiler/BackEnds/IA-32/IA32Ops.def"
    ;
#define IA32_REGOP(name, opcode) +1
constexpr int kRegOpRows = 0
#include "Compiler/BackEnds/IA-32/IA32Ops.def"
    ;
#define IA32_REL32(name, count, b1, b2) +1
constexpr int kRel32Rows = 0
#include "Compiler/BackEnds/IA-32/IA32Ops.def"
    ;
#define IA32_REL8(name, b1) +1
constexpr int kRel8Rows = 0
#include "Compiler/BackEnds/IA-32/IA32Ops.def"
    ;
#define IA32_FIXED(name, count, b1, b2) +1
constexpr int kFixedRows = 0
#include "Compiler/BackEnds/IA-32/IA32Ops.def"
    ;
static_assert(kModRMRows == 125, "IA32Ops.def: ModRM rows");
static_assert(kRegOpRows == 4, "IA32Ops.def: register-in-opcode rows");
static_assert(kRel32Rows == 9, "IA32Ops.def: relative branch rows");
static_assert(kRel8Rows == 5, "IA32Ops.def: short branch rows");
static_assert(kFixedRows == 15, "IA32Ops.def: fixed rows");
static_assert(kIA32FormCount == 5, "operand forms");

}  // namespace

// ---- field writers ----

void IA32OpWriter::ia32_WriteOpcode(int val) {
  QX_ASSERT(IsByte(val));
  BeginInstruction();
  Put8(val);
}

void IA32OpWriter::ia32_WriteOpcode(int val1, int val2) {
  QX_ASSERT(IsByte(val1));
  QX_ASSERT(IsByte(val2));
  BeginInstruction();
  Put8(val1);
  Put8(val2);
}

void IA32OpWriter::ia32_WriteOpcode(int val1, int val2, int val3) {
  QX_ASSERT(IsByte(val1));
  QX_ASSERT(IsByte(val2));
  QX_ASSERT(IsByte(val3));
  BeginInstruction();
  Put8(val1);
  Put8(val2);
  Put8(val3);
}

void IA32OpWriter::ia32_WriteRegisterOpcode(int opcode, int reg) {
  QX_ASSERT(IsByte(opcode) && (opcode & 7) == 0);
  QX_ASSERT(IsField3(reg));
  BeginInstruction();
  Put8(opcode | reg);
}

void IA32OpWriter::ia32_WriteModRM(int mod, int reg, int rm) {
  QX_ASSERT(mod >= 0 && mod <= 3);
  QX_ASSERT(IsField3(reg));
  QX_ASSERT(IsField3(rm));
  Put8(mod * 64 + reg * 8 + rm);
}

void IA32OpWriter::ia32_WriteSIB(int scale, int index, int base) {
  QX_ASSERT(scale >= 0 && scale <= 3);
  QX_ASSERT(IsField3(index));
  QX_ASSERT(IsField3(base));
  Put8(scale * 64 + index * 8 + base);
}

void IA32OpWriter::ia32_WriteDisplacement(int mod, int disp) {
  QX_ASSERT(mod >= 0 && mod <= 2);  // mod 3 names a register: no displacement
  if (mod == 1) {
    QX_ASSERT(disp >= -128 && disp <= 127);
    Put8(disp);
  } else {
    mDisplacementAt = mInstructionBytes;
    Put32(disp);
  }
}

// ---- the 32-bit fields of the last instruction ----

unsigned IA32OpWriter::ia32_DisplacementFromEnd() const {
  QX_ASSERT_AT(mDisplacementAt != kNoField, __FILE__, __LINE__, "the last instruction has a disp32");
  return mInstructionBytes - mDisplacementAt;
}

unsigned IA32OpWriter::ia32_Immediate32FromEnd() const {
  QX_ASSERT_AT(mImmediateAt != kNoField, __FILE__, __LINE__, "the last instruction has an imm32");
  return mInstructionBytes - mImmediateAt;
}

// ---- the operand of every ModRM form ----

// Each shape check keeps the processor from reading bytes the form does not
// write (or the reverse), which would shift every following instruction.
void IA32OpWriter::ia32_WriteOperand(IA32Form form, int mod, int reg, int rm, int scale,
                                     int index, int base, int disp) {
  switch (form) {
    case kIA32FormRegister:
      // mod 0 with rm 4 needs a SIB byte (an ESP base always does); mod 0
      // with rm 5 is an absolute address that needs disp32 (an EBP base is
      // written as mod 1 with disp8 0); mod 1 and 2 need a displacement.
      QX_ASSERT(mod == 3 || (mod == 0 && rm != kESP && rm != kEBP));
      ia32_WriteModRM(mod, reg, rm);
      break;
    case kIA32FormDisplacement:
      // Only rm 5 carries a displacement at mod 0; rm 4 would need a SIB byte.
      QX_ASSERT(mod != 0 || rm == kEBP);
      QX_ASSERT(mod == 3 || rm != kESP);
      ia32_WriteModRM(mod, reg, rm);
      ia32_WriteDisplacement(mod, disp);
      break;
    case kIA32FormIndexed:
      // A SIB without displacement exists only at mod 0, and there base 5
      // means "no base, disp32 follows".
      QX_ASSERT(mod == 0 && rm == kESP);
      QX_ASSERT(base != kEBP);
      ia32_WriteModRM(mod, reg, rm);
      ia32_WriteSIB(scale, index, base);
      break;
    case kIA32FormIndexedDisplacement:
      // mod 1 / 2: [base + index + disp]; mod 0 only as base 5: [index + disp32].
      QX_ASSERT(rm == kESP && mod != 3);
      QX_ASSERT(mod != 0 || base == kEBP);
      ia32_WriteModRM(mod, reg, rm);
      ia32_WriteSIB(scale, index, base);
      ia32_WriteDisplacement(mod, disp);
      break;
    case kIA32FormX87Memory:
      // [rm] without displacement; ESP as base needs the SIB byte of [ESP].
      QX_ASSERT(mod == 0 && rm != kEBP);
      ia32_WriteModRM(mod, reg, rm);
      if (rm == kESP) ia32_WriteSIB(0, kNoIndex, kESP);
      break;
    default:
      QX_ASSERT(!"unknown operand form");
  }
}

// ---- the table ----

namespace {

inline void WriteOpcodeBytes(IA32OpWriter* w, int count, int b1, int b2, int b3) {
  if (count == 1) w->ia32_WriteOpcode(b1);
  else if (count == 2) w->ia32_WriteOpcode(b1, b2);
  else w->ia32_WriteOpcode(b1, b2, b3);
}

}  // namespace

// The operand of each form, in terms of ia32_WriteOperand.
#define IA32_OPERAND_R(digit) \
  ia32_WriteOperand(kIA32FormRegister, mod, reg, rm, 0, kNoIndex, 0, 0)
#define IA32_OPERAND_D(digit) \
  ia32_WriteOperand(kIA32FormDisplacement, mod, reg, rm, 0, kNoIndex, 0, disp)
#define IA32_OPERAND_I(digit) \
  ia32_WriteOperand(kIA32FormIndexed, mod, reg, rm, scale, index, base, 0)
#define IA32_OPERAND_ID(digit) \
  ia32_WriteOperand(kIA32FormIndexedDisplacement, mod, reg, rm, scale, index, base, disp)
#define IA32_OPERAND_X(digit) \
  ia32_WriteOperand(kIA32FormRegister, mod, digit, rm, 0, kNoIndex, 0, 0)
#define IA32_OPERAND_XD(digit) \
  ia32_WriteOperand(kIA32FormDisplacement, mod, digit, rm, 0, kNoIndex, 0, disp)
#define IA32_OPERAND_F(digit) \
  ia32_WriteOperand(kIA32FormX87Memory, mod, digit, rm, 0, kNoIndex, 0, 0)
#define IA32_OPERAND_XI32(digit) \
  IA32_OPERAND_X(digit);         \
  PutImmediate32(value)
#define IA32_OPERAND_XI8(digit) \
  IA32_OPERAND_X(digit);        \
  Put8(value)

#define IA32_MODRM(name, form, digit, count, b1, b2, b3) \
  void IA32OpWriter::name(IA32_PARAMS_##form) {           \
    WriteOpcodeBytes(this, count, b1, b2, b3);            \
    IA32_OPERAND_##form(digit);                           \
  }
#define IA32_REGOP(name, opcode) \
  void IA32OpWriter::name(int reg) { ia32_WriteRegisterOpcode(opcode, reg); }
#define IA32_REL32(name, count, b1, b2)         \
  void IA32OpWriter::name(int distance) {       \
    WriteOpcodeBytes(this, count, b1, b2, 0);   \
    PutImmediate32(distance);                   \
  }
#define IA32_REL8(name, b1)                    \
  void IA32OpWriter::name(int distance) {      \
    QX_ASSERT(distance >= -128 && distance <= 127); \
    ia32_WriteOpcode(b1);                      \
    Put8(distance);                            \
  }
#define IA32_FIXED(name, count, b1, b2) \
  void IA32OpWriter::name() { WriteOpcodeBytes(this, count, b1, b2, 0); }
#include "Compiler/BackEnds/IA-32/IA32Ops.def"

// ---- irregular encoders ----

void IA32OpWriter::ia32_mov_imm32(int reg, int value) {
  ia32_WriteRegisterOpcode(0xB8, reg);
  PutImmediate32(value);
}

void IA32OpWriter::ia32_push_imm32(int value) {
  ia32_WriteOpcode(0x68);
  PutImmediate32(value);
}

// 0F C8+reg, written as a ModRM byte with mod 3 and reg field 1.
void IA32OpWriter::ia32_bswap(int reg) {
  ia32_WriteOpcode(0x0F);
  ia32_WriteModRM(3, 1, reg);
}

// XCHG r/m8, r8 with rm the low byte and rm + 4 the high byte of one register;
// only EAX..EBX have addressable high bytes.
void IA32OpWriter::ia32_xchg_swap8(int rm) {
  QX_ASSERT(rm >= 0 && rm < 4);
  ia32_WriteOpcode(0x86);
  ia32_WriteModRM(3, rm + 4, rm);
}

void IA32OpWriter::ia32_loop(int distance) {
  QX_ASSERT(distance >= -128 && distance <= 127);
  ia32_WriteOpcode(0xE2);
  Put8(distance);
}

void IA32OpWriter::ia32_or_imm16(IA32Mod mod, int rm, int scale, int index, int base, int value) {
  ia32_WriteOpcode(0x66, 0x81);
  ia32_WriteOperand(kIA32FormIndexed, mod, 1, rm, scale, index, base, 0);
  Put16(value);
}

// ---- IA32OpBufWriter ----

IA32OpBufWriter::IA32OpBufWriter(unsigned size)
    : mStart(new unsigned char[size]), mPos(mStart), mEnd(mStart + size) {}

IA32OpBufWriter::~IA32OpBufWriter() { delete[] mStart; }

void IA32OpBufWriter::ia32_Write8(int value) {
  if (mPos >= mEnd) {
    ia32_BufferFullError();
    return;
  }
  *mPos++ = (unsigned char)value;
}

void IA32OpBufWriter::ia32_Write16(int value) {
  if (mEnd - mPos < 2) {
    ia32_BufferFullError();
    return;
  }
  unsigned v = (unsigned)value;
  *mPos++ = (unsigned char)v;
  *mPos++ = (unsigned char)(v >> 8);
}

void IA32OpBufWriter::ia32_Write32(int value) {
  if (mEnd - mPos < 4) {
    ia32_BufferFullError();
    return;
  }
  unsigned v = (unsigned)value;
  for (int i = 0; i < 4; ++i) *mPos++ = (unsigned char)(v >> (8 * i));
}

void IA32OpBufWriter::ia32_BufferFullError() {
  xxxxxxx_printassertion(QX_ASSERT_MESSAGE "IA32OpWriter buffer full", __FILE__, __LINE__,
                         "IA32OpWriter buffer full");
}
