// PowerPC instruction encoder: the form writers, the encoders of PPCOps.def,
// the shorthands and PPCOpBufWriter.
#include "Compiler/BackEnds/PowerPC/PPCOpWriter.h"

#include "Universal/assertToDebugStr.h"

namespace {

constexpr unsigned long kField5 = 0x1F;

// Going through unsigned makes a negative value wrap predictably: -1 becomes 31. The clrrwi
// assertion exists because of this.
unsigned long F5(int v, int shift) { return (unsigned long)(unsigned(v) & kField5) << shift; }
unsigned long Bit(bool v, int shift) { return (unsigned long)(v ? 1u : 0u) << shift; }

}  // namespace

// ---- Form writers ----

void PPCOpWriter::ppc_Write(int opcode, unsigned long fields) {
  // Masking the fields to 26 bits keeps a stray high bit from changing the opcode.
  ppc_Write32(((unsigned long)(unsigned(opcode) & 0x3F) << 26) | (fields & 0x03FFFFFF));
}

// The same 16 bits serve signed and unsigned immediates: -4 is stored as 0xFFFC, and the
// instruction decides whether to sign-extend it.
void PPCOpWriter::ppc_FormD(int opcode, int a, int b, int imm) {
  ppc_Write(opcode, F5(a, 21) | F5(b, 16) | (unsigned(imm) & 0xFFFF));
}

// The distance is a multiple of 4, so its two low bits are free to carry aa and lk.
void PPCOpWriter::ppc_FormI(int opcode, int li, bool aa, bool lk) {
  ppc_Write(opcode, (unsigned(li) & 0x03FFFFFC) | Bit(aa, 1) | Bit(lk, 0));
}

// The distance has 16 signed bits, so it reaches about 32 KB either way; -36 becomes 0xFFDC.
void PPCOpWriter::ppc_FormB(int opcode, int bo, int bi, int bd, bool aa, bool lk) {
  ppc_Write(opcode, F5(bo, 21) | F5(bi, 16) | (unsigned(bd) & 0xFFFC) | Bit(aa, 1) | Bit(lk, 0));
}

void PPCOpWriter::ppc_FormX(int opcode, int a, int b, int c, int xo, bool rc) {
  ppc_Write(opcode,
            F5(a, 21) | F5(b, 16) | F5(c, 11) | ((unsigned(xo) & 0x3FF) << 1) | Bit(rc, 0));
}

void PPCOpWriter::ppc_FormXL(int opcode, int a, int b, int c, int xo, bool lk) {
  ppc_FormX(opcode, a, b, c, xo, lk);
}

// The extended opcode is one bit shorter than in form X, because oe takes bit 10.
void PPCOpWriter::ppc_FormXO(int opcode, int d, int a, int b, bool oe, int xo, bool rc) {
  ppc_Write(opcode, F5(d, 21) | F5(a, 16) | F5(b, 11) | Bit(oe, 10) |
                        ((unsigned(xo) & 0x1FF) << 1) | Bit(rc, 0));
}

void PPCOpWriter::ppc_FormM(int opcode, int a, int b, int c, int d, int e, bool rc) {
  ppc_Write(opcode, F5(a, 21) | F5(b, 16) | F5(c, 11) | F5(d, 6) | F5(e, 1) | Bit(rc, 0));
}

// Here e is the 5-bit extended opcode. The third register operand, c, lies above the fourth, d.
void PPCOpWriter::ppc_FormA(int opcode, int a, int b, int c, int d, int e, bool rc) {
  ppc_FormM(opcode, a, b, c, d, e, rc);
}

// ---- Encoders of the table ----

#define PPC_D(name, op) \
  void PPCOpWriter::name(int rD, int rA, int imm) { ppc_FormD(op, rD, rA, imm); }
// The destination comes first in the call, but the encoding puts the source register in the upper
// field, hence the swap.
#define PPC_DS(name, op) \
  void PPCOpWriter::name(int rA, int rS, int uimm) { ppc_FormD(op, rS, rA, uimm); }
