// A program generator for the fuzzers: any bytes become a script a script
// writer could have written, every byte a choice (the choices run out as
// the bytes do, and a program without bytes is the smallest one). It
// declares modules, classes with parents and interfaces, interfaces,
// structures, enums, delegates, events, properties with and without
// accessors, fields, constants, methods with every parameter form, Static
// locals and external declarations, naming them from a small pool so that
// one name meets itself across kinds, scopes and #if branches; its bodies
// use every type pair the conversion and operator tables know, calls of
// every dispatch kind, Try/Catch/Finally, loops, Exit/Continue/GoTo, Redim
// and the array methods, with sizes near the limits. Most programs compile;
// those meant to collide mostly do not.
//
// Every program also carries differential checks (FoldingChecks.h): calls
// of the context's Fold... methods, each with a constant expression that
// the compile folds and the same expression computed from variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GeneratorOptions {
  // Arrays and strings of hundreds of megabytes, which only a host that
  // refuses such allocations (the fuzz build's) runs quickly.
  bool hugeAllocations = false;
};

struct GeneratedProgram {
  std::string source;
  // The text of each differential check, by its tag.
  std::vector<std::string> checks;
};

GeneratedProgram GenerateProgram(uint8_t const* data, size_t size, GeneratorOptions const& options = {});

// Bytes for the index-th of a fixed family of programs (the unit test's and
// the fuzzer's seeds): a pseudo-random sequence of about 1 to 4 KiB.
std::vector<uint8_t> GeneratorSeed(unsigned index);
