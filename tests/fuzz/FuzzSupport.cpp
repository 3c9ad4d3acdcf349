/*
 * Gives the fuzz targets their process-level pieces. Assertions and bad child ends both turn into
 * an abort of the calling process, and the raw input is cut to text at its first NUL.
 */
#include "FuzzSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Universal/assertToDebugStr.h"

namespace {

[[noreturn]] void AbortOnAssertion(char const*, char const* file, int line, char const* expression) {
  std::fprintf(stderr, "assertion reached: %s line %d: %s\n", file, line, expression ? expression : "");
  std::abort();
}

}  // namespace

void FuzzAbortOnAssertion() { SetAssertionHandler(&AbortOnAssertion); }

std::string FuzzSourceText(uint8_t const* data, size_t size) {
  std::string text(reinterpret_cast<char const*>(data), size);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

void FuzzForkAndWait(std::function<void()> const& child) {
  // Output still buffered at the fork would be copied into the child and could appear twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  // A wait that a signal interrupts returns a negative value, so it is repeated until the child's
  // status arrives.
  while (waitpid(pid, &status, 0) < 0) {
  }
  bool fine = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
              (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
  if (fine) return;
  if (WIFEXITED(status))
    std::fprintf(stderr, "the run ended with status %d\n", WEXITSTATUS(status));
  else
    std::fprintf(stderr, "the run ended by signal %d\n", WTERMSIG(status));
  std::abort();
}