// The condition field number fills the top three bits of the five, so crf 1 becomes 4; the zero
// low bit selects a 32-bit compare.
#define PPC_DCR(name, op) \
  void PPCOpWriter::name(int crf, int rA, int imm) { ppc_FormD(op, crf * 4, rA, imm); }
#define PPC_X(name, op, xo) \
  void PPCOpWriter::name(int d, int a, int b) { ppc_FormX(op, d, a, b, xo, false); }
#define PPC_XS(name, xo, rc) \
  void PPCOpWriter::name(int rA, int rS, int rB) { ppc_FormX(31, rS, rA, rB, xo, rc); }
#define PPC_XS2(name, xo) \
  void PPCOpWriter::name(int rA, int rS) { ppc_FormX(31, rS, rA, 0, xo, false); }
#define PPC_XCR(name, op, xo) \
  void PPCOpWriter::name(int crf, int a, int b) { ppc_FormX(op, crf * 4, a, b, xo, false); }
#define PPC_XF2(name, xo) \
  void PPCOpWriter::name(int frD, int frB) { ppc_FormX(63, frD, 0, frB, xo, false); }
#define PPC_XSPR(name, xo, b, c) \
  void PPCOpWriter::name(int r) { ppc_FormX(31, r, b, c, xo, false); }
#define PPC_XO(name, xo) \
  void PPCOpWriter::name(int rD, int rA, int rB) { ppc_FormXO(31, rD, rA, rB, false, xo, false); }
#define PPC_XO2(name, xo) \
  void PPCOpWriter::name(int rD, int rA) { ppc_FormXO(31, rD, rA, 0, false, xo, false); }
#define PPC_A(name, xo) \
  void PPCOpWriter::name(int frD, int frA, int frB) { ppc_FormA(63, frD, frA, frB, 0, xo, false); }
#define PPC_I(name, aa, lk) \
  void PPCOpWriter::name(int li) { ppc_FormI(18, li, aa, lk); }
#define PPC_BCCTR(name, lk) \
  void PPCOpWriter::name(int bo, int bi) { ppc_FormXL(19, bo, bi, 0, 528, lk); }
#include "Compiler/BackEnds/PowerPC/PPCOps.def"

// ---- Shorthands and irregular forms ----

void PPCOpWriter::ppc_li(int rD, int simm) { ppc_addi(rD, 0, simm); }
// A base field of 0 means the value zero here, not the contents of register 0.
void PPCOpWriter::ppc_lis(int rD, int simm) { ppc_addis(rD, 0, simm); }
// Negating as unsigned avoids signed overflow. The result must fit 16 signed bits, so v runs from
// -32767 to 32768.
void PPCOpWriter::ppc_subi(int rD, int rA, int v) { ppc_addi(rD, rA, int(0u - unsigned(v))); }
void PPCOpWriter::ppc_noop() { ppc_FormD(24, 0, 0, 0); }
void PPCOpWriter::ppc_mr(int rA, int rS) { ppc_or(rA, rS, rS); }
void PPCOpWriter::ppc_trap() { ppc_tw(31, 0, 0); }
void PPCOpWriter::ppc_blr() { ppc_FormXL(19, 20, 0, 0, 16, false); }
void PPCOpWriter::ppc_bctr() { ppc_bcctr(20, 0); }
void PPCOpWriter::ppc_bctrl() { ppc_bcctrl(20, 0); }

