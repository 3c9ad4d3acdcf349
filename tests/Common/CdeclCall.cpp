// The two call thunks of CdeclCall.h, in assembly so that the argument words,
// the call and the result registers are exactly what generated code uses.
#include "CdeclCall.h"

asm(R"(
  .text
  .globl QxCallWords
  .type QxCallWords, @function
QxCallWords:
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  pushl %edi
  pushl %ebx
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
  leal -12(%ebp), %esp
  popl %ebx
  popl %edi
  popl %esi
  popl %ebp
  ret
  .size QxCallWords, .-QxCallWords

  .globl QxCallWordsX87
  .type QxCallWordsX87, @function
QxCallWordsX87:
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  pushl %edi
  pushl %ebx
  subl $4, %esp
  fnstsw -16(%ebp)
  movzwl -16(%ebp), %ebx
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
  popl %ebx
  popl %edi
  popl %esi
  popl %ebp
  ret
  .size QxCallWordsX87, .-QxCallWordsX87
)");
