// qxrun: runs one script through the engine plug-in in this process.
// Print goes to standard output, Input reads standard input, compile errors
// ("FILE:LINE: error NUMBER: TEXT") and unhandled run-time errors ("FILE:
// runtime error: CLASS") go to standard error. Exit status 0 after a normal
// end, 1 after compile errors, 2 after a run-time error, 3 when the script
// could not be run at all (usage, unreadable file, plug-in not loadable).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/HostObjects.h"
#include "host/PluginSession.h"
#include "host/RunnerContext.h"

#ifndef QX_DEFAULT_PLUGIN
#define QX_DEFAULT_PLUGIN ""
#endif

namespace {

constexpr int kCannotRun = 3;

char const kUsage[] =
    "usage: qxrun [--check] [--plugin LIBRARY] FILE [ARGUMENT...]\n"
    "       qxrun --help\n"
    "Compiles and runs the script in FILE (\"-\" reads it from standard input).\n"
    "Print writes a line to standard output; Input reads a line from standard input.\n"
    "The script's context offers ArgumentCount(), Argument(i), ScriptName and Counter.\n"
    "  --check          compile only\n"
    "  --plugin LIBRARY the engine plug-in to load (default: the one built beside qxrun)\n"
    "Exit status: 0 normal end, 1 compile errors, 2 run-time error, 3 not run.\n";

int Fail(std::string const& message) {
  std::cerr << "qxrun: " << message << "\n";
  return kCannotRun;
}

bool ReadScript(std::string const& file, std::string* source) {
  if (file == "-") {
    source->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // In one read: a byte-by-byte copy costs a large script noticeable time.
  std::ostringstream text;
  text << in.rdbuf();
  *source = text.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  bool checkOnly = false;
  std::string plugin = QX_DEFAULT_PLUGIN;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--check") {
      checkOnly = true;
    } else if (arg == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (arg == "--") {
      ++i;
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << kUsage;
      return Fail("unknown option " + arg);
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::cerr << kUsage;
    return Fail("no script given");
  }
  std::string file = argv[i];
  std::vector<std::string> arguments(argv + i + 1, argv + argc);

  std::string source;
  if (!ReadScript(file, &source)) return Fail("cannot read " + file);
  if (plugin.empty()) return Fail("no plug-in given (--plugin LIBRARY)");
  std::string error;
  if (!LoadPlugin(plugin.c_str(), &error)) return Fail(error);

  bool compileFailed = false, runFailed = false;
  bool interactive = isatty(STDIN_FILENO);
  ScriptEvents events;
  events.print = [](std::string const& text) {
    fwrite(text.data(), 1, text.size(), stdout);
    fputc('\n', stdout);
  };
  events.input = [interactive](std::string const& prompt, std::string* answer) {
    if (interactive) {
      fflush(stdout);
      std::cerr << prompt << std::flush;
    }
    if (!std::getline(std::cin, *answer)) return false;
    if (!answer->empty() && answer->back() == '\r') answer->pop_back();
    return true;
  };
  events.compileError = [&](unsigned line, int number, std::string const& text) {
    compileFailed = true;
    fflush(stdout);
    // Number 0 is a link failure, which belongs to no line.
    if (number == 0)
      std::cerr << file << ": error: " << text << "\n";
    else
      std::cerr << file << ":" << line + 1 << ": error " << number << ": " << text << "\n";
  };
  events.runtimeError = [&](unsigned, std::string const& exceptionClass) {
    runFailed = true;
    fflush(stdout);
    std::cerr << file << ": runtime error: " << exceptionClass << "\n";
  };

  ScriptSession session(events);
  if (!session.Valid()) return Fail("the plug-in made no QxScript object");
  HostObject* context = NewRunnerContext(file, arguments);
  std::string refused;
  if (!session.SetSource(source, &refused) || (context && !session.SetContext(context, &refused)))
    return Fail("the engine refused the script: " + refused);
  HostUnlockObject(context);
  if (checkOnly)
    session.Precompile();
  else
    session.Run();
  fflush(stdout);
  if (compileFailed) return 1;
  if (runFailed) return 2;
  return 0;
}
