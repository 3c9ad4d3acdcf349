// qxrun: runs one script through the engine plug-in in this process.
// Print goes to standard output, Input reads standard input, compile errors
// ("FILE:LINE: error NUMBER: DESCRIPTION") and unhandled run-time errors
// ("FILE:LINE: runtime error: CLASS", the script's own class in parentheses
// after the built-in one when they differ) go to standard error. Exit status 0 after a normal
// end, 1 after compile errors, 2 after a run-time error, 3 when the script
// could not be run at all (usage; a file that is missing, unreadable, a
// directory or too large; plug-in not loadable), with one line saying why.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/CompileErrorDescriptions.h"
#include "host/HostObjects.h"
#include "host/PluginSession.h"
#include "host/qxrun/ScriptContext.h"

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
    "Each compile error goes to standard error as FILE:LINE: error NUMBER: DESCRIPTION,\n"
    "DESCRIPTION saying in a few words what the number means.\n"
    "The script's context offers ArgumentCount(), Argument(i) and ScriptName.\n"
    "  --check          compile only\n"
    "  --plugin LIBRARY the engine plug-in to load (default: the one built beside qxrun)\n"
    "Exit status: 0 normal end, 1 compile errors, 2 run-time error, 3 not run.\n";

// Standard error gets every byte of the text, zero bytes included. The runner
// uses stdio alone: the C++ streams' start-up would cost every run.
void Say(std::string const& text) { fwrite(text.data(), 1, text.size(), stderr); }

int Fail(std::string const& message) {
  Say("qxrun: " + message + "\n");
  return kCannotRun;
}

// What the number means; the event's own text for a number without a row.
std::string Described(int number, std::string const& text) {
  char const* description = CompileErrorDescription(number);
  return description ? description : text;
}

// The largest script qxrun hands the engine: room for a 500,000-line
// source. A compile takes about forty times its source in memory, so this
// keeps one well inside a 32-bit process; real scripts are far smaller.
constexpr size_t kLargestScriptBytes = 16 * 1024 * 1024;

// Reads the script into *source; false with the reason in *why. Reads at
// most one byte past the limit, so an endless device or pipe ends too.
bool ReadScript(std::string const& file, std::string* source, std::string* why) {
  bool fromStdin = file == "-";
  int fd = fromStdin ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot read " + file + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  std::string tooLarge = file + " is larger than " + std::to_string(kLargestScriptBytes >> 20) + " MiB (" +
                         std::to_string(kLargestScriptBytes) + " bytes), the largest script qxrun takes";
  bool ok = false;
  if (fstat(fd, &info) != 0) {
    *why = "cannot read " + file + ": " + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    *why = file + " is a directory";
  } else if (S_ISREG(info.st_mode) && (uint64_t)info.st_size > kLargestScriptBytes) {
    *why = tooLarge;
  } else {
    ok = true;
    source->clear();
    // A file is read into one buffer of its size (and the byte that shows
    // it grew past the limit), not one grown by doubling.
    if (S_ISREG(info.st_mode)) source->reserve((size_t)info.st_size + 1);
    char buffer[65536];
    while (source->size() <= kLargestScriptBytes) {
      ssize_t n = read(fd, buffer, std::min(sizeof buffer, kLargestScriptBytes + 1 - source->size()));
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *why = "cannot read " + file + ": " + std::strerror(errno);
        ok = false;
        break;
      }
      source->append(buffer, (size_t)n);
    }
    if (ok && source->size() > kLargestScriptBytes) {
      *why = tooLarge;
      ok = false;
    }
  }
  if (!fromStdin) close(fd);
  return ok;
}

// One line of standard input without its line end; false at the end of input.
bool ReadLine(std::string* line) {
  char* text = nullptr;
  size_t room = 0;
  ssize_t n = getline(&text, &room, stdin);
  if (n >= 0) line->assign(text, size_t(n));
  std::free(text);
  if (n < 0) return false;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool checkOnly = false;
  std::string plugin = QX_DEFAULT_PLUGIN;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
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
      Say(kUsage);
      return Fail("unknown option " + arg);
    } else {
      break;
    }
  }
  if (i >= argc) {
    Say(kUsage);
    return Fail("no script given");
  }
  std::string file = argv[i];
  std::vector<std::string> arguments(argv + i + 1, argv + argc);

  std::string source, unreadable;
  if (!ReadScript(file, &source, &unreadable)) return Fail(unreadable);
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
      Say(prompt);
    }
    if (!ReadLine(answer)) return false;
    if (!answer->empty() && answer->back() == '\r') answer->pop_back();
    return true;
  };
  events.compileError = [&](unsigned line, int number, std::string const& text) {
    compileFailed = true;
    fflush(stdout);
    // Number 0 is a link failure, which belongs to no line.
    if (number == 0)
      Say(file + ": error: " + text + "\n");
    else
      Say(file + ":" + std::to_string(line + 1) + ": error " + std::to_string(number) + ": " + Described(number, text) + "\n");
  };
  events.runtimeError = [&](unsigned line, std::string const& exceptionClass, std::string const& raised) {
    runFailed = true;
    fflush(stdout);
    // Line 0: the error belongs to no statement (the run could not start).
    std::string where = line > 0 ? file + ":" + std::to_string(line) : file;
    std::string also = !raised.empty() && raised != exceptionClass ? " (" + raised + ")" : "";
    Say(where + ": runtime error: " + exceptionClass + also + "\n");
  };

  ScriptSession session(events);
  if (!session.Valid()) return Fail("the plug-in made no QxScript object");
  HostObject* context = NewScriptContext(file, arguments);
  std::string refused;
  if (!session.SetSource(source, &refused) || (context && !session.SetContext(context, &refused)))
    return Fail("the engine refused the script: " + refused);
  // The engine holds its own copy now: this one would only add to the compile's peak.
  std::string().swap(source);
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
