// CodeListing: generation, disassembly and pattern search.
#include "CodeListing.h"

#include <cctype>

#include "Compiler/Intrinsics.h"
#include "DisasmOracle.h"

// Turns hand-made TAC into searchable instruction text: the generator builds a module, the
// constructor disassembles one function of it, and Find and Count run MatchInstruction over the
// stored lines. Generated chains the first steps and turns a failed generation into a listing that
// holds only an error. Register bindings pass from pattern to pattern in a map, which a match
// replaces only when it succeeds.
Ref<CodeModule> GeneratePPC(TacBuilder& b, CGPPCOptions const& options) {
  CGPPC generator;
  generator.Configure(options, IntrinsicFunctionNames());
  generator.SetDelegate(&b.mDelegate);
  return generator.Generate(string("unit"), &b.mBlock, b.mTables);
}

CodeListing::CodeListing(CodeModule& module, char const* function) {
  FunctionBlock* f = nullptr;
  // The loop does not stop at a match, so of two functions with the same name the last one is
  // listed.
  for (unsigned long i = 0; i < module.mFunctions.size(); ++i)
    if (module.mFunctions[i]->mName == string(function)) f = module.mFunctions[i];
  if (!f) {
    mError = std::string("no function ") + function;
    return;
  }
  std::string objdump = FindOnPath("powerpc-linux-gnu-objdump");
  std::vector<uint8_t> bytes(f->Buffer(), f->Buffer() + f->Length());
  std::vector<DisasmLine> lines;
  // The bytes carry no file header, so the format, machine and byte order must all be spelled out.
  if (!RunDisassembler(objdump, "-D -b binary -m powerpc:common -EB", bytes, &lines, &mError))
    return;
  for (DisasmLine const& l : lines) mLines.push_back(l.text);
}

CodeListing CodeListing::Generated(TacBuilder& b, char const* function, Ref<CodeModule>* module,
                                   CGPPCOptions const& options) {
  Ref<CodeModule> m = GeneratePPC(b, options);
  if (module) *module = m;
  if (!m) {
    // -1 stands for a generation that failed without reporting an error to the delegate.
    int first = b.mDelegate.mErrors.empty() ? -1 : b.mDelegate.mErrors[0];
    return CodeListing("generation failed, compile error " + std::to_string(first));
  }
  return CodeListing(*m.operator->(), function);
}

std::string CodeListing::Text() const {
  std::string s;
  for (size_t i = 0; i < mLines.size(); ++i)
    s += Hex(uint32_t(4 * i)) + ": " + mLines[i] + "\n";
  return s;
}

bool MatchInstruction(std::string const& pattern, std::string const& text,
                      std::map<std::string, std::string>* bound) {
  size_t p = 0, t = 0;
  std::map<std::string, std::string> vars = *bound;
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '*') {
      // Any rest; the patterns put "*" last or before literal text.
      std::string rest = pattern.substr(p + 1);
      // Tries the shortest run first. k may reach text.size(), so a final "*" also matches
      // nothing, and each try starts from the bindings made before the "*".
      for (size_t k = t; k <= text.size(); ++k) {
        std::map<std::string, std::string> tried = vars;
        if (MatchInstruction(rest, text.substr(k), &tried)) {
          *bound = tried;
          return true;
        }
      }
      return false;
    }
    if (c == '%') {
      size_t end = p + 1;
      while (end < pattern.size() && std::isalnum(static_cast<unsigned char>(pattern[end]))) ++end;
      std::string name = pattern.substr(p, end - p);
      // A register is r or f plus all the digits that follow: "%a" bound to r1 does not match r12,
      // and cr7 is not a register here.
      if (t >= text.size() || (text[t] != 'r' && text[t] != 'f')) return false;
      size_t e = t + 1;
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      if (e == t + 1) return false;
      std::string reg = text.substr(t, e - t);
      auto it = vars.find(name);
      if (it != vars.end() && it->second != reg) return false;
      vars[name] = reg;
      p = end;
      t = e;
      continue;
    }
    if (t >= text.size() || text[t] != c) return false;
    ++p;
    ++t;
  }
  if (t != text.size()) return false;
  *bound = vars;
  return true;
}

long CodeListing::Find(std::vector<std::string> const& patterns, long from,
                       std::map<std::string, std::string>* bound) const {
  // The sum is signed, so a pattern list longer than the listing gives no iteration and -1.
  for (long i = from; i + long(patterns.size()) <= long(mLines.size()); ++i) {
    std::map<std::string, std::string> vars = bound ? *bound : std::map<std::string, std::string>();
    size_t k = 0;
    while (k < patterns.size() && MatchInstruction(patterns[k], mLines[i + k], &vars)) ++k;
    if (k == patterns.size()) {
      if (bound) *bound = vars;
      return i;
    }
  }
  return -1;
}

long CodeListing::Count(std::string const& pattern) const {
  long n = 0;
  for (std::string const& line : mLines) {
    // A fresh map for each line keeps one line's registers from constraining the next.
    std::map<std::string, std::string> vars;
    if (MatchInstruction(pattern, line, &vars)) ++n;
  }
  return n;
}
