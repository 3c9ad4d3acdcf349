// IA-32 instruction encoder: IA32OpWriter turns one instruction with explicit
// operand fields into bytes, gathered per call and handed to a subclass in
// one step (by default through three value sinks it supplies);
// IA32OpBufWriter is a subclass that fills a buffer of fixed size.
// Relies only on the assertion reporter; it knows nothing of the compiler.
//
// The caller chooses every field (mod, reg, rm, SIB, displacement width,
// immediates, branch distances); the encoder checks ranges and operand shapes
// and reports a misuse as a broken invariant instead of writing a corrupt
// instruction. Register numbers are the processor's: 0 EAX, 1 ECX, 2 EDX,
// 3 EBX, 4 ESP, 5 EBP, 6 ESI, 7 EDI (byte forms AL CL DL BL AH CH DH BH,
// SSE forms XMM0..XMM7).
#pragma once

#include <cstdint>

// The ModRM mod field: how the rm operand is read.
enum IA32Mod : int {
  kModIndirect = 0,  // [rm]; rm 4 takes a SIB byte, rm 5 means an absolute disp32
  kModDisp8 = 1,     // [rm + disp8]
  kModDisp32 = 2,    // [rm + disp32]
  kModRegister = 3,  // rm is the register itself
};

// Argument lists of the operand forms in IA32Ops.def.
//   R    register form: kModRegister (rm a register) or kModIndirect ([rm],
//        rm not 4 or 5)
//   D    displacement form: [rm + disp8] (kModDisp8), [rm + disp32] (kModDisp32)
//        or the absolute address disp32 (kModIndirect, rm 5); rm 4 is refused
//   I    indexed form: mod 0, rm 4, SIB [base + index * 2^scale], base not 5;
//        index 4 means no index
//   ID   indexed displacement form: mod 1 or 2 with rm 4, or mod 0 with rm 4
//        and base 5 ([index * 2^scale + disp32])
//   X    like R, the reg field being the opcode extension
//   XD   like D, the reg field being the opcode extension
//   F    x87 memory [rm]: mod 0, rm not 5; rm 4 gets the SIB byte of [ESP]
//   XI32 like X, then a 32-bit immediate
//   XI8  like X, then the low byte of value, unchecked
#define IA32_PARAMS_R IA32Mod mod, int reg, int rm
#define IA32_PARAMS_D IA32Mod mod, int reg, int rm, int disp
#define IA32_PARAMS_I IA32Mod mod, int reg, int rm, int scale, int index, int base
#define IA32_PARAMS_ID IA32Mod mod, int reg, int rm, int scale, int index, int base, int disp
#define IA32_PARAMS_X IA32Mod mod, int rm
#define IA32_PARAMS_XD IA32Mod mod, int rm, int disp
#define IA32_PARAMS_F IA32Mod mod, int rm
#define IA32_PARAMS_XI32 IA32Mod mod, int rm, int value
#define IA32_PARAMS_XI8 IA32Mod mod, int rm, int value

// How the bytes after the opcode are laid out; chosen by each encoder.
enum IA32Form {
  kIA32FormRegister,              // ModRM
  kIA32FormDisplacement,          // ModRM, displacement
  kIA32FormIndexed,               // ModRM, SIB
  kIA32FormIndexedDisplacement,   // ModRM, SIB, displacement
  kIA32FormX87Memory,             // ModRM, SIB 0x24 when rm is 4
  kIA32FormCount
};

class IA32OpWriter {
 public:
  // Byte sinks: store the low 8 / low 16 / all 32 bits of value, least
  // significant byte first.
  virtual void ia32_Write8(int value) = 0;
  virtual void ia32_Write16(int value) = 0;
  virtual void ia32_Write32(int value) = 0;
  // Every encoder call gathers its bytes and hands them over at its end in
  // one call: count bytes, least significant first within each value. The
  // default passes them to the sinks above value by value, as written; a
  // sink that takes bytes in bulk overrides it.
  virtual void ia32_WriteGathered(unsigned char const* bytes, unsigned count);

  // Field writers. Each asserts its ranges before writing anything.
  void ia32_WriteOpcode(int val);                        // one byte, 0..255
  void ia32_WriteOpcode(int val1, int val2);             // two bytes in order
  void ia32_WriteOpcode(int val1, int val2, int val3);   // three bytes in order
  void ia32_WriteRegisterOpcode(int opcode, int reg);    // opcode | reg; opcode's low 3 bits 0
  void ia32_WriteModRM(int mod, int reg, int rm);        // mod*64 + reg*8 + rm
  void ia32_WriteSIB(int scale, int index, int base);    // scale*64 + index*8 + base
  void ia32_WriteDisplacement(int mod, int disp);        // mod 1: disp8 (-128..127); 0, 2: disp32

  // Encoders of the table: one overload per operand form (see IA32_PARAMS_*).
#define IA32_MODRM(name, form, digit, count, b1, b2, b3) void name(IA32_PARAMS_##form);
#define IA32_REGOP(name, opcode) void name(int reg);
#define IA32_REL32(name, count, b1, b2) void name(int distance);
#define IA32_REL8(name, b1) void name(int distance);
#define IA32_FIXED(name, count, b1, b2) void name();
#include "Compiler/BackEnds/IA-32/IA32Ops.def"

