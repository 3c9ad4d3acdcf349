// Snippets whose operand order is easy to misread, executed in place: the
// encoder's bytes are copied into executable memory and called as C functions.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>

#include "ObjdumpOracle.h"

namespace {

// Builds tiny machine-code functions and calls them, so the processor itself judges whether an
// encoder's operands come in the expected order. A Snippet runs a callback that writes
// instructions into a ByteSink, copies the bytes into its own memory mapping and hands the address
// out as a typed function pointer. The bodies run Enter first and Leave last; the integer table
// puts LoadArgs and one operation between them. The constants are the IA-32 register numbers, so
// the process has to run as 32-bit code with cdecl calls.
constexpr int EAX = 0, ECX = 1, EDX = 2, ESP = 4, EBP = 5;

// Executable copy of one snippet; freed with the object.
class Snippet {
 public:
  explicit Snippet(std::function<void(ByteSink&)> const& body) {
    ByteSink w;
    body(w);
    mSize = w.bytes.size();
    // An empty body gives size 0, which mmap refuses, so the object then reports Ok() as false.
    mCode = mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mCode == MAP_FAILED) {
      mCode = nullptr;
      return;
    }
    std::memcpy(mCode, w.bytes.data(), mSize);
    // The pages are writable during the copy and executable afterwards, never both at once. If the
    // switch fails, the mapping is released here and the null pointer keeps the destructor from
    // unmapping it again.
    if (mprotect(mCode, mSize, PROT_READ | PROT_EXEC) != 0) {
      munmap(mCode, mSize);
      mCode = nullptr;
    }
  }
  ~Snippet() {
    if (mCode) munmap(mCode, mSize);
  }
  template <typename F>
  F As() const {
    // F has to be a cdecl function pointer matching the body's arguments, and the result may be
    // called only while this Snippet lives.
    return reinterpret_cast<F>(mCode);
  }
  bool Ok() const { return mCode != nullptr; }

 private:
  void* mCode = nullptr;
  size_t mSize = 0;
};

// cdecl prologue: EBP frame, first argument at [EBP+8], second at [EBP+12].
void Enter(ByteSink& w) {
  // With the old EBP pushed, [EBP] holds it and [EBP+4] the return address, which is why arguments
  // start at [EBP+8].
  w.ia32_push(EBP);
  w.ia32_mov(kModRegister, EBP, ESP);
}
// ESP is not restored from EBP, so a body must give back whatever stack it took before this pop;
// otherwise EBP and the return address are read from the wrong place.
void Leave(ByteSink& w) {
  w.ia32_pop(EBP);
  w.ia32_ret_near();
}
// EAX <- first int argument, ECX <- second.
void LoadArgs(ByteSink& w) {
  // The destination register comes first here. Both loads go through EBP, so Enter must have run.
  w.ia32_mov(kModDisp8, EAX, EBP, 8);
  w.ia32_mov(kModDisp8, ECX, EBP, 12);
}

using IntBinop = int (*)(int, int);

// An operation may freely change EAX, ECX and EDX, which cdecl leaves to the callee; the cases
// save no other register.
struct IntCase {
  char const* what;
  std::function<void(ByteSink&)> op;  // on EAX (first) and ECX (second), result in EAX
  int a, b, expected;
};

