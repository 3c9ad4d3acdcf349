// Sweeps of the ModRM/SIB operand forms: every register and addressing
// combination of each encoder, decoded by objdump and compared with the text
// this file spells out for it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "ObjdumpOracle.h"

namespace {

// Checks encoders by writing long runs of instructions and having objdump read them back. Tables
// pair a mnemonic with pointers to the encoder's overloads, and the tests walk register numbers,
// addressing modes and displacements over them. For each combination a Sweep encodes the
// instruction and stores the text expected for it, built by RegName, Memory, Pair and Immediate
// without looking at the bytes. Check then disassembles the whole run and compares offset, length
// and text in order. A register number has meaning only together with its Bank: 4 is esp, sp, ah
// or xmm4.
enum Bank { kR32, kR16, kR8, kXmm };

// The tables follow the processor's register numbering, so their order must not change, and r has
// to be 0 to 7. In the byte bank 4 to 7 are the high halves of the first four registers, not parts
// of esp to edi.
std::string RegName(Bank bank, int r) {
  static char const* const r32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  static char const* const r16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
  static char const* const r8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
  switch (bank) {
    case kR32: return r32[r];
    case kR16: return r16[r];
    case kR8: return r8[r];
    case kXmm: return "xmm" + std::to_string(r);
  }
  return "?";
}

// Negating in unsigned arithmetic keeps INT_MIN from overflowing: it becomes -0x80000000. Zero
// gets a plus sign, since objdump still prints a displacement that is encoded as zero.
std::string SignedDisp(int disp) {
  return disp < 0 ? "-" + Hex(0u - uint32_t(disp)) : "+" + Hex(uint32_t(disp));
}

// A memory operand as objdump writes it in Intel syntax.
std::string Memory(char const* ptr, int mod, int rm, int scale, int index, int base, int disp) {
  // lea passes a null ptr because objdump prints no size word for it.
  std::string out = ptr ? std::string(ptr) + " PTR " : "";
  // Mode 0 with r/m 5 is not [ebp] but a bare 32-bit address, printed unsigned: -1 becomes
  // ds:0xffffffff.
  if (mod == 0 && rm == 5) return out + "ds:" + Hex(uint32_t(disp));
  std::string inner;
  bool hasDisp = mod != 0;
  if (rm != 4) {
    inner = RegName(kR32, rm);
  } else {
    // Base 5 under mode 0 likewise means no base register; under modes 1 and 2 it is ebp.
    bool noBase = mod == 0 && base == 5;
    if (!noBase) inner = RegName(kR32, base);
    // objdump names the missing index ("eiz") unless the operand is plain [esp].
    if (noBase || index != 4 || scale != 0 || base != 4) {
      if (!inner.empty()) inner += "+";
      // Index 4 stands for no index, and the scale is a power of two. Mode 1, scale 2, index 0,
      // base 5 and displacement 8 give [ebp+eax*4+0x8].
      inner += (index == 4 ? std::string("eiz") : RegName(kR32, index)) + "*" +
               std::to_string(1 << scale);
    }
    // Without a base a 32-bit displacement follows even in mode 0, as in [ecx*4+0x4].
    hasDisp = hasDisp || noBase;
  }
  if (hasDisp) inner += SignedDisp(disp);
  return out + "[" + inner + "]";
}

using RFn = void (IA32OpWriter::*)(IA32Mod, int, int);
using DFn = void (IA32OpWriter::*)(IA32Mod, int, int, int);
using IFn = void (IA32OpWriter::*)(IA32Mod, int, int, int, int, int);
using IDFn = void (IA32OpWriter::*)(IA32Mod, int, int, int, int, int, int);

// An encoder with a reg operand; store forms name r/m first.
struct RegOp {
  char const* mnemonic;
  // The two banks differ where an instruction converts or widens: movzx reads an 8- or 16-bit
  // operand into a 32-bit register, and cvtsi2sd reads a 32-bit one into an XMM register.
  Bank regBank, rmBank;
  char const* ptr;  // operand size word, nullptr for lea
  // This governs the printed operand order, not whether memory is written: test sets it too,
  // because objdump prints its r/m operand first.
  bool store;
  // The four pointers take mode, reg and r/m; then the same with a displacement; then with scale,
  // index and base; then with both. A null pointer marks a form the tests leave out for that row.
  RFn r;
  DFn d;
  IFn i;
  IDFn id;
};

// The encoders are overloaded, and the type of the field being initialized picks the overload, so
// a pointer in the wrong column either fails to compile or selects another form. Load and store
// directions of a move have separate rows with the same mnemonic.
RegOp const kRegOps[] = {
    {"add", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_add, nullptr, nullptr, nullptr},
    {"adc", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_adc, nullptr, nullptr, nullptr},
    {"and", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_and, nullptr, nullptr, nullptr},
    {"or", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_or, nullptr, nullptr, nullptr},
    {"sub", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_sub, nullptr, nullptr, nullptr},
    {"sbb", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_sbb, nullptr, nullptr, nullptr},
    {"xor", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_xor, nullptr, nullptr, nullptr},
    {"cmp", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_cmp, &IA32OpWriter::ia32_cmp, nullptr,
     nullptr},
    {"test", kR32, kR32, "DWORD", true, &IA32OpWriter::ia32_test, nullptr, nullptr, nullptr},
    {"imul", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_imul, nullptr, nullptr, nullptr},
    {"mov", kR32, kR32, "DWORD", false, &IA32OpWriter::ia32_mov, &IA32OpWriter::ia32_mov,
     &IA32OpWriter::ia32_mov, &IA32OpWriter::ia32_mov},
    {"mov", kR32, kR32, "DWORD", true, &IA32OpWriter::ia32_mov_store,
     &IA32OpWriter::ia32_mov_store, &IA32OpWriter::ia32_mov_store, &IA32OpWriter::ia32_mov_store},
    {"mov", kR8, kR8, "BYTE", false, &IA32OpWriter::ia32_mov8, &IA32OpWriter::ia32_mov8,
     &IA32OpWriter::ia32_mov8, nullptr},
    {"mov", kR8, kR8, "BYTE", true, &IA32OpWriter::ia32_mov8_store,
     &IA32OpWriter::ia32_mov8_store, &IA32OpWriter::ia32_mov8_store, nullptr},
    {"mov", kR16, kR16, "WORD", false, &IA32OpWriter::ia32_mov16, &IA32OpWriter::ia32_mov16,
     &IA32OpWriter::ia32_mov16, nullptr},
    {"mov", kR16, kR16, "WORD", true, &IA32OpWriter::ia32_mov16_store,
     &IA32OpWriter::ia32_mov16_store, &IA32OpWriter::ia32_mov16_store, nullptr},
    {"movzx", kR32, kR8, "BYTE", false, &IA32OpWriter::ia32_movzx8, &IA32OpWriter::ia32_movzx8,
     &IA32OpWriter::ia32_movzx8, nullptr},
    {"movzx", kR32, kR16, "WORD", false, &IA32OpWriter::ia32_movzx16,
     &IA32OpWriter::ia32_movzx16, &IA32OpWriter::ia32_movzx16, nullptr},
    {"movsd", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_movsd, &IA32OpWriter::ia32_movsd,
     &IA32OpWriter::ia32_movsd, nullptr},
    {"movsd", kXmm, kXmm, "QWORD", true, &IA32OpWriter::ia32_movsd_store,
     &IA32OpWriter::ia32_movsd_store, &IA32OpWriter::ia32_movsd_store, nullptr},
    {"movss", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_movss, &IA32OpWriter::ia32_movss,
     &IA32OpWriter::ia32_movss, nullptr},
    {"movss", kXmm, kXmm, "DWORD", true, &IA32OpWriter::ia32_movss_store,
     &IA32OpWriter::ia32_movss_store, &IA32OpWriter::ia32_movss_store, nullptr},
    {"lea", kR32, kR32, nullptr, false, nullptr, &IA32OpWriter::ia32_lea, nullptr, nullptr},
    {"addpd", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_addpd, nullptr, nullptr, nullptr},
    {"subpd", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_subpd, nullptr, nullptr, nullptr},
    {"mulpd", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_mulpd, nullptr, nullptr, nullptr},
    {"divpd", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_divpd, nullptr, nullptr, nullptr},
    {"addps", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_addps, nullptr, nullptr, nullptr},
    {"subps", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_subps, nullptr, nullptr, nullptr},
    {"mulps", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_mulps, nullptr, nullptr, nullptr},
    {"divps", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_divps, nullptr, nullptr, nullptr},
    {"addsd", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_addsd, &IA32OpWriter::ia32_addsd, nullptr,
     nullptr},
    {"subsd", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_subsd, &IA32OpWriter::ia32_subsd, nullptr,
     nullptr},
    {"mulsd", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_mulsd, &IA32OpWriter::ia32_mulsd, nullptr,
     nullptr},
    {"divsd", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_divsd, &IA32OpWriter::ia32_divsd, nullptr,
     nullptr},
    {"addss", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_addss, &IA32OpWriter::ia32_addss, nullptr,
     nullptr},
    {"subss", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_subss, &IA32OpWriter::ia32_subss, nullptr,
     nullptr},
    {"mulss", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_mulss, &IA32OpWriter::ia32_mulss, nullptr,
     nullptr},
    {"divss", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_divss, &IA32OpWriter::ia32_divss, nullptr,
     nullptr},
    {"ucomisd", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_ucomisd, &IA32OpWriter::ia32_ucomisd, nullptr,
     nullptr},
    {"ucomiss", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_ucomiss, &IA32OpWriter::ia32_ucomiss, nullptr,
     nullptr},
    {"xorpd", kXmm, kXmm, "XMMWORD", false, &IA32OpWriter::ia32_xorpd, nullptr, nullptr, nullptr},
    {"cvtsi2sd", kXmm, kR32, "DWORD", false, &IA32OpWriter::ia32_cvtsi2sd, nullptr, nullptr,
     nullptr},
    {"cvtss2sd", kXmm, kXmm, "DWORD", false, &IA32OpWriter::ia32_cvtss2sd, nullptr, nullptr,
     nullptr},
    {"cvtsd2ss", kXmm, kXmm, "QWORD", false, &IA32OpWriter::ia32_cvtsd2ss, nullptr, nullptr,
     nullptr},
};

using XFn = void (IA32OpWriter::*)(IA32Mod, int);
using XDFn = void (IA32OpWriter::*)(IA32Mod, int, int);

// The kind decides how a value is printed: in full, as a byte widened with its sign to 32 bits, or
// as a plain byte.
enum Imm { kNoImm, kImm32, kImm8SignExtended, kImm8 };

// An encoder whose reg field is an opcode extension.
struct ExtOp {
  char const* mnemonic;
  Bank rmBank;
  char const* ptr;
  char const* suffix;  // a fixed second operand
  // Anything but kNoImm makes the test pass immediates as the last argument of xd; with kNoImm
  // that argument is a displacement.
  Imm imm;
  XFn x;      // (mod, rm) register form, or the x87 [reg] form
  XDFn xd;    // (mod, rm, disp), or (mod, rm, value) with an immediate
  bool x87;   // x has the x87 shape: memory only
};

// Both pointer columns may be filled, as for call, or one may be null. The x87 rows carry kR32
// just to fill the column: their register form is skipped, so rmBank is not read.
ExtOp const kExtOps[] = {
    {"not", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_not, nullptr, false},
    {"neg", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_neg, nullptr, false},
    {"mul", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_mul, nullptr, false},
    {"div", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_div, nullptr, false},
    {"idiv", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_idiv, nullptr, false},
    {"shl", kR32, "DWORD", ",cl", kNoImm, &IA32OpWriter::ia32_sal_cl, nullptr, false},
    {"sar", kR32, "DWORD", ",cl", kNoImm, &IA32OpWriter::ia32_sar_cl, nullptr, false},
    {"setb", kR8, "BYTE", "", kNoImm, &IA32OpWriter::ia32_setb, nullptr, false},
    {"setbe", kR8, "BYTE", "", kNoImm, &IA32OpWriter::ia32_setbe, nullptr, false},
    {"sete", kR8, "BYTE", "", kNoImm, &IA32OpWriter::ia32_sete, nullptr, false},
    {"setne", kR8, "BYTE", "", kNoImm, &IA32OpWriter::ia32_setne, nullptr, false},
    {"setl", kR8, "BYTE", "", kNoImm, &IA32OpWriter::ia32_setl, nullptr, false},
    {"setle", kR8, "BYTE", "", kNoImm, &IA32OpWriter::ia32_setle, nullptr, false},
    {"call", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_call, &IA32OpWriter::ia32_call, false},
    {"jmp", kR32, "DWORD", "", kNoImm, nullptr, &IA32OpWriter::ia32_jmp_abs, false},
    {"push", kR32, "DWORD", "", kNoImm, nullptr, &IA32OpWriter::ia32_push, false},
    {"pop", kR32, "DWORD", "", kNoImm, nullptr, &IA32OpWriter::ia32_pop, false},
    {"dec", kR32, "DWORD", "", kNoImm, nullptr, &IA32OpWriter::ia32_dec, false},
    {"add", kR32, "DWORD", "", kImm32, nullptr, &IA32OpWriter::ia32_add_imm32, false},
    {"sbb", kR32, "DWORD", "", kImm32, nullptr, &IA32OpWriter::ia32_sbb_imm32, false},
    {"and", kR32, "DWORD", "", kImm32, nullptr, &IA32OpWriter::ia32_and_imm32, false},
    {"sub", kR32, "DWORD", "", kImm32, nullptr, &IA32OpWriter::ia32_sub_imm32, false},
    {"cmp", kR32, "DWORD", "", kImm32, nullptr, &IA32OpWriter::ia32_cmp_imm32, false},
    {"add", kR32, "DWORD", "", kImm8SignExtended, nullptr, &IA32OpWriter::ia32_add_imm8_se, false},
    {"and", kR32, "DWORD", "", kImm8SignExtended, nullptr, &IA32OpWriter::ia32_and_imm8_se, false},
    {"sub", kR32, "DWORD", "", kImm8SignExtended, nullptr, &IA32OpWriter::ia32_sub_imm8_se, false},
    {"cmp", kR32, "DWORD", "", kImm8SignExtended, nullptr, &IA32OpWriter::ia32_cmp_imm8_se, false},
    {"cmp", kR8, "BYTE", "", kImm8, nullptr, &IA32OpWriter::ia32_cmp_imm8, false},
    {"shl", kR32, "DWORD", "", kImm8, nullptr, &IA32OpWriter::ia32_sal_imm8, false},
    {"sar", kR32, "DWORD", "", kImm8, nullptr, &IA32OpWriter::ia32_sar_imm8, false},
    {"fld", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_fld32, &IA32OpWriter::ia32_fld32, true},
    {"fld", kR32, "QWORD", "", kNoImm, &IA32OpWriter::ia32_fld64, &IA32OpWriter::ia32_fld64, true},
    {"fstp", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_fstp32, &IA32OpWriter::ia32_fstp32,
     true},
    {"fstp", kR32, "QWORD", "", kNoImm, &IA32OpWriter::ia32_fstp64, &IA32OpWriter::ia32_fstp64,
     true},
    {"fild", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_fild, nullptr, true},
    {"fistp", kR32, "DWORD", "", kNoImm, &IA32OpWriter::ia32_fistp, nullptr, true},
    {"fldcw", kR32, "WORD", "", kNoImm, &IA32OpWriter::ia32_fldcw, nullptr, true},
    {"fnstcw", kR32, "WORD", "", kNoImm, &IA32OpWriter::ia32_fnstcw, nullptr, true},
};

// Zero and both ends of the signed byte range.
int const kDisp8s[] = {0, 1, -1, 127, -128};
// 128 and -129 are the nearest values that no longer fit a signed byte; zero checks that mode 2
// still writes four bytes.
int const kDisp32s[] = {0, 128, -129, INT_MAX, INT_MIN, 0x12345678};
// These are whole addresses, so the negative ones print as large unsigned numbers.
int const kAbsolutes[] = {0, 4, INT_MAX, -1, INT_MIN};
int const kMemRms[] = {0, 1, 2, 3, 6, 7};  // [reg] without SIB or displacement

// Encodes a list of instructions and remembers what objdump should print.
class Sweep {
 public:
  // The encoder runs before this returns, so callers may capture their loop variables by
  // reference. Instructions lie back to back in one sink, and the growth of the sink gives the
  // length.
  void Add(std::function<void(ByteSink&)> const& encode, std::string expected) {
    size_t start = w.bytes.size();
    encode(w);
    items.push_back({unsigned(start), unsigned(w.bytes.size() - start), std::move(expected)});
  }

