// PPCRun: the executable image (ELF header, start routine, code, data) and
// the qemu-ppc run; the module layout with its few fix-ups.
#include "harness/PPCRun.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/FunctionBlock.h"
#include "Compiler/BackEnds/Import.h"
#include "Compiler/BackEnds/PowerPC/PPCOpWriter.h"
#include "DisasmOracle.h"

namespace {

// Added to an offset in the image to get a run-time address. The headers, the start routine and
// LayOut's absolute addresses all depend on the same value.
constexpr uint32_t kBase = 0x10000000;  // where the image is loaded
// The headers end at 52 + 32 = 84 bytes, well below this offset.
constexpr unsigned kStartAt = 0x100;     // the start routine, after the headers
constexpr unsigned kMaxWords = 64;       // argument words
constexpr unsigned kMaxFloats = 13;
// r3 is at 0, r4 at 4 and f1 at 8, in the order RunPPC reads them back.
constexpr unsigned kResultBytes = 16;    // r3, r4, f1

// Grows the vector when the word reaches past its end, and writes the most significant byte first
// whatever the host's byte order.
void Put32(std::vector<uint8_t>& v, unsigned at, uint32_t x) {
  if (v.size() < at + 4) v.resize(at + 4);
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (24 - 8 * i));
}
void Put16(std::vector<uint8_t>& v, unsigned at, uint32_t x) {
  if (v.size() < at + 2) v.resize(at + 2);
  v[at] = uint8_t(x >> 8);
  v[at + 1] = uint8_t(x);
}
// The caller must make sure that at + 4 does not pass the end of v.
uint32_t Get32(std::vector<uint8_t> const& v, unsigned at) {
  return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
}
// Rounds up to a multiple of a, which must not be zero; a multiple stays as it is. Align(0x340,
// 0x1000) is 0x1000.
unsigned Align(unsigned v, unsigned a) { return (v + a - 1) / a * a; }

// The encoder into a growing byte vector.
class VectorWriter : public PPCOpWriter {
 public:
  void ppc_Write32(unsigned long word) override { Put32(bytes, unsigned(bytes.size()), uint32_t(word)); }
  // lis/ori of a 32-bit value.
  void Load(int reg, uint32_t value) {
    // lis clears the low half and ori fills it without sign extension, so the upper half needs no
    // correction when bit 15 of the value is set.
    ppc_lis(reg, int(value >> 16));
    ppc_ori(reg, reg, int(value & 0xFFFF));
  }
  void SystemCall() { ppc_Write32(0x44000002); }  // sc
  std::vector<uint8_t> bytes;
};

// The ELF header and one loadable, writable and executable segment over the
// whole file.
void WriteHeaders(std::vector<uint8_t>& image) {
  // After the magic come 1 for 32-bit, 2 for big-endian and 1 for the format version; the
  // remaining bytes are zero.
  static uint8_t const ident[16] = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0};
  std::memcpy(image.data(), ident, 16);
  Put16(image, 16, 2);    // executable
  Put16(image, 18, 20);   // PowerPC
  Put32(image, 20, 1);
  Put32(image, 24, kBase + kStartAt);
  Put32(image, 28, 52);   // program headers
  Put32(image, 32, 0);    // no sections
  Put32(image, 36, 0);
  // The sizes of this header and of one program header entry, then the number of entries.
  Put16(image, 40, 52);
  Put16(image, 42, 32);
  Put16(image, 44, 1);
  Put16(image, 46, 40);
  Put16(image, 48, 0);
  Put16(image, 50, 0);
  unsigned size = unsigned(image.size());
  Put32(image, 52, 1);    // loadable
  Put32(image, 56, 0);
  Put32(image, 60, kBase);
  Put32(image, 64, kBase);
  // Size in the file and size in memory are equal, so the zeros of the data page are stored in the
  // file too.
  Put32(image, 68, size);
  Put32(image, 72, size);
  Put32(image, 76, 7);    // read, write, execute
  Put32(image, 80, 0x10000);
}

