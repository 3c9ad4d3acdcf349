// qxc FILE | qxc --tac FILE | qxc --code FILE: runs the engine's compile road
// over a script file and prints its compile errors (and with --tac the main
// body's TAC; with --code each function's machine code, disassembled by
// objdump, with its fix-ups and exception marks).
// Exit status 0 when the compile reported no error, 1 otherwise, 2 on misuse.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CompileRoad.h"
#include "DisasmOracle.h"

namespace {

std::string CodeListing(CodeModule const& module) {
  std::string out;
  std::string objdump = FindOnPath("objdump");
  for (unsigned long f = 0; f < module.mFunctions.size(); ++f) {
    FunctionBlock const* fn = module.mFunctions[f];
    out += std::string(fn->mName.CString()) + ": " + std::to_string(fn->Length()) + " bytes\n";
    std::vector<uint8_t> bytes(fn->Buffer(), fn->Buffer() + fn->Length());
    std::vector<DisasmLine> lines;
    std::string error;
    if (!RunDisassembler(objdump, "-D -b binary -mi386 -M intel -w", bytes, &lines, &error)) {
      out += "  (" + error + ")\n";
      continue;
    }
    for (DisasmLine const& l : lines) {
      char head[16];
      std::snprintf(head, sizeof head, "%6x  ", l.offset);
      std::string notes;
      for (unsigned long i = 0; i < fn->mImports.size(); ++i) {
        Import const& imp = fn->mImports[i];
        if (imp.mOffset >= l.offset && imp.mOffset < l.offset + l.length)
          notes += std::string("  ; ") + imp.mName.CString();
      }
      for (unsigned long i = 0; i < fn->mExceptionMarks.size(); ++i)
        if (fn->mExceptionMarks[i].offset == l.offset)
          notes += "  ; mark " + std::to_string(int(fn->mExceptionMarks[i].kind));
      out += head + l.text + notes + "\n";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool tac = argc == 3 && std::strcmp(argv[1], "--tac") == 0;
  bool code = argc == 3 && std::strcmp(argv[1], "--code") == 0;
  if (argc != 2 && !tac && !code) {
    std::fprintf(stderr, "usage: qxc [--tac | --code] FILE\n");
    return 2;
  }
  std::ifstream file(argv[argc - 1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "qxc: cannot read %s\n", argv[argc - 1]);
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  RoadResult result = RunRoad(text.str());
  std::fputs(QxcOutput(result, tac).c_str(), stdout);
  if (code && result.module) std::fputs(CodeListing(*result.module.operator->()).c_str(), stdout);
  return QxcStatus(result);
}