  // One objdump run serves the whole sweep. Comparing offset and length as well as text catches an
  // encoding that reads correctly but has a different size from the bytes written.
  void Check() {
    std::vector<DisasmLine> lines;
    std::string error;
    ASSERT_TRUE(Disassemble(w.bytes, &lines, &error)) << error;
    // A table row that yields no instruction would otherwise pass without testing anything.
    ASSERT_GT(items.size(), 0u);
    // An instruction decoded at the wrong length shifts the ones after it, so the report stops at
    // 20 mismatches.
    int failures = 0;
    // The counts may differ when bytes decode into more or fewer instructions. The loop stays
    // within both lists, and the last check reports the difference.
    size_t n = std::min(lines.size(), items.size());
    for (size_t i = 0; i < n && failures < 20; ++i) {
      Item const& it = items[i];
      DisasmLine const& l = lines[i];
      if (l.offset != it.offset || l.length != it.length || l.text != it.expected) {
        ++failures;
        ADD_FAILURE() << "at " << it.offset << " (" << it.length << " bytes): expected \""
                      << it.expected << "\", objdump: \"" << l.text << "\" at " << l.offset
                      << " (" << l.length << " bytes)";
      }
    }
    EXPECT_EQ(lines.size(), items.size());
  }

 private:
  struct Item {
    unsigned offset, length;
    std::string expected;
  };
  ByteSink w;
  std::vector<Item> items;
};

// For registers eax and ecx in reg and r/m, a load prints "mov eax,ecx" and a store "mov ecx,eax".
std::string Pair(RegOp const& op, int reg, std::string const& rm) {
  std::string r = RegName(op.regBank, reg);
  return std::string(op.mnemonic) + " " + (op.store ? rm + "," + r : r + "," + rm);
}

class IA32OperandSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a machine without objdump reports a
    // skip, not failures.
    if (FindObjdump().empty()) GTEST_SKIP() << "objdump (binutils) not found on PATH";
  }
};