// mb and me count from the most significant bit as 0, the reverse of the bit numbering used for
// the form writers.
void PPCOpWriter::ppc_rlwinm(int rA, int rS, int sh, int mb, int me) {
  ppc_FormM(21, rS, rA, sh, mb, me, false);
}
void PPCOpWriter::ppc_slwi(int rA, int rS, int n) { ppc_rlwinm(rA, rS, n, 0, 31 - n); }
// A right shift is a left rotation with the wrapped bits masked off: n = 4 rotates by 28 and keeps
// bits 4 to 31. For n = 0 the rotation of 32 is masked to 0, giving a plain copy.
void PPCOpWriter::ppc_srwi(int rA, int rS, int n) { ppc_rlwinm(rA, rS, 32 - n, n, 31); }
void PPCOpWriter::ppc_clrrwi(int rA, int rS, int n) {
  QX_ASSERT(unsigned(n) < 32);
  ppc_rlwinm(rA, rS, 0, 0, 31 - n);
}

// The multiplier sits in the C field, not the B field, so the PPC_A pattern cannot encode it.
void PPCOpWriter::ppc_fmul(int frD, int frA, int frC) {
  ppc_FormA(63, frD, frA, 0, frC, 25, false);
}
// Gives frC when frA is at least zero, otherwise frB, also for a NaN. The encoding holds frB
// before frC.
void PPCOpWriter::ppc_fsel(int frD, int frA, int frC, int frB) {
  ppc_FormA(63, frD, frA, frB, frC, 23, false);
}

void PPCOpWriter::ppc_bc(int bo, int bi, int bd) { ppc_FormB(16, bo, bi, bd, false, false); }
// The distance counts from the branch itself: a body of nine instructions needs -36. CTR must be
// nonzero on entry, since it is decremented before the test and 0 would wrap.
void PPCOpWriter::ppc_bdnz(int bd) { ppc_bc(16, 0, bd); }

// ---- PPCOpBufWriter ----

PPCOpBufWriter::PPCOpBufWriter(unsigned size)
    : mStart(new unsigned char[size]), mPos(mStart), mEnd(mStart + size) {}

PPCOpBufWriter::~PPCOpBufWriter() { delete[] mStart; }

void PPCOpBufWriter::ppc_Write32(unsigned long word) {
  // Comparing the space left avoids forming a pointer beyond the buffer. On failure mPos stays
  // put, so Length() still counts only whole values.
  if (mEnd - mPos < 4) {
    ppc_BufferFullError();
    return;
  }
  for (int shift = 24; shift >= 0; shift -= 8) *mPos++ = (unsigned char)(word >> shift);
}

// Nothing pads afterwards, so a following word starts right behind this byte, aligned or not.
void PPCOpBufWriter::ppc_Write8(unsigned char value) {
  if (mPos >= mEnd) {
    ppc_BufferFullError();
    return;
  }
  *mPos++ = value;
}

void PPCOpBufWriter::ppc_BufferFullError() {
  xxxxxxx_printassertion(QX_ASSERT_MESSAGE "PPCOpWriter buffer full", __FILE__, __LINE__,
                         "PPCOpWriter buffer full");
}

void PPCOpBufWriter::Set32(unsigned offset, int value) {
  // The first test keeps the unsigned subtraction from wrapping, and no sum of offset and 4 can
  // overflow.
  QX_ASSERT(offset < Length() && Length() - offset >= 4);
  for (int i = 0; i < 4; ++i) mStart[offset + i] = (unsigned char)(unsigned(value) >> (24 - 8 * i));
}

// To patch the immediate of an instruction, pass its offset plus 2, as the low half is stored
// last. For a conditional branch this also overwrites the aa and lk bits.
void PPCOpBufWriter::Set16(unsigned offset, int value) {
  QX_ASSERT(offset < Length() && Length() - offset >= 2);
  mStart[offset] = (unsigned char)(unsigned(value) >> 8);
  mStart[offset + 1] = (unsigned char)value;
}

unsigned long PPCOpBufWriter::Get32(unsigned offset) const {
  QX_ASSERT(offset < Length() && Length() - offset >= 4);
  unsigned long word = 0;
  for (int i = 0; i < 4; ++i) word = (word << 8) | mStart[offset + i];
  return word;
}
