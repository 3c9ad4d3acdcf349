// Runs a piece of the test in a forked child, since a fault may end the
// process: what the child writes to the pipe it is given, and how it ended
// ("exit N" or "signal N").
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// child gets the pipe's write end and must end with _exit; false, with
// nothing collected, when no pipe could be had.
inline bool ForkedRun(std::function<void(int fd)> const& child, std::string* written, std::string* end) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) written->append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  *end = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status));
  return true;
}