// A row with both pointers set makes 768 instructions: for each of the 8 reg values, 8 register
// and 6 indirect operands, then 7 bases with 11 displacements and 5 absolute addresses.
TEST_F(IA32OperandSweep, RegisterOperandForms) {
  for (RegOp const& op : kRegOps) {
    // A fresh run for each encoder keeps a wrong length in one from shifting the expected offsets
    // of the next.
    Sweep s;
    for (int reg = 0; reg < 8; ++reg) {
      if (op.r) {
        for (int rm = 0; rm < 8; ++rm)
          s.Add([&](ByteSink& w) { (w.*op.r)(kModRegister, reg, rm); },
                Pair(op, reg, RegName(op.rmBank, rm)));
        for (int rm : kMemRms)
          s.Add([&](ByteSink& w) { (w.*op.r)(kModIndirect, reg, rm); },
                Pair(op, reg, Memory(op.ptr, 0, rm, 0, 4, 0, 0)));
      }
      if (op.d) {
        for (int rm = 0; rm < 8; ++rm) {
          // r/m 4 announces a SIB byte, which this overload has no arguments for.
          if (rm == 4) continue;
          for (int d : kDisp8s)
            s.Add([&](ByteSink& w) { (w.*op.d)(kModDisp8, reg, rm, d); },
                  Pair(op, reg, Memory(op.ptr, 1, rm, 0, 4, 0, d)));
          for (int d : kDisp32s)
            s.Add([&](ByteSink& w) { (w.*op.d)(kModDisp32, reg, rm, d); },
                  Pair(op, reg, Memory(op.ptr, 2, rm, 0, 4, 0, d)));
        }
        // Mode 0 with r/m 5 takes a 32-bit address in place of a register, so it gets its own loop
        // and values.
        for (int d : kAbsolutes)
          s.Add([&](ByteSink& w) { (w.*op.d)(kModIndirect, reg, 5, d); },
                Pair(op, reg, Memory(op.ptr, 0, 5, 0, 4, 0, d)));
      }
    }
    SCOPED_TRACE(op.mnemonic);
    s.Check();
  }
}

