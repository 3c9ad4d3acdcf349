// Runs a program as a child with the given standard input and collects its
// standard output, standard error and exit status (128 + the signal when a
// signal ended it; -1 when it could not be started).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

// input must be small enough for a pipe to hold whole (64 KiB): it is
// written before the child's output is read.
inline int Spawn(std::vector<std::string> const& args, std::string const& input, std::string* out,
                 std::string* err) {
  int in[2], o[2], e[2];
  if (pipe(in) || pipe(o) || pipe(e)) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(o[1], 1);
    dup2(e[1], 2);
    for (int fd : {in[0], in[1], o[0], o[1], e[0], e[1]}) close(fd);
    std::vector<char*> argv;
    for (auto const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(o[1]);
  close(e[1]);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) return -1;
  close(in[1]);
  for (auto [fd, text] : {std::pair<int, std::string*>{o[0], out}, {e[0], err}}) {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text->append(buffer, (size_t)n);
    close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
