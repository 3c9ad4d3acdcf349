// PowerPC instruction encoder: PPCOpWriter turns one 32-bit instruction with
// explicit operand fields into its word and hands it to a sink supplied by a
// subclass; PPCOpBufWriter stores the words big-endian into a buffer of
// fixed size. Relies only on the assertion reporter; it knows nothing of the
// compiler, of labels or of fix-ups.
//
// Fields are masked to their widths, never checked: the caller chooses every
// field. Bit 31 of a word is its most significant bit; the primary opcode is
// in bits 31-26. Branch distances and addresses are in bytes.
#pragma once

class PPCOpWriter {
 public:
  // The sink: one instruction word.
  virtual void ppc_Write32(unsigned long word) = 0;

  // Form writers, named after the instruction formats.
  void ppc_Write(int opcode, unsigned long fields);  // opcode in 31-26, fields in 25-0
  void ppc_FormD(int opcode, int a, int b, int imm);
  void ppc_FormI(int opcode, int li, bool aa, bool lk);
  void ppc_FormB(int opcode, int bo, int bi, int bd, bool aa, bool lk);
  void ppc_FormX(int opcode, int a, int b, int c, int xo, bool rc);
  void ppc_FormXL(int opcode, int a, int b, int c, int xo, bool lk);
  void ppc_FormXO(int opcode, int d, int a, int b, bool oe, int xo, bool rc);
  void ppc_FormM(int opcode, int a, int b, int c, int d, int e, bool rc);
  void ppc_FormA(int opcode, int a, int b, int c, int d, int e, bool rc);

  // Encoders of the table (argument lists in PPCOps.def).
#define PPC_D(name, op) void name(int rD, int rA, int imm);
#define PPC_DS(name, op) void name(int rA, int rS, int uimm);
#define PPC_DCR(name, op) void name(int crf, int rA, int imm);
#define PPC_X(name, op, xo) void name(int d, int a, int b);
#define PPC_XS(name, xo, rc) void name(int rA, int rS, int rB);
#define PPC_XS2(name, xo) void name(int rA, int rS);
#define PPC_XCR(name, op, xo) void name(int crf, int a, int b);
#define PPC_XF2(name, xo) void name(int frD, int frB);
#define PPC_XSPR(name, xo, b, c) void name(int r);
#define PPC_XO(name, xo) void name(int rD, int rA, int rB);
#define PPC_XO2(name, xo) void name(int rD, int rA);
#define PPC_A(name, xo) void name(int frD, int frA, int frB);
#define PPC_I(name, aa, lk) void name(int li);
#define PPC_BCCTR(name, lk) void name(int bo, int bi);
#include "Compiler/BackEnds/PowerPC/PPCOps.def"

  // Shorthands and irregular forms.
  void ppc_li(int rD, int simm);                 // addi rD, 0, simm
  void ppc_lis(int rD, int simm);                // addis rD, 0, simm
  void ppc_subi(int rD, int rA, int v);          // addi rD, rA, -v
  void ppc_noop();                               // ori 0, 0, 0
  void ppc_mr(int rA, int rS);                   // or rA, rS, rS
  void ppc_trap();                               // tw 31, 0, 0
  void ppc_blr();                                // to the link register
  void ppc_bctr();                               // to the count register
  void ppc_bctrl();                              // to the count register, linking
  void ppc_rlwinm(int rA, int rS, int sh, int mb, int me);
  void ppc_slwi(int rA, int rS, int n);
  void ppc_srwi(int rA, int rS, int n);
  void ppc_clrrwi(int rA, int rS, int n);        // n below 32
  void ppc_fmul(int frD, int frA, int frC);
  void ppc_fsel(int frD, int frA, int frC, int frB);
  void ppc_bc(int bo, int bi, int bd);
  void ppc_bdnz(int bd);                         // decrement CTR, branch while not zero

 protected:
  PPCOpWriter() = default;
  // Not virtual: nothing deletes an encoder through this base.
  ~PPCOpWriter() = default;
};

// An encoder writing into a buffer of a size fixed at construction; every
// multi-byte value is stored most significant byte first.
class PPCOpBufWriter : public PPCOpWriter {
 public:
  explicit PPCOpBufWriter(unsigned size);
  virtual ~PPCOpBufWriter();
  PPCOpBufWriter(PPCOpBufWriter const&) = delete;
  PPCOpBufWriter& operator=(PPCOpBufWriter const&) = delete;

  // A value that does not fit whole is dropped and ppc_BufferFullError called.
  void ppc_Write32(unsigned long word) override;
  void ppc_Write8(unsigned char value);
  // Reports "PPCOpWriter buffer full" as a broken invariant.
  virtual void ppc_BufferFullError();

  unsigned char const* Buffer() const { return mStart; }
  unsigned Length() const { return unsigned(mPos - mStart); }
  void Reset() { mPos = mStart; }

  // Patch or read back bytes written earlier; they must lie wholly below
  // Length().
  void Set32(unsigned offset, int value);
  void Set16(unsigned offset, int value);
  unsigned long Get32(unsigned offset) const;

 private:
  unsigned char* mStart;
  unsigned char* mPos;
  unsigned char* mEnd;
};
