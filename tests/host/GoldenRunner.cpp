// Runs one script through qxrun and compares what comes out with what the
// script's neighbours expect: CASE.qxs with CASE.out beside it (standard
// output, exact; $FILE = the script path). Comment lines at the top of the script can say more:
//   ' qxrun: args A B        command-line arguments after the script
//   ' qxrun: stdin TEXT      a line of standard input (repeatable)
//   ' qxrun: stderr TEXT     a line of standard error ($FILE = the script path)
//   ' qxrun: status N        the exit status (0 when not given)
//   ' qxrun: check           run qxrun --check
//   ' qxrun: source stdin    hand the script over standard input ("-")
//   ' qxrun: test-context    run it with the tests' context (TEST_QXRUN)
// usage: golden_runner QXRUN TEST_QXRUN PLUGIN CASE.qxs
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ReadFile.h"
#include "support/Spawn.h"

namespace {

void Replace(std::string& text, std::string const& from, std::string const& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

bool Same(char const* what, std::string const& expected, std::string const& got) {
  if (expected == got) return true;
  std::cerr << what << " differs.\n--- expected\n" << expected << "--- got\n" << got << "---\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: golden_runner QXRUN TEST_QXRUN PLUGIN CASE.qxs\n";
    return 2;
  }
  std::string script = argv[4];
  std::string base = script.substr(0, script.rfind('.'));
  std::vector<std::string> args = {argv[1], "--plugin", argv[3]};
  std::vector<std::string> extra;
  std::string input, expectedErr;
  int expectedStatus = 0;
  bool viaStdin = false;
  std::istringstream lines(ReadFile(script));
  std::string line, tag = "' qxrun: ";
  while (std::getline(lines, line) && line.rfind("'", 0) == 0) {
    if (line.rfind(tag, 0) != 0) continue;
    std::istringstream words(line.substr(tag.size()));
    std::string key, rest;
    words >> key;
    std::getline(words >> std::ws, rest);
    if (key == "args") {
      for (std::istringstream a(rest); a >> line;) extra.push_back(line);
    } else if (key == "stdin") {
      input += rest + "\n";
    } else if (key == "stderr") {
      expectedErr += rest + "\n";
    } else if (key == "status") {
      expectedStatus = std::stoi(rest);
    } else if (key == "check") {
      args.push_back("--check");
    } else if (key == "source") {
      viaStdin = true;
    } else if (key == "test-context") {
      args[0] = argv[2];
    }
  }
  args.push_back(viaStdin ? "-" : script);
  args.insert(args.end(), extra.begin(), extra.end());
  if (viaStdin) input = ReadFile(script) + input;
  std::string expectedOut = ReadFile(base + ".out");
  Replace(expectedErr, "$FILE", viaStdin ? "-" : script);
  Replace(expectedOut, "$FILE", viaStdin ? "-" : script);

  std::string out, err;
  int status = Spawn(args, input, &out, &err);
  bool ok = Same("standard output", expectedOut, out);
  ok = Same("standard error", expectedErr, err) && ok;
  if (status != expectedStatus) {
    std::cerr << "exit status " << status << ", expected " << expectedStatus << "\n";
    ok = false;
  }
  return ok ? 0 : 1;
}
