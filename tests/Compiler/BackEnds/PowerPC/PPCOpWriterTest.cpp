// The PowerPC encoder: every encoder's word, checked against the bytes known
// from the processor manual where given and against the text binutils'
// PowerPC objdump decodes from it; the buffer writer's limits and patching.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Compiler/BackEnds/PowerPC/PPCOpWriter.h"
#include "DisasmOracle.h"
#include "support/AssertCapture.h"

namespace {

// Counts the buffer-full calls instead of ending the process.
class CountingWriter : public PPCOpBufWriter {
 public:
  explicit CountingWriter(unsigned size) : PPCOpBufWriter(size) {}
  // Returning normally lets a test go on after an overflow and look at what the buffer still
  // holds.
  void ppc_BufferFullError() override { ++fullCount; }
  int fullCount = 0;
};

// One encoder call with two expectations. KnownWords compares the bytes where they are given, and
// EveryEncoderDecodesAsIntended compares the text of every row, so a row without bytes has only
// its length checked when objdump is absent.
struct Row {
  char const* call;
  std::function<void(PPCOpBufWriter&)> encode;
  char const* bytes;     // buffer order, most significant first; "" where not pinned
  char const* expected;  // objdump's text for the word at offset 0
};

// The call is used twice: as text, to name the row in failure messages, and as code after "w.", so
// the two cannot drift apart. The lambda captures nothing and can run on any writer.
#define ROW(call, bytes, text) \
  Row { #call, [](PPCOpBufWriter& w) { w.call; }, bytes, text }

// Built on the first call and shared by both table tests. The expected text uses objdump's short
// forms: ppc_srwi(3, 4, 2) is really a rotate left by 30 that keeps bits 2 to 31, yet prints as
// srwi. Branches print their target instead of their distance, and from offset 0 a distance of -8
// wraps to 0xfffffff8.
std::vector<Row> const& Rows() {
  static std::vector<Row> const rows = {
      ROW(ppc_addi(3, 1, 8), "38 61 00 08", "addi r3,r1,8"),
      ROW(ppc_addi(31, 31, -32768), "", "addi r31,r31,-32768"),
      ROW(ppc_la(4, 1, 0x7FFF), "", "addi r4,r1,32767"),
      ROW(ppc_li(0, -1), "38 00 FF FF", "li r0,-1"),
      // An immediate wider than 16 bits keeps its low 16 bits.
      ROW(ppc_li(5, 0x12345), "", "li r5,9029"),
      ROW(ppc_subi(3, 4, 16), "", "addi r3,r4,-16"),
      ROW(ppc_addis(3, 4, 1), "", "addis r3,r4,1"),
      ROW(ppc_lis(12, -1), "", "lis r12,-1"),
      ROW(ppc_mulli(3, 4, -3), "", "mulli r3,r4,-3"),
      ROW(ppc_subfic(3, 4, 0), "", "subfic r3,r4,0"),
      ROW(ppc_cmpli(7, 3, 0xFFFF), "", "cmplwi cr7,r3,65535"),
      ROW(ppc_cmpwi(1, 3, 0), "2C 83 00 00", "cmpwi cr1,r3,0"),
      ROW(ppc_cmpwi(0, 31, -1), "", "cmpwi r31,-1"),
      // ori and oris take the source register first.
      ROW(ppc_ori(4, 3, 0xFFFF), "", "ori r3,r4,65535"),
      ROW(ppc_oris(4, 3, 0x8000), "", "oris r3,r4,32768"),
      ROW(ppc_noop(), "60 00 00 00", "nop"),
      ROW(ppc_xori(3, 4, 1), "", "xori r3,r4,1"),
      ROW(ppc_xoris(3, 4, 0x8000), "", "xoris r3,r4,32768"),
      ROW(ppc_andi(3, 4, 0xFF), "", "andi. r3,r4,255"),
      ROW(ppc_lwz(3, 1, 8), "80 61 00 08", "lwz r3,8(r1)"),
      ROW(ppc_lbz(3, 4, -1), "", "lbz r3,-1(r4)"),
      ROW(ppc_lhz(3, 4, 2), "", "lhz r3,2(r4)"),
      ROW(ppc_lmw(29, 1, -12), "", "lmw r29,-12(r1)"),
      ROW(ppc_lfs(1, 3, 4), "", "lfs f1,4(r3)"),
      ROW(ppc_lfd(31, 1, -8), "", "lfd f31,-8(r1)"),
      ROW(ppc_stw(0, 1, -4), "90 01 FF FC", "stw r0,-4(r1)"),
      ROW(ppc_stwu(1, 1, -64), "", "stwu r1,-64(r1)"),
      ROW(ppc_stb(3, 4, 0), "", "stb r3,0(r4)"),
      ROW(ppc_sth(3, 4, 6), "", "sth r3,6(r4)"),
      ROW(ppc_stmw(13, 1, -76), "", "stmw r13,-76(r1)"),
      ROW(ppc_stfs(2, 3, 0), "", "stfs f2,0(r3)"),
      ROW(ppc_stfd(14, 1, -144), "", "stfd f14,-144(r1)"),
      ROW(ppc_and(3, 4, 5), "", "and r3,r4,r5"),
      ROW(ppc_or(3, 4, 5), "7C 83 2B 78", "or r3,r4,r5"),
      ROW(ppc_or_rc(3, 4, 5), "7C 83 2B 79", "or. r3,r4,r5"),
      ROW(ppc_mr(3, 4), "7C 83 23 78", "mr r3,r4"),
      ROW(ppc_xor(3, 4, 5), "", "xor r3,r4,r5"),
      ROW(ppc_nor(3, 4, 5), "7C 83 28 F8", "nor r3,r4,r5"),
      ROW(ppc_slw(3, 4, 5), "", "slw r3,r4,r5"),
      ROW(ppc_srw(3, 4, 5), "", "srw r3,r4,r5"),
      ROW(ppc_sraw(3, 4, 5), "", "sraw r3,r4,r5"),
      ROW(ppc_srawi(3, 4, 31), "", "srawi r3,r4,31"),
      ROW(ppc_cntlzw(3, 4), "", "cntlzw r3,r4"),
      ROW(ppc_extsb(3, 4), "", "extsb r3,r4"),
      ROW(ppc_extsh(3, 4), "", "extsh r3,r4"),
      ROW(ppc_cmpw(0, 3, 4), "7C 03 20 00", "cmpw r3,r4"),
      ROW(ppc_cmpl(6, 3, 4), "", "cmplw cr6,r3,r4"),
      ROW(ppc_lwzx(3, 4, 5), "", "lwzx r3,r4,r5"),
      ROW(ppc_lwzux(3, 4, 5), "", "lwzux r3,r4,r5"),
      ROW(ppc_lbzx(3, 4, 5), "", "lbzx r3,r4,r5"),
      ROW(ppc_lhzx(3, 4, 5), "", "lhzx r3,r4,r5"),
      ROW(ppc_lwbrx(3, 4, 5), "", "lwbrx r3,r4,r5"),
      ROW(ppc_lhbrx(3, 4, 5), "", "lhbrx r3,r4,r5"),
      ROW(ppc_lfsx(1, 4, 5), "", "lfsx f1,r4,r5"),
      ROW(ppc_lfdx(1, 4, 5), "", "lfdx f1,r4,r5"),
      ROW(ppc_stwx(3, 4, 5), "", "stwx r3,r4,r5"),
      ROW(ppc_stwux(1, 1, 0), "", "stwux r1,r1,r0"),
      ROW(ppc_stbx(3, 4, 5), "", "stbx r3,r4,r5"),
      ROW(ppc_sthx(3, 4, 5), "", "sthx r3,r4,r5"),
      ROW(ppc_stfsx(1, 4, 5), "", "stfsx f1,r4,r5"),
      ROW(ppc_stfdx(1, 4, 5), "", "stfdx f1,r4,r5"),
      ROW(ppc_mflr(0), "7C 08 02 A6", "mflr r0"),
      ROW(ppc_mtlr(0), "7C 08 03 A6", "mtlr r0"),
      ROW(ppc_mtctr(12), "7D 89 03 A6", "mtctr r12"),
      ROW(ppc_mfcr(12), "7D 80 00 26", "mfcr r12"),
      ROW(ppc_mtcr(12), "7D 8F F1 20", "mtcr r12"),
      ROW(ppc_tw(4, 3, 4), "", "tweq r3,r4"),
      ROW(ppc_trap(), "7F E0 00 08", "trap"),
      ROW(ppc_fcmpu(0, 1, 2), "FC 01 10 00", "fcmpu cr0,f1,f2"),
      ROW(ppc_fcmpo(7, 1, 2), "", "fcmpo cr7,f1,f2"),
      ROW(ppc_fneg(1, 2), "", "fneg f1,f2"),
      ROW(ppc_fmr(1, 2), "", "fmr f1,f2"),
      ROW(ppc_fctiw(0, 1), "", "fctiw f0,f1"),
      ROW(ppc_fctiwz(0, 1), "FC 00 08 1E", "fctiwz f0,f1"),
      ROW(ppc_frsp(0, 1), "FC 00 08 18", "frsp f0,f1"),
      ROW(ppc_blr(), "4E 80 00 20", "blr"),
      ROW(ppc_bctr(), "4E 80 04 20", "bctr"),
      ROW(ppc_bctrl(), "4E 80 04 21", "bctrl"),
      ROW(ppc_bcctr(12, 2), "", "beqctr"),
      ROW(ppc_bcctrl(4, 1), "", "blectrl"),
      ROW(ppc_add(3, 4, 5), "7C 64 2A 14", "add r3,r4,r5"),
      ROW(ppc_addc(3, 4, 5), "", "addc r3,r4,r5"),
      ROW(ppc_adde(3, 4, 5), "", "adde r3,r4,r5"),
      ROW(ppc_mullw(3, 4, 5), "", "mullw r3,r4,r5"),
      ROW(ppc_mulhwu(3, 4, 5), "", "mulhwu r3,r4,r5"),
      ROW(ppc_divw(3, 4, 5), "", "divw r3,r4,r5"),
      ROW(ppc_divwu(3, 4, 5), "", "divwu r3,r4,r5"),
      ROW(ppc_subf(3, 4, 5), "7C 64 28 50", "subf r3,r4,r5"),
      ROW(ppc_subfc(3, 4, 5), "", "subfc r3,r4,r5"),
      ROW(ppc_subfe(3, 4, 5), "", "subfe r3,r4,r5"),
      ROW(ppc_subfze(3, 4), "", "subfze r3,r4"),
      ROW(ppc_neg(3, 4), "", "neg r3,r4"),
      ROW(ppc_rlwinm(3, 4, 5, 6, 7), "", "rlwinm r3,r4,5,6,7"),
      ROW(ppc_slwi(3, 4, 2), "54 83 10 3A", "slwi r3,r4,2"),
      ROW(ppc_srwi(3, 4, 2), "54 83 F0 BE", "srwi r3,r4,2"),
      ROW(ppc_clrrwi(3, 4, 2), "", "clrrwi r3,r4,2"),
      ROW(ppc_fadd(1, 2, 3), "FC 22 18 2A", "fadd f1,f2,f3"),
      ROW(ppc_fsub(1, 2, 3), "", "fsub f1,f2,f3"),
      ROW(ppc_fdiv(1, 2, 3), "", "fdiv f1,f2,f3"),
      ROW(ppc_fmul(1, 2, 3), "FC 22 00 F2", "fmul f1,f2,f3"),
      ROW(ppc_fsel(1, 2, 3, 4), "FC 22 20 EE", "fsel f1,f2,f3,f4"),
      ROW(ppc_b(-8), "4B FF FF F8", "b 0xfffffff8"),
      // The low two bits of a distance are dropped.
      ROW(ppc_b(6), "48 00 00 04", "b 0x4"),
      ROW(ppc_ba(0x100), "", "ba 0x100"),
      ROW(ppc_bl(0), "48 00 00 01", "bl 0x0"),
      ROW(ppc_bla(0x1000), "", "bla 0x1000"),
      ROW(ppc_bc(12, 2, 8), "", "beq 0x8"),
      ROW(ppc_bc(4, 0, -4), "", "bge 0xfffffffc"),
      ROW(ppc_bdnz(-40), "42 00 FF D8", "bdnz 0xffffffd8"),
  };
  return rows;
}

// Spells the written bytes as Row::bytes does, in upper-case pairs with single spaces between, so
// that the two compare as plain strings.
std::string HexBytes(PPCOpBufWriter const& w) {
  std::string s;
  // Room for a space, two digits and the terminating zero.
  char buf[4];
  for (unsigned i = 0; i < w.Length(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", w.Buffer()[i]);
    s += buf;
  }
  return s;
}

TEST(PPCEncoder, KnownWords) {
  for (Row const& r : Rows()) {
    // The buffer holds exactly one word, so an encoder that wrote a second one would run into the
    // buffer-full handler.
    PPCOpBufWriter w(4);
    r.encode(w);
    // A wrong length ends the test, while a wrong word below is only recorded and the remaining
    // rows still run.
    ASSERT_EQ(w.Length(), 4u) << r.call;
    if (*r.bytes) {
      EXPECT_EQ(HexBytes(w), r.bytes) << r.call;
    }
  }
}

TEST(PPCEncoder, EveryEncoderDecodesAsIntended) {
  std::string objdump = FindOnPath("powerpc-linux-gnu-objdump");
  // Without the disassembler the test is skipped, not failed; KnownWords still covers the rows
  // with pinned bytes.
  if (objdump.empty())
    GTEST_SKIP() << "powerpc-linux-gnu-objdump (binutils-powerpc-linux-gnu) not found on PATH";
  // Each word is disassembled in a run of its own. It therefore sits at offset 0, which the branch
  // rows rely on: ppc_bdnz(-40) must print 0xffffffd8.
  for (Row const& r : Rows()) {
    PPCOpBufWriter w(4);
    r.encode(w);
    std::vector<uint8_t> bytes(w.Buffer(), w.Buffer() + w.Length());
    std::vector<DisasmLine> lines;
    std::string error;
    ASSERT_TRUE(RunDisassembler(objdump, "-D -b binary -m powerpc:common -EB", bytes, &lines,
                                &error))
        << error;
    // This has to be fatal, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << r.call;
    EXPECT_EQ(lines[0].text, r.expected) << r.call;
  }
}

using Bytes = std::vector<uint8_t>;

// Copies up to Length(), not up to the capacity, so unused room never enters a comparison.
Bytes Contents(PPCOpBufWriter const& w) { return Bytes(w.Buffer(), w.Buffer() + w.Length()); }

TEST(PPCEncoder, FieldsAreMaskedToTheirWidths) {
  PPCOpBufWriter w(16);
  // Each operand has a bit above its field. 64 + 14 in six bits leaves 14, 32 + 3 in five bits
  // leaves 3, and 0x10008 in sixteen bits leaves 8, which gives 38 61 00 08. An unmasked bit would
  // spill into the neighbouring field.
  w.ppc_FormD(64 + 14, 32 + 3, 32 + 1, 0x10008);   // addi r3,r1,8 with every field too wide
  // The source register comes first here, so 36 becomes r4 and 35 becomes r3. The extended opcode
  // has ten bits, and 0x400 + 444 falls back to 444.
  w.ppc_FormX(31, 36, 35, 37, 0x400 + 444, false); // or r3,r4,r5
  // The extended opcode is one bit narrower in this form, as the bit above it is the overflow
  // flag; that is why the excess is 0x200 and not 0x400.
  w.ppc_FormXO(31, 35, 36, 37, false, 0x200 + 266, false);  // add r3,r4,r5
  // The shift 34 becomes 2, the mask start 32 becomes 0 and the mask end 61 becomes 29: a rotate
  // by 2 that keeps bits 0 to 29, which is slwi by 2.
  w.ppc_FormM(21, 36, 35, 34, 32, 61, false);      // slwi r3,r4,2
  EXPECT_EQ(HexBytes(w), "38 61 00 08 7C 83 2B 78 7C 64 2A 14 54 83 10 3A");
}

// A word of 4 bytes and two single bytes fill the six exactly without a call to the handler. The
// byte and the word after them are each refused, which makes two calls, and neither leaves a trace
// in the contents.
TEST(PPCOpBufWriter, FillsExactlyAndDropsWhatDoesNotFitWhole) {
  CountingWriter six(6);
  six.ppc_noop();
  six.ppc_Write8(0xAB);
  six.ppc_Write8(0xCD);
  EXPECT_EQ(six.fullCount, 0);
  six.ppc_Write8(0xEF);
  six.ppc_blr();
  EXPECT_EQ(six.fullCount, 2);
  EXPECT_EQ(Contents(six), (Bytes{0x60, 0, 0, 0, 0xAB, 0xCD}));

  CountingWriter seven(7);
  seven.ppc_noop();
  seven.ppc_blr();  // 3 bytes left: the word is refused and they stay free
  EXPECT_EQ(seven.fullCount, 1);
  EXPECT_EQ(seven.Length(), 4u);
  // A refused word does not close the buffer: three single bytes still fit behind the first word,
  // and the count stays at 1.
  for (int i = 1; i <= 3; ++i) seven.ppc_Write8(uint8_t(i));
  EXPECT_EQ(seven.fullCount, 1);
  EXPECT_EQ(Contents(seven), (Bytes{0x60, 0, 0, 0, 1, 2, 3}));
}

TEST(PPCOpBufWriter, DefaultHandlerReportsABrokenInvariant) {
  // The capture is set up before the writer can fail, so that the failure can be caught below as
  // AssertionFired.
  AssertCapture capture;
  PPCOpBufWriter w(4);
  w.ppc_noop();
  try {
    w.ppc_Write8(0);
    // Reached only if the write returned normally.
    FAIL() << "no assertion";
  } catch (AssertionFired const& e) {
    EXPECT_EQ(e.expression, "PPCOpWriter buffer full");
  }
  // The full state lasts: a second write reports again, and neither refused write moves the
  // length.
  EXPECT_THROW(w.ppc_noop(), AssertionFired);
  EXPECT_EQ(w.Length(), 4u);
}

TEST(PPCOpBufWriter, PatchesAndReadsBackBigEndian) {
  PPCOpBufWriter w(16);
  w.ppc_noop();
  // A branch with distance 0 holds the place at offset 4 until Set32 overwrites it with the word
  // for a distance of -8.
  w.ppc_b(0);
  w.Set32(4, 0x4BFFFFF8);
  EXPECT_EQ(w.Get32(4), 0x4BFFFFF8ul);
  // Touches only bytes 2 and 3, the low half of the first word: -4 is stored as FF FC and 60 00
  // before it stays.
  w.Set16(2, -4);
  EXPECT_EQ(Contents(w), (Bytes{0x60, 0, 0xFF, 0xFC, 0x4B, 0xFF, 0xFF, 0xF8}));
  unsigned char const* start = w.Buffer();
  // Reset sets the length back to zero but keeps the same storage, so the next word lands at
  // offset 0 again.
  w.Reset();
  EXPECT_EQ(w.Length(), 0u);
  EXPECT_EQ(w.Buffer(), start);
  w.ppc_blr();
  EXPECT_EQ(w.Get32(0), 0x4E800020ul);
}

// Patches and reads are bounded by the 8 bytes written, not by the capacity of 16. A 4-byte access
// at 6 would end at 10, a 2-byte one at 7 would end at 9, and a 4-byte read at 5 would also end at
// 9.
TEST(PPCOpBufWriter, MisusesAreBrokenInvariants) {
  AssertCapture capture;
  PPCOpBufWriter w(16);
  w.ppc_noop();
  w.ppc_noop();
  EXPECT_THROW(w.Set32(8, 0), AssertionFired);   // at Length()
  EXPECT_THROW(w.Set32(6, 0), AssertionFired);   // would run past Length()
  EXPECT_THROW(w.Set16(7, 0), AssertionFired);
  EXPECT_THROW(w.Get32(5), AssertionFired);
  // A clear count of 32 would leave no bits of the word, so the largest one accepted is below
  // that. The contents check that follows shows that no word was written.
  EXPECT_THROW(w.ppc_clrrwi(3, 4, 32), AssertionFired);
  EXPECT_EQ(Contents(w), (Bytes{0x60, 0, 0, 0, 0x60, 0, 0, 0}));
}

}  // namespace
