// qxc FILE | qxc --tac FILE: runs the engine's compile road over a script
// file and prints its compile errors (and with --tac the main body's TAC).
// Exit status 0 when the compile reported no error, 1 otherwise, 2 on misuse.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CompileRoad.h"

int main(int argc, char** argv) {
  bool tac = argc == 3 && std::strcmp(argv[1], "--tac") == 0;
  if (argc != 2 && !tac) {
    std::fprintf(stderr, "usage: qxc [--tac] FILE\n");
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
  return QxcStatus(result);
}
