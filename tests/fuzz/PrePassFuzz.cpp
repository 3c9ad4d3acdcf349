// Fuzz target: the declaration pre-pass over any text, as the engine gives
// it (up to a NUL byte, then a line end).
#include <cstddef>
#include <cstdint>

#include "Compiler/Miner/DeclarationParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAbortOnAssertion();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string text = FuzzSourceText(data, size) + "\n";
  delete ParseDeclarations(string(), string(text.c_str()), nullptr);
  return 0;
}
