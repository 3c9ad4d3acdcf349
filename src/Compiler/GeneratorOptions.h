// Generator options: the option records of the code generators, kept in the
// core model so that the compile settings (compiler.h) can hold them without
// depending on a back end. Each generator reads its own record.
#pragma once

#include <cstdint>

// Options of the IA-32 generator; the engine's compiles leave both 0.
struct CGIA32Options {
  uint8_t mAlignStack16 = 0;              // keep ESP 16-byte aligned at calls
  uint8_t mUseSSE2FloatingPointMath = 0;  // Single/Double moves and arithmetic in XMM
};

// Option bytes of the PowerPC generator (none of which this build reads).
struct CGPPCOptions {
  CGPPCOptions() : mOptions{} {}
  uint8_t mOptions[8];
};
