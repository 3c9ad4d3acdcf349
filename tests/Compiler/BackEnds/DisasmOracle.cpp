// The disassembler oracle: writes bytes to a temporary file, runs a binutils
// objdump on it and parses its listing back into instructions.
#include "DisasmOracle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

// Returns the first executable match in PATH order, skipping empty entries. An empty result means
// not found, which RunDisassembler turns into an error.
std::string FindOnPath(std::string const& tool) {
  char const* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::stringstream ss(dirs);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + tool;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The longest result, "0xffffffff", needs 11 bytes with its terminator, so the buffer cannot
// overflow.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

namespace {

// Turns each run of blanks and tabs into one space and drops them at both ends, so that listings
// compare regardless of column padding: "mov \t eax" becomes "mov eax".
std::string Collapse(std::string const& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// "  1b:\t00 01 \tmov ..." -> offset, byte count, text ("" on a continuation line).
bool ParseLine(std::string const& line, unsigned* offset, unsigned* count, std::string* text,
               bool* hasText) {
  size_t colon = line.find(":\t");
  if (colon == std::string::npos) return false;
  std::string off = line.substr(0, colon);
  size_t first = off.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  off = off.substr(first);
  // Text before the colon that is not pure lowercase hex belongs to a heading or message, not to
  // an instruction.
  if (off.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  *offset = unsigned(std::strtoul(off.c_str(), nullptr, 16));
  size_t bytesStart = colon + 2;
  // A second tab separates the bytes from the instruction text; a continuation line lacks it.
  size_t tab = line.find('\t', bytesStart);
  std::string bytes = line.substr(bytesStart, tab == std::string::npos ? std::string::npos
                                                                       : tab - bytesStart);
  std::stringstream bs(bytes);
  std::string b;
  *count = 0;
  while (bs >> b) ++*count;
  *hasText = tab != std::string::npos;
  *text = *hasText ? Collapse(line.substr(tab + 1)) : "";
  return true;
}

}  // namespace

bool RunDisassembler(std::string const& objdump, std::string const& options,
                     std::vector<uint8_t> const& bytes, std::vector<DisasmLine>* out,
                     std::string* error) {
  // Cleared before any early return, so a failed call never leaves lines from a previous run.
  out->clear();
  if (objdump.empty()) {
    *error = "disassembler not found on PATH";
    return false;
  }
  // Must be a writable array: mkstemp replaces the X characters in place, and the name is then
  // used for the command and unlink.
  char name[] = "/tmp/disasm_oracle_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) {
    *error = "cannot create a temporary file";
    return false;
  }
  size_t done = 0;
  // write may accept only part of the data, so it is repeated from where it stopped; an error ends
  // the loop and shows up as done falling short.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  if (done != bytes.size()) {
    unlink(name);
    *error = "cannot write the temporary file";
    return false;
  }
  // Merging stderr into the pipe puts the tool's own message into the error text on failure.
  std::string cmd = objdump + " " + options + " " + name + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    unlink(name);
    *error = "cannot run " + objdump;
    return false;
  }
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  // pclose waits for the tool to finish, so the file it reads can be removed only after this.
  int status = pclose(p);
  unlink(name);
  if (status != 0) {
    *error = "objdump failed: " + all.substr(0, 200);
    return false;
  }
  std::stringstream ls(all);
  std::string line;
  while (std::getline(ls, line)) {
    unsigned offset, count;
    std::string text;
    bool hasText;
    if (!ParseLine(line, &offset, &count, &text, &hasText)) continue;
    // The test for an empty list keeps back() below from being called before there is an
    // instruction to extend.
    if (hasText || out->empty()) {
      out->push_back({offset, count, text});
    } else {
      // For example, ten bytes listed as seven and then three become one entry of length 10.
      out->back().length += count;  // bytes of a long instruction continued
    }
  }
  return true;
}