bool WriteFile(std::string const& path, std::vector<uint8_t> const& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its own failure counts
  // as well, since buffered bytes may be lost there.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

std::string QemuPPC() { return FindOnPath("qemu-ppc"); }

namespace {

// Where RunPPC puts things, for code of codeBytes bytes.
struct Placement {
  // These are offsets from the start of the image, not addresses.
  unsigned codeAt, dataAt, wordsAt, floatsAt, resultAt, globalsAt;
};
// Depends on the code size alone. LayOut bakes distances from this layout into the code and RunPPC
// computes it again, so both must pass the same size. For 0x40 bytes of code: code at 0x300, words
// at 0x1000, floats at 0x1100, results at 0x1168, globals at 0x1178.
Placement Place(unsigned codeBytes) {
  Placement p;
  p.codeAt = kStartAt + 0x200;
  p.dataAt = Align(p.codeAt + codeBytes, 0x1000);
  p.wordsAt = p.dataAt;
  p.floatsAt = p.wordsAt + 4 * kMaxWords;
  p.resultAt = p.floatsAt + 8 * kMaxFloats;
  p.globalsAt = p.resultAt + kResultBytes;
  return p;
}

}  // namespace

PPCResult RunPPC(std::vector<uint8_t> const& code, unsigned entry, PPCCall const& call) {
  PPCResult result;
  std::string qemu = QemuPPC();
  if (qemu.empty()) {
    result.error = "qemu-ppc is not installed (Debian package qemu-user)";
    return result;
  }
  // The argument tables have fixed sizes; more entries would run into the next area.
  if (call.words.size() > kMaxWords || call.floats.size() > kMaxFloats) {
    result.error = "too many arguments";
    return result;
  }
  // Layout: headers, start routine, code; then the data page: argument
  // words, floating arguments, results, the global area.
  Placement at = Place(unsigned(code.size()));
  unsigned codeAt = at.codeAt, wordsAt = at.wordsAt, floatsAt = at.floatsAt;
  unsigned resultAt = at.resultAt, globalsAt = at.globalsAt;
  unsigned outBytes = kResultBytes + unsigned(call.globals.size());

  VectorWriter s;
  // Stores the old stack pointer and makes room for a 24-byte linkage area followed by the
  // argument words.
  s.ppc_stwu(1, 1, -(24 + 4 * int(kMaxWords) + 64));  // the caller's frame and parameter area
  s.Load(11, kBase + wordsAt);
  // The first eight words travel in r3 to r10, so only later ones are copied to the stack. Word 8
  // goes to 24 + 32 = 56.
  for (unsigned k = 8; k < call.words.size(); ++k) {
    s.ppc_lwz(0, 11, int(4 * k));
    s.ppc_stw(0, 1, int(24 + 4 * k));
  }
  // All thirteen registers are loaded; those without an argument get 0.0 from the zeroed image.
  for (unsigned i = 0; i < kMaxFloats; ++i) s.ppc_lfd(int(i + 1), 11, int(floatsAt - wordsAt + 8 * i));
  for (unsigned k = 0; k < 8; ++k) s.ppc_lwz(int(k + 3), 11, int(4 * k));
  // r2 points at the global area during the call, which is the base that LayOut's displacements
  // count from.
  s.Load(2, kBase + globalsAt);
  s.Load(12, kBase + codeAt + entry);
  s.ppc_mtctr(12);
  s.ppc_bctrl();
  // r11 is loaded again because the called function may change it. The results are saved before r3
  // and r4 are reused for the system call.
  s.Load(11, kBase + resultAt);
  s.ppc_stw(3, 11, 0);
  s.ppc_stw(4, 11, 4);
  s.ppc_stfd(1, 11, 8);
  s.ppc_li(0, 4);  // write(1, results, outBytes)
  s.ppc_li(3, 1);
  s.ppc_mr(4, 11);
  // The global area directly follows the results, so one write sends both.
  s.Load(5, outBytes);
  s.SystemCall();
  s.ppc_li(0, 1);  // exit(0)
  s.ppc_li(3, 0);
  s.SystemCall();
  // Each word past the eighth adds two instructions, so the routine grows with the call and must
  // still end before the code.
  if (s.bytes.size() > codeAt - kStartAt) {
    result.error = "start routine too long";
    return result;
  }

  // Everything not filled in below stays zero, including missing arguments.
  std::vector<uint8_t> image(globalsAt + call.globals.size(), 0);
  std::memcpy(image.data() + kStartAt, s.bytes.data(), s.bytes.size());
  if (!code.empty()) std::memcpy(image.data() + codeAt, code.data(), code.size());
  for (unsigned k = 0; k < call.words.size(); ++k) Put32(image, wordsAt + 4 * k, call.words[k]);
  for (unsigned i = 0; i < call.floats.size(); ++i) {
    uint64_t bits;
    std::memcpy(&bits, &call.floats[i], 8);
    // The high word goes first: 1.0 becomes 0x3FF00000 and then 0.
    Put32(image, floatsAt + 8 * i, uint32_t(bits >> 32));
    Put32(image, floatsAt + 8 * i + 4, uint32_t(bits));
  }
  if (!call.globals.empty()) std::memcpy(image.data() + globalsAt, call.globals.data(), call.globals.size());
  WriteHeaders(image);

  char path[] = "/tmp/qx_ppc_run_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    result.error = "no temporary file";
    return result;
  }
  // Only the unique name is needed, as WriteFile opens the path itself.
  close(fd);
  if (!WriteFile(path, image) || chmod(path, 0700) != 0) {
    unlink(path);
    result.error = "cannot write the executable";
    return result;
  }
  std::string command = qemu + " " + path + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::vector<uint8_t> out;
  if (p) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.insert(out.end(), buffer, buffer + n);
  }
  // pclose waits for the program to end, so the file is removed only after its last use.
  int status = p ? pclose(p) : -1;
  unlink(path);
  if (!p || status == -1) {
    result.error = "cannot run " + qemu;
    return result;
  }
  // A clean exit is not enough: code that ends the process early with status 0 is caught by the
  // missing output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() != outBytes) {
    result.error = "the program did not finish (status " + std::to_string(status) + ", " +
                   std::to_string(out.size()) + " bytes out)";
    return result;
  }
  result.ok = true;
  result.r3 = Get32(out, 0);
  result.r4 = Get32(out, 4);
  uint64_t bits = uint64_t(Get32(out, 8)) << 32 | Get32(out, 12);
  std::memcpy(&result.f1, &bits, 8);
  result.globals.assign(out.begin() + kResultBytes, out.end());
  return result;
}

