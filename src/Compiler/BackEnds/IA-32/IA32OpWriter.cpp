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

// A misuse found mid-instruction: what was gathered before it reaches the
// sink first, as when every field was written at once, then the report.
#define QX_FIELD_ASSERT(condition) \
  do {                             \
    if (!(condition)) {            \
      HandOver();                  \
      QX_ASSERT(condition);        \
    }                              \
  } while (0)

// ---- the hand-over ----

void IA32OpWriter::ia32_WriteGathered(unsigned char const* bytes, unsigned count) {
  for (unsigned at = 0; at < count;) {
    unsigned width = 1;
    while (at + width < count && !((mHandedStarts >> (at + width)) & 1)) ++width;
    unsigned value = 0;
    for (unsigned i = 0; i < width; ++i) value |= unsigned(bytes[at + i]) << (8 * i);
    if (width == 1) ia32_Write8(int(value));
    else if (width == 2) ia32_Write16(int(value));
    else ia32_Write32(int(value));
    at += width;
  }
}

// ---- field writers ----

// The private writers are inline: every encoder of the table is built of them.

inline void IA32OpWriter::OpcodeBytes(int count, int b1, int b2, int b3) {
  QX_FIELD_ASSERT(IsByte(b1));
  if (count > 1) QX_FIELD_ASSERT(IsByte(b2));
  if (count > 2) QX_FIELD_ASSERT(IsByte(b3));
  BeginInstruction();
  Put8(b1);
  if (count > 1) Put8(b2);
  if (count > 2) Put8(b3);
}

void IA32OpWriter::ia32_WriteOpcode(int val) {
  OpcodeBytes(1, val, 0, 0);
  HandOver();
}

void IA32OpWriter::ia32_WriteOpcode(int val1, int val2) {
  OpcodeBytes(2, val1, val2, 0);
  HandOver();
}

void IA32OpWriter::ia32_WriteOpcode(int val1, int val2, int val3) {
  OpcodeBytes(3, val1, val2, val3);
  HandOver();
}

inline void IA32OpWriter::RegisterOpcode(int opcode, int reg) {
  QX_FIELD_ASSERT(IsByte(opcode) && (opcode & 7) == 0);
  QX_FIELD_ASSERT(IsField3(reg));
  BeginInstruction();
  Put8(opcode | reg);
}

void IA32OpWriter::ia32_WriteRegisterOpcode(int opcode, int reg) {
  RegisterOpcode(opcode, reg);
  HandOver();
}

inline void IA32OpWriter::ModRM(int mod, int reg, int rm) {
  QX_FIELD_ASSERT(mod >= 0 && mod <= 3);
  QX_FIELD_ASSERT(IsField3(reg));
  QX_FIELD_ASSERT(IsField3(rm));
  Put8(mod * 64 + reg * 8 + rm);
}

void IA32OpWriter::ia32_WriteModRM(int mod, int reg, int rm) {
  ModRM(mod, reg, rm);
  HandOver();
}

inline void IA32OpWriter::SIB(int scale, int index, int base) {
  QX_FIELD_ASSERT(scale >= 0 && scale <= 3);
  QX_FIELD_ASSERT(IsField3(index));
  QX_FIELD_ASSERT(IsField3(base));
  Put8(scale * 64 + index * 8 + base);
}

void IA32OpWriter::ia32_WriteSIB(int scale, int index, int base) {
  SIB(scale, index, base);
  HandOver();
}

inline void IA32OpWriter::Displacement(int mod, int disp) {
  QX_FIELD_ASSERT(mod >= 0 && mod <= 2);  // mod 3 names a register: no displacement
  if (mod == 1) {
    QX_FIELD_ASSERT(disp >= -128 && disp <= 127);
    Put8(disp);
  } else {
    mDisplacementAt = mInstructionBytes;
    Put32(disp);
  }
}

void IA32OpWriter::ia32_WriteDisplacement(int mod, int disp) {
  Displacement(mod, disp);
  HandOver();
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
  Operand(form, mod, reg, rm, scale, index, base, disp);
  HandOver();
}

inline void IA32OpWriter::Operand(IA32Form form, int mod, int reg, int rm, int scale, int index, int base,
                           int disp) {
  switch (form) {
    case kIA32FormRegister:
      // mod 0 with rm 4 needs a SIB byte (an ESP base always does); mod 0
      // with rm 5 is an absolute address that needs disp32 (an EBP base is
      // written as mod 1 with disp8 0); mod 1 and 2 need a displacement.
      QX_FIELD_ASSERT(mod == 3 || (mod == 0 && rm != kESP && rm != kEBP));
      ModRM(mod, reg, rm);
      break;
    case kIA32FormDisplacement:
      // Only rm 5 carries a displacement at mod 0; rm 4 would need a SIB byte.
      QX_FIELD_ASSERT(mod != 0 || rm == kEBP);
      QX_FIELD_ASSERT(mod == 3 || rm != kESP);
      ModRM(mod, reg, rm);
      Displacement(mod, disp);
      break;
    case kIA32FormIndexed:
      // A SIB without displacement exists only at mod 0, and there base 5
      // means "no base, disp32 follows".
      QX_FIELD_ASSERT(mod == 0 && rm == kESP);
      QX_FIELD_ASSERT(base != kEBP);
      ModRM(mod, reg, rm);
      SIB(scale, index, base);
      break;
    case kIA32FormIndexedDisplacement:
      // mod 1 / 2: [base + index + disp]; mod 0 only as base 5: [index + disp32].
      QX_FIELD_ASSERT(rm == kESP && mod != 3);
      QX_FIELD_ASSERT(mod != 0 || base == kEBP);
      ModRM(mod, reg, rm);
      SIB(scale, index, base);
      Displacement(mod, disp);
      break;
    case kIA32FormX87Memory:
      // [rm] without displacement; ESP as base needs the SIB byte of [ESP].
      QX_FIELD_ASSERT(mod == 0 && rm != kEBP);
      ModRM(mod, reg, rm);
      if (rm == kESP) SIB(0, kNoIndex, kESP);
      break;
    default:
      QX_FIELD_ASSERT(!"unknown operand form");
  }
}

