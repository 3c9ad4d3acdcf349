// Encoder field writers, range and shape assertions, and IA32OpBufWriter.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/AssertCapture.h"
#include "ObjdumpOracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the IA-32 encoder byte by byte, running tables of encoder calls against a ByteSink and
// comparing what was written. Encode gives one call a fresh sink, so an expected list covers that
// call alone. The misuse table reverses the question: the call has to raise AssertionFired, and
// the sink must hold just the fields written before the bad one. The IA32OpBufWriter tests use
// buffers of a few bytes to reach the full-buffer path. The last tests compare the positions the
// writer reports for 32-bit fields with positions found in the bytes.
Bytes Encode(std::function<void(ByteSink&)> const& f) {
  ByteSink w;
  f(w);
  return w.bytes;
}

struct BytesCase {
  char const* what;
  std::function<void(ByteSink&)> encode;
  Bytes expected;
};

// The call's own text becomes the failure label, and the variadic part lets the byte list contain
// commas. The lambda captures nothing, so the arguments must be constants.
#define CASE(call, ...) \
  BytesCase { #call, [](ByteSink& w) { w.call; }, Bytes{__VA_ARGS__} }

// ModRM and SIB pack three fields as 2, 3 and 3 bits: ModRM (1, 2, 5) is 0x40 + 0x10 + 5 = 0x55,
// and SIB (3, 4, 5) is 0xC0 + 0x20 + 5 = 0xE5. The first argument of ia32_WriteDisplacement is the
// mod value: 1 gives one signed byte, while 0 and 2 give four bytes, lowest first, so -2 becomes
// FE FF FF FF.
TEST(IA32FieldWriters, WriteTheFieldsInOrder) {
  BytesCase const cases[] = {
      CASE(ia32_WriteOpcode(0), 0x00),
      CASE(ia32_WriteOpcode(255), 0xFF),
      CASE(ia32_WriteOpcode(0x0F, 0xAF), 0x0F, 0xAF),
      CASE(ia32_WriteOpcode(0xF2, 0x0F, 0x10), 0xF2, 0x0F, 0x10),
      CASE(ia32_WriteRegisterOpcode(0x50, 7), 0x57),
      CASE(ia32_WriteRegisterOpcode(0xB8, 0), 0xB8),
      CASE(ia32_WriteModRM(3, 7, 7), 0xFF),
      CASE(ia32_WriteModRM(1, 2, 5), 0x55),
      CASE(ia32_WriteSIB(3, 4, 5), 0xE5),
      CASE(ia32_WriteSIB(0, 4, 4), 0x24),
      CASE(ia32_WriteDisplacement(1, 127), 0x7F),
      CASE(ia32_WriteDisplacement(1, -128), 0x80),
      CASE(ia32_WriteDisplacement(0, 128), 0x80, 0x00, 0x00, 0x00),
      CASE(ia32_WriteDisplacement(2, -2), 0xFE, 0xFF, 0xFF, 0xFF),
      CASE(ia32_WriteDisplacement(2, INT_MIN), 0x00, 0x00, 0x00, 0x80),
  };
  for (auto const& c : cases) EXPECT_EQ(Encode(c.encode), c.expected) << c.what;
}

// The encodings the code generator relies on most, byte for byte.
TEST(IA32Encoders, KnownEncodings) {
  // In the first case the ModRM byte 0x45 is mod 1, register 0, rm 5, and -4 follows as 0xFC. Base
  // 4 in ia32_fld32 brings an extra SIB byte 0x24, which base 3 does not need. In ia32_or_imm16
  // the value 4660 is 0x1234, stored as 34 12 after the 0x66 operand-size prefix.
  BytesCase const cases[] = {
      CASE(ia32_mov(kModDisp8, 0, 5, -4), 0x8B, 0x45, 0xFC),
      CASE(ia32_mov(kModDisp32, 0, 5, 256), 0x8B, 0x85, 0x00, 0x01, 0x00, 0x00),
      CASE(ia32_mov(kModIndirect, 0, 5, 0), 0x8B, 0x05, 0x00, 0x00, 0x00, 0x00),
      CASE(ia32_fld32(kModIndirect, 4), 0xD9, 0x04, 0x24),
      CASE(ia32_fld32(kModIndirect, 3), 0xD9, 0x03),
      CASE(ia32_fld32(kModDisp8, 5, -8), 0xD9, 0x45, 0xF8),
      CASE(ia32_sub_imm32(kModRegister, 4, 12), 0x81, 0xEC, 0x0C, 0x00, 0x00, 0x00),
      CASE(ia32_add_imm8_se(kModRegister, 2, 16), 0x83, 0xC2, 0x10),
      CASE(ia32_bswap(2), 0x0F, 0xCA),
      CASE(ia32_xchg_swap8(0), 0x86, 0xE0),
      CASE(ia32_mov16(kModRegister, 0, 1), 0x66, 0x8B, 0xC1),
      CASE(ia32_mov_imm32(1, 5), 0xB9, 0x05, 0x00, 0x00, 0x00),
      CASE(ia32_loop(-2), 0xE2, 0xFE),
      CASE(ia32_or_imm16(kModIndirect, 4, 0, 4, 4, 4660), 0x66, 0x81, 0x0C, 0x24, 0x34, 0x12),
      CASE(ia32_push(kModDisp8, 5, 8), 0xFF, 0x75, 0x08),
      CASE(ia32_pop(kModDisp8, 5, -8), 0x8F, 0x45, 0xF8),
      // The 8-bit immediates keep only the low byte.
      CASE(ia32_cmp_imm8(kModRegister, 0, 0x1FF), 0x80, 0xF8, 0xFF),
      CASE(ia32_and_imm8_se(kModRegister, 0, -1), 0x83, 0xE0, 0xFF),
  };
  for (auto const& c : cases) EXPECT_EQ(Encode(c.encode), c.expected) << c.what;
  // Both names stand for the same condition, so they are compared with each other rather than with
  // a byte list.
  EXPECT_EQ(Encode([](ByteSink& w) { w.ia32_jnz(-6); }),
            Encode([](ByteSink& w) { w.ia32_jne(-6); }));
}

struct MisuseCase {
  char const* what;
  std::function<void(ByteSink&)> encode;
  Bytes writtenBefore;  // bytes that precede the failing field
};

// With nothing after the call the expected list is empty, which states that the assertion fires
// before any byte is written.
#define MISUSE(call, ...) \
  MisuseCase { #call, [](ByteSink& w) { w.call; }, Bytes{__VA_ARGS__} }

// A field is checked when its turn comes, so the fields ahead of it are already in the sink. In
// the case with displacement 200, opcode 8B, ModRM 44 (mod 1, rm 4) and SIB 08 (index 1, base 0)
// are written, and then 200 fails the one-byte range. A change to the order of checks and writes
// in the encoder therefore shows up here.
TEST(IA32Encoders, RangeAndShapeViolationsAssert) {
  MisuseCase const cases[] = {
      // Field ranges.
      MISUSE(ia32_WriteOpcode(256)),
      MISUSE(ia32_WriteOpcode(-1)),
      MISUSE(ia32_WriteOpcode(1, 256)),
      MISUSE(ia32_WriteOpcode(1, 2, 256)),  // nothing of the three is written
      MISUSE(ia32_WriteOpcode(-1, 2, 3)),
      MISUSE(ia32_WriteRegisterOpcode(0x49, 1)),
      MISUSE(ia32_WriteRegisterOpcode(0x100, 0)),
      MISUSE(ia32_WriteRegisterOpcode(0x50, 8)),
      MISUSE(ia32_WriteModRM(4, 0, 0)),
      MISUSE(ia32_WriteModRM(3, 8, 0)),
      MISUSE(ia32_WriteModRM(3, 0, -1)),
      MISUSE(ia32_WriteSIB(4, 0, 0)),
      MISUSE(ia32_WriteSIB(0, 8, 0)),
      MISUSE(ia32_WriteSIB(0, 0, 8)),
      MISUSE(ia32_WriteDisplacement(1, 128)),
      MISUSE(ia32_WriteDisplacement(1, -129)),
      MISUSE(ia32_WriteDisplacement(3, 0)),
      MISUSE(ia32_loop(-129)),
      MISUSE(ia32_loop(128)),
      MISUSE(ia32_jg8(128)),
      MISUSE(ia32_je8(-129)),
      MISUSE(ia32_xchg_swap8(4)),
      MISUSE(ia32_xchg_swap8(-1)),
      MISUSE(ia32_push(8)),
      MISUSE(ia32_mov_imm32(8, 0)),
      MISUSE(ia32_bswap(8), 0x0F),
      MISUSE(ia32_mov(kModRegister, 8, 0), 0x8B),
      MISUSE(ia32_movsd(kModRegister, 0, 8), 0xF2, 0x0F, 0x10),
      // Register form: memory without SIB or displacement only.
      MISUSE(ia32_mov(kModIndirect, 0, 4), 0x8B),   // [ESP] needs a SIB byte
      MISUSE(ia32_mov(kModIndirect, 0, 5), 0x8B),   // absolute address needs its disp32
      MISUSE(ia32_mov(kModDisp8, 0, 0), 0x8B),   // mod 1 needs a displacement
      MISUSE(ia32_add(kModDisp32, 0, 0), 0x03),
      MISUSE(ia32_not(kModIndirect, 5), 0xF7),
      MISUSE(ia32_add_imm32(kModDisp8, 0, 1), 0x81),
      // Displacement form.
      MISUSE(ia32_mov(kModIndirect, 0, 0, 0), 0x8B),  // mod 0 has a displacement only at rm 5
      MISUSE(ia32_mov(kModDisp8, 0, 4, 8), 0x8B),  // rm 4 would need a SIB byte
      MISUSE(ia32_lea(kModRegister, 0, 1, 0), 0x8D, 0xC1),  // mod 3: no displacement
      MISUSE(ia32_push(kModDisp32, 4, 0), 0xFF),
      MISUSE(ia32_mov(kModDisp8, 0, 5, 128), 0x8B, 0x45),
      // Indexed forms.
      MISUSE(ia32_mov(kModDisp8, 0, 4, 0, 4, 4), 0x8B),     // mod 1 carries a displacement
      MISUSE(ia32_mov(kModIndirect, 0, 0, 0, 4, 4), 0x8B),     // rm 0 has no SIB byte
      MISUSE(ia32_mov(kModIndirect, 0, 4, 0, 1, 5), 0x8B),     // base 5 at mod 0 needs disp32
      MISUSE(ia32_or_imm16(kModDisp8, 4, 0, 4, 4, 1), 0x66, 0x81),
      MISUSE(ia32_mov(kModIndirect, 0, 4, 0, 1, 0, 8), 0x8B),  // mod 0 with a base: no displacement
      MISUSE(ia32_mov(kModDisp8, 0, 5, 0, 1, 0, 8), 0x8B),  // rm 5 has no SIB byte
      MISUSE(ia32_mov(kModRegister, 0, 4, 0, 1, 0, 8), 0x8B),
      MISUSE(ia32_mov(kModDisp8, 0, 4, 4, 1, 0, 8), 0x8B, 0x44),
      MISUSE(ia32_mov(kModDisp8, 0, 4, 0, 1, 0, 200), 0x8B, 0x44, 0x08),
      // x87: the two-argument forms are [reg] only, the displacement forms write no SIB.
      MISUSE(ia32_fld32(kModDisp8, 0), 0xD9),
      MISUSE(ia32_fld64(kModIndirect, 5), 0xDD),
      MISUSE(ia32_fild(kModRegister, 0), 0xDB),
      MISUSE(ia32_fstp64(kModDisp8, 4, 8), 0xDD),
      MISUSE(ia32_fld32(kModIndirect, 4, 0), 0xD9),
      MISUSE(ia32_fstp32(kModIndirect, 0, 0), 0xD9),
  };
  AssertCapture capture;
  for (auto const& c : cases) {
    // The sink lives outside the EXPECT_THROW statement, so its bytes can still be read after the
    // exception has unwound the call.
    ByteSink w;
    EXPECT_THROW(c.encode(w), AssertionFired) << c.what;
    EXPECT_EQ(w.bytes, c.writtenBefore) << c.what;
  }
}

TEST(IA32Encoders, AssertionNamesTheEncoderSource) {
  AssertCapture capture;
  ByteSink w;
  // A try block is used instead of EXPECT_THROW because the fields of the exception are examined.
  // FAIL returns from the test, so a call that does not assert cannot pass unnoticed.
  try {
    w.ia32_WriteDisplacement(1, 128);
    FAIL() << "no assertion";
  } catch (AssertionFired const& e) {
    EXPECT_NE(e.file.find("IA32OpWriter.cpp"), std::string::npos) << e.file;
    EXPECT_GT(e.line, 0);
  }
}

// Four bytes and then one fill the five-byte buffer exactly, lowest byte first. The sixth byte
// must be refused with the length left at 5.
TEST(IA32OpBufWriter, FillsExactlyAndReportsAFullBuffer) {
  AssertCapture capture;
  IA32OpBufWriter w(5);
  w.ia32_Write32(0x04030201);
  w.ia32_Write8(0x05);
  // This is an ASSERT because the next line reads five bytes from the buffer, which makes sense
  // only if five were written.
  ASSERT_EQ(w.ia32_Length(), 5u);
  EXPECT_EQ(Bytes(w.ia32_Buffer(), w.ia32_Buffer() + 5), (Bytes{1, 2, 3, 4, 5}));
  try {
    w.ia32_Write8(6);
    FAIL() << "no assertion";
  } catch (AssertionFired const& e) {
    EXPECT_EQ(e.expression, "IA32OpWriter buffer full");
  }
  EXPECT_EQ(w.ia32_Length(), 5u);
}

// Two 16-bit writes use 4 of the 5 bytes. The next 16-bit write needs 2 where 1 is left, and it
// must not store its low half. The single byte written afterwards proves that the free place is
// still usable.
TEST(IA32OpBufWriter, AWriteThatDoesNotFitIsDroppedWhole) {
  AssertCapture capture;
  IA32OpBufWriter w(5);
  w.ia32_Write16(0x0201);
  w.ia32_Write16(0x0403);
  EXPECT_THROW(w.ia32_Write16(0x0605), AssertionFired);
  EXPECT_THROW(w.ia32_Write32(0), AssertionFired);
  EXPECT_EQ(w.ia32_Length(), 4u);  // the last byte stays free
  w.ia32_Write8(0x05);
  EXPECT_EQ(Bytes(w.ia32_Buffer(), w.ia32_Buffer() + 5), (Bytes{1, 2, 3, 4, 5}));
}

// A handler that returns lets encoding go on with the value missing.
class CountingBufWriter : public IA32OpBufWriter {
 public:
  explicit CountingBufWriter(unsigned size) : IA32OpBufWriter(size) {}
  // Counting instead of asserting means the test that uses this class needs no AssertCapture.
  void ia32_BufferFullError() override { ++fullCount; }
  int fullCount = 0;
};

// The opcode B8 takes one of the four bytes, and the 4-byte value does not fit in the remaining
// three, so the handler runs once. The two one-byte instructions after it still fit, giving a
// length of 3.
TEST(IA32OpBufWriter, OverriddenHandlerMayReturn) {
  CountingBufWriter w(4);
  w.ia32_mov_imm32(0, 0x11223344);  // B8, then a 32-bit value that cannot fit
  w.ia32_nop();
  w.ia32_ret_near();
  EXPECT_EQ(w.fullCount, 1);
  EXPECT_EQ(Bytes(w.ia32_Buffer(), w.ia32_Buffer() + w.ia32_Length()),
            (Bytes{0xB8, 0x90, 0xC3}));
  // With a capacity of zero even the first byte is refused, and the length stays 0.
  CountingBufWriter empty(0);
  empty.ia32_int3();
  EXPECT_EQ(empty.fullCount, 1);
  EXPECT_EQ(empty.ia32_Length(), 0u);
}

// The encoder says where each instruction's 32-bit field lies; the field is
// found here by its value among the bytes written.
TEST(IA32FieldPlaces, DisplacementAndImmediateAreCountedFromTheEnd) {
  // The four bytes 44 33 22 11 all differ, so the search cannot match at a shifted position. Being
  // constexpr, the constant can be used in the lambdas below without a capture.
  constexpr int kMark = 0x11223344;
  struct Case {
    char const* what;
    std::function<void(ByteSink&)> encode;
    bool displacement;  // else the immediate
  } const cases[] = {
      {"mov eax, [abs]", [](ByteSink& w) { w.ia32_mov(kModIndirect, 0, 5, kMark); }, true},
      {"mov [abs], ecx", [](ByteSink& w) { w.ia32_mov_store(kModIndirect, 1, 5, kMark); }, true},
      {"mov dx, [abs]", [](ByteSink& w) { w.ia32_mov16(kModIndirect, 2, 5, kMark); }, true},
      {"mov [abs], bx", [](ByteSink& w) { w.ia32_mov16_store(kModIndirect, 3, 5, kMark); }, true},
      {"mov al, [abs]", [](ByteSink& w) { w.ia32_mov8(kModIndirect, 0, 5, kMark); }, true},
      {"movss xmm1, [abs]", [](ByteSink& w) { w.ia32_movss(kModIndirect, 1, 5, kMark); }, true},
      {"mov eax, [ebx+disp32]", [](ByteSink& w) { w.ia32_mov(kModDisp32, 0, 3, kMark); }, true},
      {"mov eax, [esi*4+disp32]", [](ByteSink& w) { w.ia32_mov(kModIndirect, 0, 4, 2, 6, 5, kMark); }, true},
      {"mov edi, imm32", [](ByteSink& w) { w.ia32_mov_imm32(7, kMark); }, false},
      {"push imm32", [](ByteSink& w) { w.ia32_push_imm32(kMark); }, false},
      {"add ecx, imm32", [](ByteSink& w) { w.ia32_add_imm32(kModRegister, 1, kMark); }, false},
      {"call rel32", [](ByteSink& w) { w.ia32_call_disp32(kMark); }, false},
      {"je rel32", [](ByteSink& w) { w.ia32_je(kMark); }, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSink w;
    w.ia32_nop();  // an instruction before counts for nothing
    size_t start = w.bytes.size();
    c.encode(w);
    Bytes const& b = w.bytes;
    size_t at = start;
    // The bound is tested first, so the four reads stay inside the vector. If the mark is absent,
    // the loop stops with at + 4 past the end, and the ASSERT below reports it.
    while (at + 4 <= b.size() && !(b[at] == 0x44 && b[at + 1] == 0x33 && b[at + 2] == 0x22 && b[at + 3] == 0x11))
      ++at;
    ASSERT_LE(at + 4, b.size());
    // The distance runs from the first byte of the field to the end of the instruction. For mov
    // eax, [abs] the bytes are 90 8B 05 44 33 22 11: the size is 7, the field is at 3, and the
    // result is 4.
    unsigned expected = unsigned(b.size() - at);
    EXPECT_EQ(c.displacement ? w.ia32_DisplacementFromEnd() : w.ia32_Immediate32FromEnd(), expected);
  }
}

// Only 32-bit fields count, so a one-byte displacement is reported as no displacement at all.
TEST(IA32FieldPlaces, AskingForAFieldTheInstructionLacksIsABrokenInvariant) {
  AssertCapture capture;
  ByteSink w;
  w.ia32_mov(kModDisp8, 0, 5, 8);  // mov eax, [ebp+8]: a disp8
  EXPECT_THROW(w.ia32_DisplacementFromEnd(), AssertionFired);
  EXPECT_THROW(w.ia32_Immediate32FromEnd(), AssertionFired);
  // Reusing the sink shows that the answers concern the latest instruction: the immediate is now
  // found, 4 bytes from the end, while the displacement is still refused.
  w.ia32_mov_imm32(0, 1);
  EXPECT_THROW(w.ia32_DisplacementFromEnd(), AssertionFired);
  EXPECT_EQ(w.ia32_Immediate32FromEnd(), 4u);
}

}  // namespace