// Covers the 256 combinations of scale, index and base without multiplying them by reg and
// displacement as well; those two are derived from the running number k.
TEST_F(IA32OperandSweep, IndexedForms) {
  for (RegOp const& op : kRegOps) {
    if (!op.i && !op.id) continue;
    Sweep s;
    int k = 0;  // rotates reg and displacement through the combinations
    for (int scale = 0; scale < 4; ++scale)
      for (int index = 0; index < 8; ++index)
        for (int base = 0; base < 8; ++base, ++k) {
          // k equals 64 * scale + 8 * index + base, so reg comes out equal to base. For scale 1,
          // index 0 and base 3, k is 67: reg 3, 8-bit displacement -1 and 32-bit displacement 128.
          int reg = k % 8;
          // With base 5, mode 0 demands a displacement that this overload cannot take; the last
          // form below covers it.
          if (op.i && base != 5)
            s.Add([&](ByteSink& w) { (w.*op.i)(kModIndirect, reg, 4, scale, index, base); },
                  Pair(op, reg, Memory(op.ptr, 0, 4, scale, index, base, 0)));
          if (!op.id) continue;
          int d8 = kDisp8s[k % 5];
          int d32 = kDisp32s[k % 6];
          s.Add([&](ByteSink& w) { (w.*op.id)(kModDisp8, reg, 4, scale, index, base, d8); },
                Pair(op, reg, Memory(op.ptr, 1, 4, scale, index, base, d8)));
          // 7 - reg puts a different register in the reg field than the 8-bit form just used.
          s.Add([&](ByteSink& w) { (w.*op.id)(kModDisp32, 7 - reg, 4, scale, index, base, d32); },
                Pair(op, 7 - reg, Memory(op.ptr, 2, 4, scale, index, base, d32)));
          // Here base 5 means no base at all, so the expected text has just the scaled index and
          // the displacement.
          if (base == 5)
            s.Add([&](ByteSink& w) { (w.*op.id)(kModIndirect, reg, 4, scale, index, 5, d32); },
                  Pair(op, reg, Memory(op.ptr, 0, 4, scale, index, 5, d32)));
        }
    // The suffix tells apart the load and store rows that share a mnemonic.
    SCOPED_TRACE(std::string(op.mnemonic) + (op.store ? " (store)" : ""));
    s.Check();
  }
}

