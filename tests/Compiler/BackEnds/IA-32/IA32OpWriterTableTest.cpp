// Every encoder, with register, memory and immediate variations and the edge
// values of each range, written into one buffer and checked against the text
// binutils' objdump decodes from it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "ObjdumpOracle.h"

namespace {

// One table entry: a way to emit an instruction and the text it must decode to. The test pairs
// rows with decoded lines by index, so a row has to produce exactly one instruction. A row that
// emitted two, or none, would throw off the pairing for the rows after it.
struct Row {
  // Source spelling of the call, made by the preprocessor and printed as the failure message.
  // Arguments appear as written in the table, so INT_MIN shows up by name and not as a number.
  char const* call;
  // Appends the instruction to the sink it is given. The lambdas built by the macros capture
  // nothing, so the arguments in a row must be constants or other expressions that need no local
  // variable.
  std::function<void(ByteSink&)> encode;
  // The comparison is exact, including spacing, hex notation and objdump's choice among synonyms:
  // the jnz row expects "jne" and the sal rows expect "shl". A branch target is printed as an
  // absolute address that depends on the size of all preceding rows, which is why it is filled in
  // later.
  std::string expected;  // objdump's text; "{T}" stands for the branch target
  // Signed, and read only when the text contains "{T}"; ROW sets it to 0.
  int distance;          // of a relative branch, from the instruction's end
};

// The commas inside the encoder's own parentheses do not split the macro argument, so the whole
// call arrives as one piece. It is used twice: turned into a string for messages, and pasted after
// "w." to form the member call in the lambda.
#define ROW(call, text) \
  Row { #call, [](ByteSink& w) { w.call; }, text, 0 }
// The distance is written once and used three times: in the message, as the encoder's argument and
// as the number from which the expected target is computed. Adjacent string literals join, so the
// first branch row is reported as "ia32_call_disp32(0)".
#define BRANCH(name, dist, text) \
  Row { #name "(" #dist ")", [](ByteSink& w) { w.name(dist); }, text, dist }

// The table is built on the first call and the same object is returned from then on, so the
// encoding loop and the checking loop see identical rows in identical order. That order is also
// the order of the instructions in the buffer; inserting a row moves the later ones, which is
// harmless because offsets are measured and not written down here.
std::vector<Row> const& Rows() {
  // Registers use hardware numbers: 0 to 7 are eax, ecx, edx, ebx, esp, ebp, esi, edi, and as
  // bytes 4 to 7 are ah, ch, dh, bh. With kModIndirect, r/m 5 means a bare address. In the
  // two-operand memory forms, r/m 4 is followed by scale exponent, index and base; index 4 means
  // no index, and base 5 under kModIndirect means no base. Thus (kModIndirect, 0, 4, 2, 1, 5, 16)
  // reads as ecx times 4 plus 16, "[ecx*4+0x10]". The x87 rows give r/m 4 alone and still expect
  // "[esp]".
  static std::vector<Row> const rows = {
      // Two-operand integer forms: reg <- reg op r/m.
      ROW(ia32_add(kModRegister, 0, 1), "add eax,ecx"),
      ROW(ia32_add(kModRegister, 7, 4), "add edi,esp"),
      ROW(ia32_add(kModIndirect, 2, 3), "add edx,DWORD PTR [ebx]"),
      ROW(ia32_adc(kModRegister, 2, 3), "adc edx,ebx"),
      ROW(ia32_and(kModRegister, 1, 6), "and ecx,esi"),
      ROW(ia32_or(kModRegister, 5, 7), "or ebp,edi"),
      ROW(ia32_sub(kModRegister, 0, 1), "sub eax,ecx"),
      ROW(ia32_sub(kModIndirect, 1, 6), "sub ecx,DWORD PTR [esi]"),
      ROW(ia32_sbb(kModRegister, 2, 0), "sbb edx,eax"),
      ROW(ia32_xor(kModRegister, 6, 6), "xor esi,esi"),
      ROW(ia32_cmp(kModRegister, 0, 1), "cmp eax,ecx"),
      ROW(ia32_cmp(kModIndirect, 3, 7), "cmp ebx,DWORD PTR [edi]"),
      ROW(ia32_cmp(kModIndirect, 4, 5, 0x1000), "cmp esp,DWORD PTR ds:0x1000"),
      ROW(ia32_cmp(kModDisp8, 0, 5, -8), "cmp eax,DWORD PTR [ebp-0x8]"),
      ROW(ia32_test(kModRegister, 1, 2), "test edx,ecx"),
      ROW(ia32_dec(kModIndirect, 5, 0x20), "dec DWORD PTR ds:0x20"),
      ROW(ia32_dec(kModDisp8, 5, -4), "dec DWORD PTR [ebp-0x4]"),
      ROW(ia32_imul(kModRegister, 0, 1), "imul eax,ecx"),
      ROW(ia32_imul(kModIndirect, 2, 0), "imul edx,DWORD PTR [eax]"),
      // 32-bit moves in every shape.
      ROW(ia32_mov(kModRegister, 0, 5), "mov eax,ebp"),
      ROW(ia32_mov(kModIndirect, 1, 0), "mov ecx,DWORD PTR [eax]"),
      ROW(ia32_mov(kModDisp8, 0, 5, -4), "mov eax,DWORD PTR [ebp-0x4]"),
      ROW(ia32_mov(kModDisp8, 3, 5, 127), "mov ebx,DWORD PTR [ebp+0x7f]"),
      ROW(ia32_mov(kModDisp8, 3, 5, -128), "mov ebx,DWORD PTR [ebp-0x80]"),
      ROW(ia32_mov(kModDisp8, 0, 5, 0), "mov eax,DWORD PTR [ebp+0x0]"),
      ROW(ia32_mov(kModDisp32, 0, 5, 256), "mov eax,DWORD PTR [ebp+0x100]"),
      ROW(ia32_mov(kModDisp32, 7, 6, -129), "mov edi,DWORD PTR [esi-0x81]"),
      ROW(ia32_mov(kModDisp32, 1, 0, INT_MAX), "mov ecx,DWORD PTR [eax+0x7fffffff]"),
      ROW(ia32_mov(kModDisp32, 1, 0, INT_MIN), "mov ecx,DWORD PTR [eax-0x80000000]"),
      ROW(ia32_mov(kModIndirect, 0, 5, 0), "mov eax,DWORD PTR ds:0x0"),
      ROW(ia32_mov(kModIndirect, 2, 5, 4), "mov edx,DWORD PTR ds:0x4"),
      ROW(ia32_mov(kModIndirect, 0, 4, 0, 4, 4), "mov eax,DWORD PTR [esp]"),
      ROW(ia32_mov(kModIndirect, 1, 4, 2, 3, 0), "mov ecx,DWORD PTR [eax+ebx*4]"),
      ROW(ia32_mov(kModIndirect, 2, 4, 3, 7, 4), "mov edx,DWORD PTR [esp+edi*8]"),
      ROW(ia32_mov(kModDisp8, 0, 4, 0, 4, 4, 4), "mov eax,DWORD PTR [esp+0x4]"),
      ROW(ia32_mov(kModDisp32, 3, 4, 1, 6, 5, -1000), "mov ebx,DWORD PTR [ebp+esi*2-0x3e8]"),
      ROW(ia32_mov(kModIndirect, 0, 4, 2, 1, 5, 16), "mov eax,DWORD PTR [ecx*4+0x10]"),
      ROW(ia32_mov_store(kModRegister, 0, 1), "mov ecx,eax"),
      ROW(ia32_mov_store(kModDisp8, 2, 5, -8), "mov DWORD PTR [ebp-0x8],edx"),
      ROW(ia32_mov_store(kModIndirect, 1, 5, 0), "mov DWORD PTR ds:0x0,ecx"),
      ROW(ia32_mov_store(kModIndirect, 0, 4, 0, 4, 4), "mov DWORD PTR [esp],eax"),
      ROW(ia32_mov_store(kModDisp8, 6, 4, 0, 4, 4, 8), "mov DWORD PTR [esp+0x8],esi"),
      // 8- and 16-bit moves and zero extension.
      ROW(ia32_mov8(kModRegister, 0, 4), "mov al,ah"),
      ROW(ia32_mov8(kModRegister, 7, 3), "mov bh,bl"),
      ROW(ia32_mov8(kModDisp8, 2, 5, -1), "mov dl,BYTE PTR [ebp-0x1]"),
      ROW(ia32_mov8(kModIndirect, 1, 4, 0, 2, 3), "mov cl,BYTE PTR [ebx+edx*1]"),
      ROW(ia32_mov16(kModRegister, 0, 1), "mov ax,cx"),
      ROW(ia32_mov16(kModDisp32, 3, 6, 0x1000), "mov bx,WORD PTR [esi+0x1000]"),
      ROW(ia32_mov16(kModIndirect, 0, 4, 1, 1, 0), "mov ax,WORD PTR [eax+ecx*2]"),
      ROW(ia32_mov8_store(kModRegister, 3, 0), "mov al,bl"),
      ROW(ia32_mov8_store(kModDisp8, 0, 7, 3), "mov BYTE PTR [edi+0x3],al"),
      ROW(ia32_mov8_store(kModIndirect, 7, 4, 0, 4, 1), "mov BYTE PTR [ecx+eiz*1],bh"),
      ROW(ia32_mov16_store(kModRegister, 1, 2), "mov dx,cx"),
      ROW(ia32_mov16_store(kModDisp8, 0, 3, 2), "mov WORD PTR [ebx+0x2],ax"),
      ROW(ia32_mov16_store(kModIndirect, 2, 4, 0, 0, 6), "mov WORD PTR [esi+eax*1],dx"),
      ROW(ia32_movzx8(kModRegister, 0, 4), "movzx eax,ah"),
      ROW(ia32_movzx8(kModDisp8, 1, 5, -2), "movzx ecx,BYTE PTR [ebp-0x2]"),
      ROW(ia32_movzx8(kModIndirect, 2, 4, 0, 3, 0), "movzx edx,BYTE PTR [eax+ebx*1]"),
      ROW(ia32_movzx16(kModRegister, 0, 1), "movzx eax,cx"),
      ROW(ia32_movzx16(kModIndirect, 3, 5, 0), "movzx ebx,WORD PTR ds:0x0"),
      ROW(ia32_movzx16(kModIndirect, 0, 4, 0, 4, 4), "movzx eax,WORD PTR [esp]"),
      // SSE moves.
      ROW(ia32_movsd(kModRegister, 0, 1), "movsd xmm0,xmm1"),
      ROW(ia32_movsd(kModDisp8, 7, 5, -8), "movsd xmm7,QWORD PTR [ebp-0x8]"),
      ROW(ia32_movsd(kModIndirect, 1, 4, 0, 4, 4), "movsd xmm1,QWORD PTR [esp]"),
      ROW(ia32_movsd_store(kModRegister, 0, 1), "movsd xmm1,xmm0"),
      ROW(ia32_movsd_store(kModDisp32, 2, 0, 0x200), "movsd QWORD PTR [eax+0x200],xmm2"),
      ROW(ia32_movsd_store(kModIndirect, 3, 4, 3, 1, 2), "movsd QWORD PTR [edx+ecx*8],xmm3"),
      ROW(ia32_movss(kModRegister, 2, 3), "movss xmm2,xmm3"),
      ROW(ia32_movss(kModIndirect, 4, 5, 0), "movss xmm4,DWORD PTR ds:0x0"),
      ROW(ia32_movss(kModIndirect, 5, 4, 0, 4, 4), "movss xmm5,DWORD PTR [esp]"),
      ROW(ia32_movss_store(kModRegister, 6, 7), "movss xmm7,xmm6"),
      ROW(ia32_movss_store(kModDisp8, 0, 1, 4), "movss DWORD PTR [ecx+0x4],xmm0"),
      ROW(ia32_movss_store(kModIndirect, 1, 4, 0, 4, 4), "movss DWORD PTR [esp],xmm1"),
      ROW(ia32_lea(kModDisp8, 0, 5, -16), "lea eax,[ebp-0x10]"),
      ROW(ia32_lea(kModDisp32, 4, 3, 1000), "lea esp,[ebx+0x3e8]"),
      ROW(ia32_lea(kModIndirect, 1, 5, 0x12345678), "lea ecx,ds:0x12345678"),
      // Packed SSE arithmetic.
      ROW(ia32_addpd(kModRegister, 0, 1), "addpd xmm0,xmm1"),
      ROW(ia32_addpd(kModIndirect, 0, 0), "addpd xmm0,XMMWORD PTR [eax]"),
      ROW(ia32_subpd(kModRegister, 2, 3), "subpd xmm2,xmm3"),
      ROW(ia32_mulpd(kModRegister, 4, 5), "mulpd xmm4,xmm5"),
      ROW(ia32_divpd(kModRegister, 6, 7), "divpd xmm6,xmm7"),
      ROW(ia32_addps(kModRegister, 1, 0), "addps xmm1,xmm0"),
      ROW(ia32_subps(kModRegister, 3, 2), "subps xmm3,xmm2"),
      ROW(ia32_mulps(kModRegister, 5, 4), "mulps xmm5,xmm4"),
      ROW(ia32_divps(kModRegister, 7, 6), "divps xmm7,xmm6"),
      // Opcode-extension forms.
      ROW(ia32_not(kModRegister, 0), "not eax"),
      ROW(ia32_not(kModIndirect, 1), "not DWORD PTR [ecx]"),
      ROW(ia32_neg(kModRegister, 7), "neg edi"),
      ROW(ia32_mul(kModRegister, 1), "mul ecx"),
      ROW(ia32_div(kModRegister, 3), "div ebx"),
      ROW(ia32_idiv(kModRegister, 6), "idiv esi"),
      ROW(ia32_idiv(kModIndirect, 0), "idiv DWORD PTR [eax]"),
      ROW(ia32_sal_cl(kModRegister, 2), "shl edx,cl"),
      ROW(ia32_sar_cl(kModRegister, 0), "sar eax,cl"),
      ROW(ia32_setb(kModRegister, 0), "setb al"),
      ROW(ia32_setbe(kModRegister, 1), "setbe cl"),
      ROW(ia32_sete(kModRegister, 4), "sete ah"),
      ROW(ia32_sete(kModIndirect, 0), "sete BYTE PTR [eax]"),
      ROW(ia32_setne(kModRegister, 3), "setne bl"),
      ROW(ia32_setl(kModRegister, 2), "setl dl"),
      ROW(ia32_setle(kModRegister, 7), "setle bh"),
      ROW(ia32_call(kModRegister, 0), "call eax"),
      ROW(ia32_call(kModIndirect, 3), "call DWORD PTR [ebx]"),
      ROW(ia32_call(kModDisp8, 5, 8), "call DWORD PTR [ebp+0x8]"),
      ROW(ia32_call(kModIndirect, 5, 0), "call DWORD PTR ds:0x0"),
      ROW(ia32_jmp_abs(kModDisp32, 1, 0x100), "jmp DWORD PTR [ecx+0x100]"),
      ROW(ia32_jmp_abs(kModIndirect, 5, 0x40), "jmp DWORD PTR ds:0x40"),
      ROW(ia32_push(kModDisp8, 5, 8), "push DWORD PTR [ebp+0x8]"),
      ROW(ia32_push(kModDisp32, 0, -200), "push DWORD PTR [eax-0xc8]"),
      ROW(ia32_pop(kModDisp8, 5, -8), "pop DWORD PTR [ebp-0x8]"),
      ROW(ia32_pop(kModDisp8, 7, 12), "pop DWORD PTR [edi+0xc]"),
      // Immediates.
      ROW(ia32_add_imm32(kModRegister, 4, 12), "add esp,0xc"),
      ROW(ia32_add_imm32(kModRegister, 0, -1), "add eax,0xffffffff"),
      ROW(ia32_add_imm32(kModIndirect, 0, INT_MAX), "add DWORD PTR [eax],0x7fffffff"),
      ROW(ia32_sbb_imm32(kModRegister, 2, -1), "sbb edx,0xffffffff"),
      ROW(ia32_and_imm32(kModRegister, 0, 0xFF), "and eax,0xff"),
      ROW(ia32_and_imm32(kModRegister, 1, 0xFFFF), "and ecx,0xffff"),
      ROW(ia32_sub_imm32(kModRegister, 4, 12), "sub esp,0xc"),
      ROW(ia32_cmp_imm32(kModRegister, 3, 0), "cmp ebx,0x0"),
      ROW(ia32_cmp_imm32(kModRegister, 7, INT_MIN), "cmp edi,0x80000000"),
      ROW(ia32_add_imm8_se(kModRegister, 2, 16), "add edx,0x10"),
      ROW(ia32_add_imm8_se(kModRegister, 0, -128), "add eax,0xffffff80"),
      ROW(ia32_add_imm8_se(kModRegister, 0, 127), "add eax,0x7f"),
      ROW(ia32_and_imm8_se(kModRegister, 0, 1), "and eax,0x1"),
      ROW(ia32_sub_imm8_se(kModRegister, 4, 4), "sub esp,0x4"),
      ROW(ia32_cmp_imm8_se(kModRegister, 1, -1), "cmp ecx,0xffffffff"),
      ROW(ia32_cmp_imm8(kModRegister, 0, 0), "cmp al,0x0"),
      ROW(ia32_cmp_imm8(kModRegister, 4, 0x80), "cmp ah,0x80"),
      ROW(ia32_cmp_imm8(kModIndirect, 6, 1), "cmp BYTE PTR [esi],0x1"),
      ROW(ia32_sal_imm8(kModRegister, 0, 31), "shl eax,0x1f"),
      ROW(ia32_sal_imm8(kModRegister, 1, 0), "shl ecx,0x0"),
      ROW(ia32_sar_imm8(kModRegister, 2, 31), "sar edx,0x1f"),
      ROW(ia32_or_imm16(kModIndirect, 4, 0, 4, 4, 4660), "or WORD PTR [esp],0x1234"),
      ROW(ia32_or_imm16(kModIndirect, 4, 2, 1, 0, -1), "or WORD PTR [eax+ecx*4],0xffff"),
      ROW(ia32_mov_imm32(1, 5), "mov ecx,0x5"),
      ROW(ia32_mov_imm32(0, INT_MIN), "mov eax,0x80000000"),
      ROW(ia32_mov_imm32(7, -1), "mov edi,0xffffffff"),
      ROW(ia32_push_imm32(0), "push 0x0"),
      ROW(ia32_push_imm32(-1), "push 0xffffffff"),
      // Register in the opcode and register swaps.
      ROW(ia32_push(0), "push eax"),
      ROW(ia32_push(7), "push edi"),
      ROW(ia32_pop(5), "pop ebp"),
      ROW(ia32_pop(3), "pop ebx"),
      ROW(ia32_dec(1), "dec ecx"),
      ROW(ia32_dec(6), "dec esi"),
      ROW(ia32_xchg(0), "nop"),  // XCHG EAX, EAX is the one-byte NOP
      ROW(ia32_xchg(1), "xchg ecx,eax"),
      ROW(ia32_xchg(7), "xchg edi,eax"),
      ROW(ia32_bswap(0), "bswap eax"),
      ROW(ia32_bswap(2), "bswap edx"),
      ROW(ia32_bswap(7), "bswap edi"),
      ROW(ia32_xchg_swap8(0), "xchg al,ah"),
      ROW(ia32_xchg_swap8(3), "xchg bl,bh"),
      // Relative branches and calls.
      BRANCH(ia32_call_disp32, 0, "call {T}"),
      BRANCH(ia32_call_disp32, 0x1000, "call {T}"),
      BRANCH(ia32_call_disp32, INT_MIN, "call {T}"),
      BRANCH(ia32_jmp_rel, 5, "jmp {T}"),
      BRANCH(ia32_jmp_rel, -5, "jmp {T}"),
      BRANCH(ia32_je, 0x100, "je {T}"),
      BRANCH(ia32_jne, -6, "jne {T}"),
      BRANCH(ia32_jnz, -6, "jne {T}"),
      BRANCH(ia32_jb, 0, "jb {T}"),
      BRANCH(ia32_jl, INT_MAX, "jl {T}"),
      BRANCH(ia32_jle, 1, "jle {T}"),
      BRANCH(ia32_jg, -0x80, "jg {T}"),
      BRANCH(ia32_jb8, 8, "jb {T}"),
      BRANCH(ia32_je8, -2, "je {T}"),
      BRANCH(ia32_jne8, 127, "jne {T}"),
      BRANCH(ia32_jg8, -128, "jg {T}"),
      BRANCH(ia32_loop, -2, "loop {T}"),
      BRANCH(ia32_loop, 127, "loop {T}"),
      BRANCH(ia32_loop, -128, "loop {T}"),
      // Fixed sequences.
      ROW(ia32_nop(), "nop"),
      ROW(ia32_ret_near(), "ret"),
      ROW(ia32_hlt(), "hlt"),
      ROW(ia32_int3(), "int3"),
      ROW(ia32_cdq(), "cdq"),
      ROW(ia32_cwde(), "cwde"),
      ROW(ia32_cbw(), "cbw"),
      ROW(ia32_faddp(), "faddp st(1),st"),
      ROW(ia32_fsubp(), "fsubp st(1),st"),
      ROW(ia32_fmulp(), "fmulp st(1),st"),
      ROW(ia32_fdivp(), "fdivp st(1),st"),
      ROW(ia32_fchs(), "fchs"),
      ROW(ia32_fcompp(), "fcompp"),
      ROW(ia32_fnstsw(), "fnstsw ax"),
      ROW(ia32_fpop(), "fstp st(0)"),
      // x87 memory forms.
      ROW(ia32_fld32(kModIndirect, 4), "fld DWORD PTR [esp]"),
      ROW(ia32_fld32(kModIndirect, 3), "fld DWORD PTR [ebx]"),
      ROW(ia32_fld32(kModDisp8, 5, -8), "fld DWORD PTR [ebp-0x8]"),
      ROW(ia32_fld32(kModIndirect, 5, 0x10), "fld DWORD PTR ds:0x10"),
      ROW(ia32_fld64(kModIndirect, 0), "fld QWORD PTR [eax]"),
      ROW(ia32_fld64(kModDisp32, 1, 0x400), "fld QWORD PTR [ecx+0x400]"),
      ROW(ia32_fstp32(kModIndirect, 4), "fstp DWORD PTR [esp]"),
      ROW(ia32_fstp32(kModDisp8, 6, 4), "fstp DWORD PTR [esi+0x4]"),
      ROW(ia32_fstp64(kModIndirect, 4), "fstp QWORD PTR [esp]"),
      ROW(ia32_fstp64(kModDisp8, 5, -16), "fstp QWORD PTR [ebp-0x10]"),
      ROW(ia32_fild(kModIndirect, 4), "fild DWORD PTR [esp]"),
      ROW(ia32_fild(kModIndirect, 7), "fild DWORD PTR [edi]"),
      ROW(ia32_fistp(kModIndirect, 1), "fistp DWORD PTR [ecx]"),
      ROW(ia32_fistp(kModIndirect, 4), "fistp DWORD PTR [esp]"),
      ROW(ia32_fldcw(kModIndirect, 4), "fldcw WORD PTR [esp]"),
      ROW(ia32_fnstcw(kModIndirect, 2), "fnstcw WORD PTR [edx]"),
  };
  // Returning a reference is valid because the static vector outlives the call.
  return rows;
}

// Works in two passes. The first runs the encoders into one buffer and notes where each
// instruction begins and how long it is; the buffer is then disassembled as a single stream, and
// the second pass compares line i with row i. Because decoding is sequential, a wrong length in
// one row can garble the rows behind it, so the first reported failure is the one to study.
TEST(IA32EncoderTable, EveryEncoderDecodesAsIntended) {
  // An empty result means no disassembler is available. The skip macro returns from the test at
  // once, so nothing below runs and the result is reported as skipped, not failed.
  if (FindObjdump().empty()) GTEST_SKIP() << "objdump (binutils) not found on PATH";
  ByteSink w;
  // Position of one row's bytes in the shared buffer, kept at the same index as the row.
  struct Placed {
    unsigned offset, length;
  };
  std::vector<Placed> placed;
  for (Row const& r : Rows()) {
    // The buffer size before encoding is the offset of this instruction, and the growth afterwards
    // is its length.
    size_t start = w.bytes.size();
    r.encode(w);
    // The explicit casts are needed because brace initialization rejects the narrowing from a
    // 64-bit size_t to unsigned.
    placed.push_back({unsigned(start), unsigned(w.bytes.size() - start)});
  }
  std::vector<DisasmLine> lines;
  std::string error;
  // A fatal check, since without decoded lines there is nothing to compare; the error text goes
  // into the failure message.
  ASSERT_TRUE(Disassemble(w.bytes, &lines, &error)) << error;
  // Must come before the loop, which indexes lines by row number and would read past the end if
  // there were fewer lines than rows.
  ASSERT_EQ(lines.size(), Rows().size());
  // The checks in the loop are non-fatal, so one run reports the mismatches of all rows.
  for (size_t i = 0; i < Rows().size(); ++i) {
    Row const& r = Rows()[i];
    // A copy, because the row is const and shared, and the placeholder is replaced in place.
    std::string expected = r.expected;
    size_t t = expected.find("{T}");
    // The target is offset plus length plus distance in 32-bit unsigned arithmetic, so negative
    // distances wrap correctly. For a five-byte instruction at 0x300 with distance -5, 0x300 + 5 +
    // 0xfffffffb wraps to 0x300, the instruction's own start. The 3 is the length of "{T}".
    if (t != std::string::npos)
      expected.replace(t, 3, Hex(placed[i].offset + placed[i].length + uint32_t(r.distance)));
    // Offset and length are checked apart from the text, because the same text can come from
    // encodings of different sizes, and a stray prefix or missing byte moves the boundaries.
    EXPECT_EQ(lines[i].offset, placed[i].offset) << r.call;
    EXPECT_EQ(lines[i].length, placed[i].length) << r.call;
    EXPECT_EQ(lines[i].text, expected) << r.call;
  }
}

}  // namespace