// ---- the table ----

// The operand of each form, in terms of Operand.
#define IA32_OPERAND_R(digit) \
  Operand(kIA32FormRegister, mod, reg, rm, 0, kNoIndex, 0, 0)
#define IA32_OPERAND_D(digit) \
  Operand(kIA32FormDisplacement, mod, reg, rm, 0, kNoIndex, 0, disp)
#define IA32_OPERAND_I(digit) \
  Operand(kIA32FormIndexed, mod, reg, rm, scale, index, base, 0)
#define IA32_OPERAND_ID(digit) \
  Operand(kIA32FormIndexedDisplacement, mod, reg, rm, scale, index, base, disp)
#define IA32_OPERAND_X(digit) \
  Operand(kIA32FormRegister, mod, digit, rm, 0, kNoIndex, 0, 0)
#define IA32_OPERAND_XD(digit) \
  Operand(kIA32FormDisplacement, mod, digit, rm, 0, kNoIndex, 0, disp)
#define IA32_OPERAND_F(digit) \
  Operand(kIA32FormX87Memory, mod, digit, rm, 0, kNoIndex, 0, 0)
#define IA32_OPERAND_XI32(digit) \
  IA32_OPERAND_X(digit);         \
  PutImmediate32(value)
#define IA32_OPERAND_XI8(digit) \
  IA32_OPERAND_X(digit);        \
  Put8(value)

#define IA32_MODRM(name, form, digit, count, b1, b2, b3) \
  void IA32OpWriter::name(IA32_PARAMS_##form) {           \
    OpcodeBytes(count, b1, b2, b3);                       \
    IA32_OPERAND_##form(digit);                           \
    HandOver();                                           \
  }
#define IA32_REGOP(name, opcode) \
  void IA32OpWriter::name(int reg) { ia32_WriteRegisterOpcode(opcode, reg); }
#define IA32_REL32(name, count, b1, b2)         \
  void IA32OpWriter::name(int distance) {       \
    OpcodeBytes(count, b1, b2, 0);              \
    PutImmediate32(distance);                   \
    HandOver();                                 \
  }
#define IA32_REL8(name, b1)                    \
  void IA32OpWriter::name(int distance) {      \
    QX_FIELD_ASSERT(distance >= -128 && distance <= 127); \
    OpcodeBytes(1, b1, 0, 0);                  \
    Put8(distance);                            \
    HandOver();                                \
  }
#define IA32_FIXED(name, count, b1, b2)  \
  void IA32OpWriter::name() {            \
    OpcodeBytes(count, b1, b2, 0);       \
    HandOver();                          \
  }
#include "Compiler/BackEnds/IA-32/IA32Ops.def"

// ---- irregular encoders ----

void IA32OpWriter::ia32_mov_imm32(int reg, int value) {
  RegisterOpcode(0xB8, reg);
  PutImmediate32(value);
  HandOver();
}

void IA32OpWriter::ia32_push_imm32(int value) {
  OpcodeBytes(1, 0x68, 0, 0);
  PutImmediate32(value);
  HandOver();
}

// 0F C8+reg, written as a ModRM byte with mod 3 and reg field 1.
void IA32OpWriter::ia32_bswap(int reg) {
  OpcodeBytes(1, 0x0F, 0, 0);
  ModRM(3, 1, reg);
  HandOver();
}

// XCHG r/m8, r8 with rm the low byte and rm + 4 the high byte of one register;
// only EAX..EBX have addressable high bytes.
void IA32OpWriter::ia32_xchg_swap8(int rm) {
  QX_FIELD_ASSERT(rm >= 0 && rm < 4);
  OpcodeBytes(1, 0x86, 0, 0);
  ModRM(3, rm + 4, rm);
  HandOver();
}

void IA32OpWriter::ia32_loop(int distance) {
  QX_FIELD_ASSERT(distance >= -128 && distance <= 127);
  OpcodeBytes(1, 0xE2, 0, 0);
  Put8(distance);
  HandOver();
}

void IA32OpWriter::ia32_or_imm16(IA32Mod mod, int rm, int scale, int index, int base, int value) {
  OpcodeBytes(2, 0x66, 0x81, 0);
  Operand(kIA32FormIndexed, mod, 1, rm, scale, index, base, 0);
  Put16(value);
  HandOver();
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
