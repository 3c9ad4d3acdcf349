// The tests' one guard against hangs: a step that outlives its time bound
// ends the process after naming itself, since a hang has no other way out.
// HangGuard watches steps on the caller's thread; RunBounded runs one step
// on a thread of its own, with the stack a host might give a compile thread.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class HangGuard {
 public:
  explicit HangGuard(std::chrono::seconds bound);
  ~HangGuard();
  HangGuard(HangGuard const&) = delete;
  HangGuard& operator=(HangGuard const&) = delete;

  // Starts the bound of one step; what (kept by the caller until Disarm)
  // names it, a script text say, when it outlives the bound.
  void Arm(std::string const* what);
  void Disarm();

 private:
  void Watch();

  std::chrono::seconds mBound;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::string const* mWhat = nullptr;
  std::chrono::steady_clock::time_point mDeadline;
  bool mQuit = false;
  std::thread mThread;
};

// Runs step on a thread with stackBytes of stack, bounded to seconds.
void RunBounded(char const* what, size_t stackBytes, int seconds, std::function<void()> const& step);