// Places all functions first, so that a fix-up can refer to a function later in the module, and
// only then walks the imports. Anchor distances and absolute addresses wait for a last step, when
// every anchor is known.
PPCImage LayOut(CodeModule const& module) {
  PPCImage image;
  // The distance from a function's anchor to r2's address fills a lis and
  // an ori: the halves of that distance where RunPPC places code and data.
  struct PIC {
    unsigned at;
    std::string name;
    bool high;
  };
  std::vector<PIC> pic;
  // Absolute function addresses (linkage model 1): a lis and an ori.
  std::vector<PIC> codeAddresses;
  std::map<std::string, unsigned> anchors;
  std::vector<unsigned> starts;
  for (unsigned long i = 0; i < module.mFunctions.size(); ++i) {
    FunctionBlock const* f = module.mFunctions[i];
    unsigned at = Align(unsigned(image.code.size()), 16);
    image.code.resize(at, 0);
    starts.push_back(at);
    image.functions[f->mName.CString()] = at;
    image.code.insert(image.code.end(), f->Buffer(), f->Buffer() + f->Length());
  }
  for (unsigned long i = 0; i < module.mFunctions.size(); ++i) {
    FunctionBlock const* f = module.mFunctions[i];
    for (unsigned long k = 0; k < f->mImports.size(); ++k) {
      Import const& fix = f->mImports[k];
      std::string name = fix.mName.CString();
      unsigned at = starts[i] + fix.mOffset;
      if (fix.mType == Import::kImportPPCGlobal) {
        // A global gets its offset at its first reference, so the order of the fix-ups decides the
        // layout.
        if (!image.globals.count(name)) {
          unsigned size = 4;
          module.mGlobals.GetEntry(fix.mName, size);
          image.globalBytes = Align(image.globalBytes, 8);
          image.globals[name] = image.globalBytes;
          // A size of zero still takes 4 bytes, so the next global gets an offset of its own.
          image.globalBytes += size ? size : 4;
        }
        // The displacement field, the low half of the word, gets the
        // variable's offset added (a second word of it reads at 4).
        uint32_t word = Get32(image.code, at);
        // With the variable at 16, a displacement of 4 becomes 20; the opcode and registers are
        // left alone.
        Put16(image.code, at + 2, (word + image.globals[name]) & 0xFFFF);
      } else if (fix.mType == Import::kImportPICAnchor) {
        anchors[name] = at;
      } else if (fix.mType == Import::kImportPICBaseHigh || fix.mType == Import::kImportPICBaseLow) {
        pic.push_back(PIC{at, name, fix.mType == Import::kImportPICBaseHigh});
      } else if ((fix.mType == Import::kImportCodeAddressHigh ||
                  (fix.mType == Import::kImportCodeAddressLow && Get32(image.code, at) >> 26 == 24)) &&
                 image.functions.count(name)) {
        // A low half is accepted only in an ori, opcode 24. An instruction that sign-extends it
        // would need a corrected high half.
        codeAddresses.push_back(PIC{at, name, fix.mType == Import::kImportCodeAddressHigh});
      } else if (fix.mType == Import::kImportPPCBranch && image.functions.count(name)) {
        uint32_t word = Get32(image.code, at);
        // Counted from the branch itself, so a call backwards is negative: from 0x20 to 0 it is
        // -0x20, or 0x03FFFFE0 in the field. The mask keeps the opcode and the two lowest flag
        // bits.
        int32_t distance = int32_t(image.functions[name]) - int32_t(at);
        Put32(image.code, at, (word & 0xFC000003u) | (uint32_t(distance) & 0x03FFFFFCu));
      } else {
        image.unresolved.push_back(name + " (kind " + std::to_string(int(fix.mType)) + ")");
      }
    }
  }
  Placement place = Place(unsigned(image.code.size()));
  for (PIC const& p : pic) {
    if (!anchors.count(p.name)) {
      image.unresolved.push_back(p.name + " (no anchor)");
      continue;
    }
    // With 0x40 bytes of code and the anchor at 0x10 this is 0x1178 - 0x310 = 0xE68. The base
    // cancels out.
    uint32_t distance = (kBase + place.globalsAt) - (kBase + place.codeAt + anchors[p.name]);
    Put16(image.code, p.at + 2, p.high ? distance >> 16 : distance & 0xFFFF);
  }
  for (PIC const& c : codeAddresses) {
    // A function at 0x20 gets 0x10000320, split into 0x1000 and 0x0320.
    uint32_t address = kBase + place.codeAt + image.functions[c.name];
    Put16(image.code, c.at + 2, c.high ? address >> 16 : address & 0xFFFF);
  }
  return image;
}

PPCResult RunFunction(CodeModule const& module, char const* function, PPCCall call,
                      PPCImage* laidOut) {
  PPCImage image = LayOut(module);
  // Handed out before the checks, so the caller can inspect the layout even when the run is
  // refused.
  if (laidOut) *laidOut = image;
  PPCResult result;
  if (!image.functions.count(function)) {
    result.error = std::string("no function ") + function;
    return result;
  }
  // One open fix-up anywhere in the module stops the run, even if this function does not use it.
  if (!image.unresolved.empty()) {
    result.error = "unresolved fix-up " + image.unresolved.front();
    return result;
  }
  // The block only grows, with zeros; a larger one from the caller keeps its size.
  if (call.globals.size() < image.globalBytes) call.globals.resize(image.globalBytes, 0);
  for (auto const& global : call.named) {
    auto at = image.globals.find(global.first);
    if (at == image.globals.end() || at->second + global.second.size() > call.globals.size()) {
      result.error = "no room for the global " + global.first;
      return result;
    }
    // Named values overwrite what call.globals held at those offsets.
    std::copy(global.second.begin(), global.second.end(), call.globals.begin() + at->second);
  }
  return RunPPC(image.code, image.functions[function], call);
}