// For -128 the three printed kinds give 0xffffff80, 0xffffff80 and 0x80. The empty string for
// kNoImm lets one text builder serve the whole table.
std::string Immediate(Imm imm, int value) {
  switch (imm) {
    case kNoImm: return "";
    case kImm32: return "," + Hex(uint32_t(value));
    case kImm8SignExtended: return "," + Hex(uint32_t(int8_t(value)));
    case kImm8: return "," + Hex(uint8_t(value));
  }
  return "";
}

TEST_F(IA32OperandSweep, OpcodeExtensionForms) {
  int const values[] = {0, 1, 127, -128, -1, INT_MAX, INT_MIN};
  for (ExtOp const& op : kExtOps) {
    Sweep s;
    std::string m = std::string(op.mnemonic) + " ";
    // The value matters only for rows with an immediate; the other calls pass 0, which is not
    // printed.
    auto text = [&](std::string const& operand, int value) {
      return m + operand + op.suffix + Immediate(op.imm, value);
    };
    if (op.x && !op.x87)
      for (int rm = 0; rm < 8; ++rm) {
        s.Add([&](ByteSink& w) { (w.*op.x)(kModRegister, rm); }, text(RegName(op.rmBank, rm), 0));
      }
    if (op.x)
      for (int rm = 0; rm < 8; ++rm) {
        // In mode 0, r/m 5 would be an absolute address and r/m 4 needs a SIB byte. The expected
        // text below passes base 4 and no index, which prints as plain [esp] for r/m 4 and is
        // ignored for the other registers.
        if (rm == 5 || (rm == 4 && !op.x87)) continue;
        // The x87 form adds the SIB byte of [esp] by itself.
        s.Add([&](ByteSink& w) { (w.*op.x)(kModIndirect, rm); },
              text(Memory(op.ptr, 0, rm, 0, 4, 4, 0), 0));
      }
    // xd has one signature for two meanings, and imm tells which: here its last argument is an
    // immediate, in the other branch a displacement.
    if (op.xd && op.imm != kNoImm) {
      int k = 0;
      for (int value : values)
        for (int rm = 0; rm < 8; ++rm, ++k) {
          // The byte forms leave out INT_MAX and INT_MIN, which one byte cannot hold; the 32-bit
          // forms take the whole list.
          if (op.imm != kImm32 && (value > 255 || value < -128)) continue;
          s.Add([&](ByteSink& w) { (w.*op.xd)(kModRegister, rm, value); },
                text(RegName(op.rmBank, rm), value));
          // With the last argument used for the immediate, nothing is left to supply the SIB byte
          // of r/m 4 or the address of r/m 5.
          if (rm != 4 && rm != 5)
            s.Add([&](ByteSink& w) { (w.*op.xd)(kModIndirect, rm, value); },
                  text(Memory(op.ptr, 0, rm, 0, 4, 0, 0), value));
        }
    } else if (op.xd) {
      for (int rm = 0; rm < 8; ++rm) {
        // As in the register sweep, this overload takes no SIB arguments, so esp cannot be a base
        // here.
        if (rm == 4) continue;
        for (int d : kDisp8s)
          s.Add([&](ByteSink& w) { (w.*op.xd)(kModDisp8, rm, d); },
                text(Memory(op.ptr, 1, rm, 0, 4, 0, d), 0));
        for (int d : kDisp32s)
          s.Add([&](ByteSink& w) { (w.*op.xd)(kModDisp32, rm, d); },
                text(Memory(op.ptr, 2, rm, 0, 4, 0, d), 0));
      }
      for (int d : kAbsolutes)
        s.Add([&](ByteSink& w) { (w.*op.xd)(kModIndirect, 5, d); },
              text(Memory(op.ptr, 0, 5, 0, 4, 0, d), 0));
    }
    SCOPED_TRACE(op.mnemonic);
    s.Check();
  }
}

