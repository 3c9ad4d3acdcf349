// Runs a test step on a thread of its own, with the stack size a host might
// give a compile thread and a time bound: a step that outlives its bound
// ends the process after naming itself, since a hang has no other way out.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

inline void RunBounded(char const* what, size_t stackBytes, int seconds,
                       std::function<void()> const& step) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstacksize(&attr, stackBytes) != 0) std::abort();
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()> const*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&step)) != 0)
    std::abort();
  pthread_attr_destroy(&attr);
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += seconds;
  if (pthread_timedjoin_np(thread, nullptr, &deadline) != 0) {
    std::fprintf(stderr, "%s outlived its bound of %d s\n", what, seconds);
    std::_Exit(3);
  }
}
