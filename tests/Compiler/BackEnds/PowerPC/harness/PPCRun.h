// PPCRun: runs generated big-endian PowerPC functions under qemu-ppc. The
// code is placed in a small static executable written here (an ELF header
// and a start routine made with the encoder, no cross tools): the start
// routine loads the argument registers, points r2 at a global area, calls
// the function and writes r3, r4, f1 and the global area to stdout.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CodeModule;

// What a call receives: argument words 0..7 go to r3..r10, the rest to the
// caller's parameter area (24 + 4k above the callee's top); floating
// arguments to f1..f13; the global area starts as `globals` (r2 points at
// its first byte).
struct PPCCall {
  std::vector<uint32_t> words;
  std::vector<double> floats;
  std::vector<uint8_t> globals;
  // First bytes of globals by link ID, placed where the layout puts them.
  std::map<std::string, std::vector<uint8_t>> named;
};

struct PPCResult {
  bool ok = false;
  std::string error;  // why the run failed (qemu missing, crash, ...)
  uint32_t r3 = 0;
  uint32_t r4 = 0;
  double f1 = 0;
  std::vector<uint8_t> globals;  // the global area after the call
};

// Path of qemu-ppc, or "".
std::string QemuPPC();

// Runs code (big-endian words) from byte offset entry.
PPCResult RunPPC(std::vector<uint8_t> const& code, unsigned entry, PPCCall const& call);

// A module's functions laid out one after another, ready to run: branches
// between them patched, every global given room in the global area (its
// offset from r2 patched into the instructions that name it), and under
// linkage model 1 the prolog's distance to the global area and absolute
// function addresses (a lis and an ori) filled in. Other fix-ups are left
// as they are and listed in unresolved.
struct PPCImage {
  std::vector<uint8_t> code;
  std::map<std::string, unsigned> functions;  // link name -> code offset
  std::map<std::string, unsigned> globals;    // link ID -> offset from r2
  unsigned globalBytes = 0;
  std::vector<std::string> unresolved;
};
PPCImage LayOut(CodeModule const& module);

// Lays the module out and calls function; globals not given in call start
// as zeros. Fails when the module has fix-ups the image cannot resolve.
PPCResult RunFunction(CodeModule const& module, char const* function, PPCCall call,
                      PPCImage* image = nullptr);