// These instructions hold the register number in the opcode itself and have no ModRM operand to
// vary, apart from the byte swap at the end, which names two halves of one register.
TEST_F(IA32OperandSweep, RegisterInOpcodeForms) {
  Sweep s;
  for (int r = 0; r < 8; ++r) {
    std::string name = RegName(kR32, r);
    s.Add([&](ByteSink& w) { w.ia32_push(r); }, "push " + name);
    s.Add([&](ByteSink& w) { w.ia32_pop(r); }, "pop " + name);
    s.Add([&](ByteSink& w) { w.ia32_dec(r); }, "dec " + name);
    // Exchanging eax with itself is the one-byte opcode 0x90, which objdump prints as nop.
    s.Add([&](ByteSink& w) { w.ia32_xchg(r); }, r == 0 ? "nop" : "xchg " + name + ",eax");
    s.Add([&](ByteSink& w) { w.ia32_bswap(r); }, "bswap " + name);
    // Negating r gives each register its own immediate, 0xfffffffd for ebx, so a mixed-up register
    // or value shows in the text.
    s.Add([&](ByteSink& w) { w.ia32_mov_imm32(r, -r); },
          "mov " + name + "," + Hex(uint32_t(-r)));
  }
  // Only eax, ecx, edx and ebx have a high byte register. It is numbered four above the low one,
  // so r = 1 expects "xchg cl,ch".
  for (int r = 0; r < 4; ++r)
    s.Add([&](ByteSink& w) { w.ia32_xchg_swap8(r); },
          "xchg " + RegName(kR8, r) + "," + RegName(kR8, r + 4));
  s.Check();
}

}  // namespace
