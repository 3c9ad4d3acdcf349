// CGIA32 pointer memory access, byte swaps, locks and exception regions not
// written yet.
#include "Compiler/BackEnds/IA-32/CGIA32Unbuilt.h"

QX_CGIA32_UNBUILT(EndianSwap)
QX_CGIA32_UNBUILT(Peek)
QX_CGIA32_UNBUILT(Poke)
QX_CGIA32_UNBUILT(Lock)
QX_CGIA32_UNBUILT(Unlock)
QX_CGIA32_UNBUILT(SwapLocks)
QX_CGIA32_UNBUILT(HandleException)
QX_CGIA32_UNBUILT(BeginTry)
QX_CGIA32_UNBUILT(EndTry)
