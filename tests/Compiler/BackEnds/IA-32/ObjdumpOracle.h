// Test helpers for the encoder: a byte sink collecting into a vector, and the
// disassembler oracle (binutils' objdump run on the bytes at test time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Compiler/BackEnds/IA-32/IA32OpWriter.h"
#include "DisasmOracle.h"

// Collects every byte written, least significant byte first.
class ByteSink : public IA32OpWriter {
 public:
  void ia32_Write8(int v) override { bytes.push_back(uint8_t(v)); }
  void ia32_Write16(int v) override {
    ia32_Write8(v);
    ia32_Write8(v >> 8);
  }
  void ia32_Write32(int v) override {
    for (int i = 0; i < 4; ++i) ia32_Write8(int(unsigned(v) >> (8 * i)));
  }
  std::vector<uint8_t> bytes;
};

// Path of objdump found on PATH, or "" when there is none.
std::string FindObjdump();

// Decodes bytes as 32-bit x86 in Intel syntax; false with a reason in *error
// when objdump cannot be run or its output is not understood.
bool Disassemble(std::vector<uint8_t> const& bytes, std::vector<DisasmLine>* out,
                 std::string* error);

