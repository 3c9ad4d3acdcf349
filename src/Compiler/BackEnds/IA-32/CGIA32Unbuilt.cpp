// CGIA32 operations that are not written yet (arithmetic, conversions,
// calls, memory access through pointers, locks, exception regions). Each
// stops with a broken invariant naming itself; an operation leaves this
// file when its real version is added.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Universal/assertToDebugStr.h"

#define QX_CGIA32_UNBUILT(name)                                                      \
  void CGIA32::tac_##name(TacLine const& line) {                                     \
    (void)line;                                                                      \
    xxxxxxx_printassertion(QX_ASSERT_MESSAGE, __FILE__, __LINE__, "tac_" #name " not built"); \
  }

QX_CGIA32_UNBUILT(EndianSwap)
QX_CGIA32_UNBUILT(Peek)
QX_CGIA32_UNBUILT(Poke)
QX_CGIA32_UNBUILT(Add)
QX_CGIA32_UNBUILT(Sub)
QX_CGIA32_UNBUILT(Mul)
QX_CGIA32_UNBUILT(Div)
QX_CGIA32_UNBUILT(Mod)
QX_CGIA32_UNBUILT(Pow)
QX_CGIA32_UNBUILT(Neg)
QX_CGIA32_UNBUILT(BitOr)
QX_CGIA32_UNBUILT(BitAnd)
QX_CGIA32_UNBUILT(BitXor)
QX_CGIA32_UNBUILT(BitNot)
QX_CGIA32_UNBUILT(BitShiftLeft)
QX_CGIA32_UNBUILT(BitShiftRight)
QX_CGIA32_UNBUILT(Cvt)
QX_CGIA32_UNBUILT(Lock)
QX_CGIA32_UNBUILT(Unlock)
QX_CGIA32_UNBUILT(SwapLocks)
QX_CGIA32_UNBUILT(PutParam)
QX_CGIA32_UNBUILT(Intrinsic)
QX_CGIA32_UNBUILT(Call)
QX_CGIA32_UNBUILT(CallPtr)
QX_CGIA32_UNBUILT(CallPtrVarargs)
QX_CGIA32_UNBUILT(CallVirtual)
QX_CGIA32_UNBUILT(FuncPtr)
QX_CGIA32_UNBUILT(HandleException)
QX_CGIA32_UNBUILT(BeginTry)
QX_CGIA32_UNBUILT(EndTry)
