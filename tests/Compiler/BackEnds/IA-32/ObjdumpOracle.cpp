// The IA-32 disassembler oracle: objdump decoding 32-bit x86 in Intel syntax.
#include "ObjdumpOracle.h"

std::string FindObjdump() { return FindOnPath("objdump"); }

bool Disassemble(std::vector<uint8_t> const& bytes, std::vector<DisasmLine>* out,
                 std::string* error) {
  return RunDisassembler(FindObjdump(), "-D -b binary -mi386 -M intel -w", bytes, out, error);
}
