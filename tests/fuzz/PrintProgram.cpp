// Prints the program the program generator makes of each input file (a
// finding of fuzz_generate, say), or writes the generator's seeds.
// usage: fuzz_program FILE...
//        fuzz_program --seeds DIR COUNT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ProgramGenerator.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--seeds") == 0) {
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> bytes = GeneratorSeed(unsigned(i));
      std::ofstream out(std::string(argv[2]) + "/generator-" + std::to_string(i), std::ios::binary);
      out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "fuzz_program: cannot write seeds in %s\n", argv[2]);
        return 1;
      }
    }
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_program FILE...\n       fuzz_program --seeds DIR COUNT\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "fuzz_program: cannot read %s\n", argv[i]);
      return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GeneratedProgram program =
        GenerateProgram(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size(), GeneratorOptions{true});
    std::fputs(program.source.c_str(), stdout);
  }
  return 0;
}