  void ia32_mov_imm32(int reg, int value);               // B8+reg imm32: MOV r32, imm32
  void ia32_push_imm32(int value);                       // 68 imm32: PUSH imm32
  void ia32_bswap(int reg);                              // 0F C8+reg: BSWAP r32
  void ia32_xchg_swap8(int rm);                          // 86 /r: swap AH..BH with AL..BL (rm 0..3)
  void ia32_loop(int distance);                          // E2 rel8, distance -128..127
  // 66 81 /1 SIB imm16: OR r/m16, imm16 with an indexed operand (no displacement).
  void ia32_or_imm16(IA32Mod mod, int rm, int scale, int index, int base, int value);

  // Where the 32-bit displacement (an absolute address, say) or the 32-bit
  // immediate (a value, an address, a branch distance) of the instruction
  // just written begins, counted back from the instruction's end: the place
  // of the fix-up that fills it. Asking of an instruction without one is a
  // broken invariant.
  unsigned ia32_DisplacementFromEnd() const;
  unsigned ia32_Immediate32FromEnd() const;

 protected:
  IA32OpWriter() = default;
  // Not virtual: nothing deletes an encoder through this base.
  ~IA32OpWriter() = default;

  // ModRM, SIB and displacement of one operand in the given form, after the
  // shape has been checked.
  void ia32_WriteOperand(IA32Form form, int mod, int reg, int rm, int scale, int index, int base,
                         int disp);

 private:
  static constexpr unsigned kNoField = ~0u;
  // More than one instruction's bytes (at most 15); one bit each below.
  static constexpr unsigned kGatherBytes = 32;
  // An opcode (or prefix) byte starts the count of the instruction's bytes.
  void BeginInstruction() {
    mInstructionBytes = 0;
    mDisplacementAt = kNoField;
    mImmediateAt = kNoField;
  }
  // The field writers without the hand-over, for the encoders that write
  // several fields.
  void OpcodeBytes(int count, int b1, int b2, int b3);
  void RegisterOpcode(int opcode, int reg);
  void ModRM(int mod, int reg, int rm);
  void SIB(int scale, int index, int base);
  void Displacement(int mod, int disp);
  void Operand(IA32Form form, int mod, int reg, int rm, int scale, int index, int base, int disp);
  // Gathers a value of width bytes; a full gathering is handed over first.
  void Gather(unsigned value, unsigned width) {
    if (mGathered + width > kGatherBytes) HandOver();
    unsigned char* to = mGather + mGathered;
    to[0] = (unsigned char)value;
    if (width > 1) to[1] = (unsigned char)(value >> 8);
    if (width > 2) {
      to[2] = (unsigned char)(value >> 16);
      to[3] = (unsigned char)(value >> 24);
    }
    mPieceStarts |= 1u << mGathered;
    mGathered += width;
    mInstructionBytes += width;
  }
  void Put8(int value) { Gather(unsigned(value), 1); }
  void Put16(int value) { Gather(unsigned(value), 2); }
  void Put32(int value) { Gather(unsigned(value), 4); }
  void PutImmediate32(int value) {
    mImmediateAt = mInstructionBytes;
    Put32(value);
  }
  // Gives the gathered bytes to the sink and starts a new gathering.
  void HandOver() {
    if (mGathered == 0) return;
    // Emptied first: a sink whose error report throws leaves no stale bytes.
    unsigned count = mGathered;
    mHandedStarts = mPieceStarts;
    mGathered = 0;
    mPieceStarts = 0;
    ia32_WriteGathered(mGather, count);
  }

  unsigned mInstructionBytes = 0;
  unsigned mDisplacementAt = kNoField;
  unsigned mImmediateAt = kNoField;
  unsigned char mGather[kGatherBytes];
  unsigned mGathered = 0;
  // Bit i: a gathered value starts at byte i (for the default hand-over,
  // which passes the values on as they were written).
  uint32_t mPieceStarts = 0;
  uint32_t mHandedStarts = 0;  // those of the bytes being handed over
};

// An encoder writing into a buffer of a size fixed at construction.
class IA32OpBufWriter : public IA32OpWriter {
 public:
  explicit IA32OpBufWriter(unsigned size);
  virtual ~IA32OpBufWriter();
  IA32OpBufWriter(IA32OpBufWriter const&) = delete;
  IA32OpBufWriter& operator=(IA32OpBufWriter const&) = delete;

  // A value that does not fit whole is dropped and ia32_BufferFullError called.
  void ia32_Write8(int value) override;
  void ia32_Write16(int value) override;
  void ia32_Write32(int value) override;
  // Reports "IA32OpWriter buffer full" as a broken invariant.
  virtual void ia32_BufferFullError();

  unsigned char const* ia32_Buffer() const { return mStart; }   // first byte written
  unsigned ia32_Length() const { return unsigned(mPos - mStart); }  // bytes written so far

 private:
  unsigned char* mStart;
  unsigned char* mPos;
  unsigned char* mEnd;
};
