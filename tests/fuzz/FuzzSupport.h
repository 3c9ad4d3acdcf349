// Shared by the fuzz targets: an assertion becomes an abort (so the fuzzer
// keeps the input as a crash, and an -O2 host would have died there too),
// and the input as the NUL-terminated text every compile stage reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Installs the aborting assertion handler; call once, before any input.
void FuzzAbortOnAssertion();

// The input up to its first NUL byte, as the engine takes a source.
std::string FuzzSourceText(uint8_t const* data, size_t size);