TEST(IA32Execution, IntegerOperandOrder) {
  IntCase const cases[] = {
      {"sub eax,ecx", [](ByteSink& w) { w.ia32_sub(kModRegister, EAX, ECX); }, 10, 3, 7},
      {"sub ecx,eax",
       [](ByteSink& w) {
         // ECX becomes 3 - 10 = -7, then moves to EAX, where the caller looks for an int result.
         w.ia32_sub(kModRegister, ECX, EAX);
         w.ia32_mov(kModRegister, EAX, ECX);
       },
       10, 3, -7},
      {"mov_store ecx<-eax",
       [](ByteSink& w) {
         w.ia32_mov_store(kModRegister, EAX, ECX);
         w.ia32_sub(kModRegister, EAX, ECX);
       },
       5, 9, 0},
      {"setl after cmp eax,ecx",
       [](ByteSink& w) {
         w.ia32_cmp(kModRegister, EAX, ECX);
         w.ia32_setl(kModRegister, EAX);
         // setl writes AL alone and leaves the upper 24 bits of the first argument in EAX, so they
         // are masked off before returning.
         w.ia32_and_imm8_se(kModRegister, EAX, 1);
       },
       1, 2, 1},
      {"setl after cmp eax,ecx (false)",
       [](ByteSink& w) {
         w.ia32_cmp(kModRegister, EAX, ECX);
         w.ia32_setl(kModRegister, EAX);
         w.ia32_and_imm8_se(kModRegister, EAX, 1);
       },
       2, 1, 0},
      {"setb is unsigned",
       [](ByteSink& w) {
         w.ia32_cmp(kModRegister, EAX, ECX);
         // Read as unsigned, -1 is 0xFFFFFFFF and not below 1, giving 0; a signed condition would
         // give 1.
         w.ia32_setb(kModRegister, EAX);
         w.ia32_and_imm8_se(kModRegister, EAX, 1);
       },
       -1, 1, 0},
      {"cmp_imm32 then setle",
       [](ByteSink& w) {
         w.ia32_cmp_imm32(kModRegister, EAX, 5);
         w.ia32_setle(kModRegister, EAX);
         w.ia32_and_imm32(kModRegister, EAX, 0xFF);
       },
       5, 0, 1},
      {"idiv",
       [](ByteSink& w) {
         // idiv divides EDX:EAX, so cdq must first spread the sign of EAX into EDX. The quotient
         // truncates toward zero: -17 / 5 gives -3.
         w.ia32_cdq();
         w.ia32_idiv(kModRegister, ECX);
       },
       -17, 5, -3},
      {"div",
       [](ByteSink& w) {
         // The unsigned dividend needs a zero upper half: 0xFFFFFFF0 / 16 = 0x0FFFFFFF.
         w.ia32_xor(kModRegister, EDX, EDX);
         w.ia32_div(kModRegister, ECX);
       },
       -16, 16, 0x0FFFFFFF},
      {"sar_cl", [](ByteSink& w) { w.ia32_sar_cl(kModRegister, EAX); }, -64, 3, -8},
      {"sal_imm8", [](ByteSink& w) { w.ia32_sal_imm8(kModRegister, EAX, 4); }, 3, 0, 48},
      {"sub_imm8_se", [](ByteSink& w) { w.ia32_sub_imm8_se(kModRegister, EAX, -1); }, 3, 0, 4},
      {"sbb_imm32 -1 after neg borrows",
       [](ByteSink& w) {
         // Negating the nonzero 1 sets the carry, so the last step computes 0 - (-1) - 1 = 0;
         // without the borrow it would be 1.
         w.ia32_neg(kModRegister, ECX);
         // A mov leaves the flags alone; clearing EAX with xor would also clear the carry that sbb
         // needs.
         w.ia32_mov_imm32(EAX, 0);
         w.ia32_sbb_imm32(kModRegister, EAX, -1);
       },
       0, 1, 0},
      {"imul", [](ByteSink& w) { w.ia32_imul(kModRegister, EAX, ECX); }, -6, 7, -42},
      {"movzx16 of a stack word", [](ByteSink& w) { w.ia32_movzx16(kModDisp8, EAX, EBP, 8); }, -2,
       0, 0xFFFE},
      {"mov16 keeps the upper half", [](ByteSink& w) { w.ia32_mov16(kModDisp8, EAX, EBP, 12); },
       0x12345678, 0x0000ABCD, 0x1234ABCD},
      {"xchg_swap8", [](ByteSink& w) { w.ia32_xchg_swap8(EAX); }, 0x11223344, 0, 0x11224433},
      {"bswap", [](ByteSink& w) { w.ia32_bswap(EAX); }, 0x11223344, 0, 0x44332211},
      {"lea [ecx+8]", [](ByteSink& w) { w.ia32_lea(kModDisp8, EAX, ECX, 8); }, 0, 100, 108},
      {"mov [ebp+eax*4+8] picks the argument by index",
       [](ByteSink& w) { w.ia32_mov(kModDisp8, EAX, 4, 2, EAX, EBP, 8); }, 1, 77, 77},
  };
  for (auto const& c : cases) {
    Snippet s([&](ByteSink& w) {
      Enter(w);
      LoadArgs(w);
      c.op(w);
      Leave(w);
    });
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s.As<IntBinop>()(c.a, c.b), c.expected) << c.what;
  }
}

