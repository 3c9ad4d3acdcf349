// The two call thunks of CdeclCall.h, in assembly so that the argument words,
// the call and the result registers are exactly what generated code uses.
#include "CdeclCall.h"

// Both thunks keep EBX, ESI, EDI and EBP, push the words from last to first
// and call fn (arguments at 8, 12, 16 past EBP).
asm(R"(
  .macro QX_SAVE_REGISTERS
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  pushl %edi
  pushl %ebx
  .endm

  .macro QX_PUSH_WORDS_AND_CALL
  movl 12(%ebp), %esi
  movl 16(%ebp), %ecx
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%esi,%ecx,4)
  jmp 1b
2:
  call *8(%ebp)
  .endm

  .macro QX_RESTORE_REGISTERS_AND_RETURN
  popl %ebx
  popl %edi
  popl %esi
  popl %ebp
  ret
  .endm

  .text
  .globl QxCallWords
  .type QxCallWords, @function
QxCallWords:
  QX_SAVE_REGISTERS
  QX_PUSH_WORDS_AND_CALL
  leal -12(%ebp), %esp
  QX_RESTORE_REGISTERS_AND_RETURN
  .size QxCallWords, .-QxCallWords

  .globl QxCallWordsX87
  .type QxCallWordsX87, @function
QxCallWordsX87:
  QX_SAVE_REGISTERS
  subl $4, %esp
  fnstsw -16(%ebp)
  movzwl -16(%ebp), %ebx
  QX_PUSH_WORDS_AND_CALL
  leal -16(%ebp), %esp
  fnstsw -16(%ebp)
  movzwl -16(%ebp), %eax
  shrl $11, %ebx
  shrl $11, %eax
  subl %eax, %ebx
  andl $7, %ebx
  movl 20(%ebp), %ecx
  movl %ebx, (%ecx)
  addl $4, %esp
  QX_RESTORE_REGISTERS_AND_RETURN
  .size QxCallWordsX87, .-QxCallWordsX87
)");
