// The disassembler oracle shared by the encoder tests: binutils' objdump run
// at test time on the bytes an encoder wrote, its listing parsed back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One decoded instruction: offset, length and text with runs of blanks
// collapsed to one space.
struct DisasmLine {
  unsigned offset;
  unsigned length;
  std::string text;
};

// Path of the program found on PATH, or "" when there is none.
std::string FindOnPath(std::string const& tool);

// Runs objdump (a path) with options on the bytes; false with a reason in
// *error when it cannot be run or its output is not understood.
bool RunDisassembler(std::string const& objdump, std::string const& options,
                     std::vector<uint8_t> const& bytes, std::vector<DisasmLine>* out,
                     std::string* error);

// "0x" and lower-case hex of the 32-bit pattern of v, as objdump writes numbers.
std::string Hex(uint32_t v);