using DoubleBinop = double (*)(double, double);

// The reverse forms: ST(1) <- ST(1) op ST(0), so the first pushed is the left operand.
TEST(IA32Execution, X87OperandOrder) {
  // 10 and 4 expose swapped operands in the two forms that don't commute: 6 against -6, and 2.5
  // against 0.4.
  struct Case {
    char const* what;
    void (IA32OpWriter::*op)();
    double expected;
  } const cases[] = {
      {"faddp", &IA32OpWriter::ia32_faddp, 10.0 + 4.0},
      {"fsubp", &IA32OpWriter::ia32_fsubp, 10.0 - 4.0},
      {"fmulp", &IA32OpWriter::ia32_fmulp, 10.0 * 4.0},
      {"fdivp", &IA32OpWriter::ia32_fdivp, 10.0 / 4.0},
  };
  for (auto const& c : cases) {
    Snippet s([&](ByteSink& w) {
      Enter(w);
      // A double takes 8 bytes of stack, so the second one is at [EBP+16].
      w.ia32_fld64(kModDisp8, EBP, 8);   // a
      w.ia32_fld64(kModDisp8, EBP, 16);  // b
      (w.*c.op)();
      Leave(w);  // the result stays in ST(0), where cdecl returns a double
    });
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s.As<DoubleBinop>()(10.0, 4.0), c.expected) << c.what;
  }
}

TEST(IA32Execution, X87MemoryAndConversionForms) {
  // fild / fistp through [eax] and [esp].
  Snippet f([](ByteSink& w) {
    Enter(w);
    w.ia32_lea(kModDisp8, EAX, EBP, 8);
    w.ia32_fild(kModIndirect, EAX);  // ST(0) <- first argument
    w.ia32_fchs();
    w.ia32_sub_imm8_se(kModRegister, ESP, 4);
    w.ia32_fistp(kModIndirect, ESP);  // [esp] <- -a
    // [esp] can be encoded only through a SIB byte: r/m 4 announces it, index 4 means no index,
    // and the base is ESP.
    w.ia32_mov(kModIndirect, EAX, 4, 0, 4, ESP);
    // The four bytes are returned before Leave pops EBP.
    w.ia32_add_imm8_se(kModRegister, ESP, 4);
    Leave(w);
  });
  ASSERT_TRUE(f.Ok());
  EXPECT_EQ(f.As<IntBinop>()(123, 0), -123);

  // float -> stack -> float via fstp32 / fld32 with and without displacement.
  Snippet g([](ByteSink& w) {
    Enter(w);
    w.ia32_fld32(kModDisp8, EBP, 8);
    w.ia32_sub_imm32(kModRegister, ESP, 8);
    w.ia32_fstp32(kModIndirect, ESP);
    w.ia32_fld32(kModIndirect, ESP);
    w.ia32_fld32(kModDisp8, EBP, 12);
    w.ia32_fsubp();
    w.ia32_add_imm32(kModRegister, ESP, 8);
    Leave(w);
  });
  ASSERT_TRUE(g.Ok());
  using FloatBinop = float (*)(float, float);
  // 1.5, 0.25 and their difference are exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(g.As<FloatBinop>()(1.5f, 0.25f), 1.25f);
}

}  // namespace
