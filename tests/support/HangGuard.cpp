// The hang guard (see HangGuard.h).
#include "support/HangGuard.h"

#include <cstdio>
#include <cstdlib>

// mThread is the last member declared, so the mutex, the condition and the flags exist before
// Watch starts using them.
HangGuard::HangGuard(std::chrono::seconds bound) : mBound(bound), mThread([this] { Watch(); }) {}

HangGuard::~HangGuard() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mQuit = true;
  }
  mWake.notify_all();
  mThread.join();
}

void HangGuard::Arm(std::string const* what) {
  std::lock_guard<std::mutex> lock(mMutex);
  mWhat = what;
  mDeadline = std::chrono::steady_clock::now() + mBound;
  mWake.notify_all();
}

void HangGuard::Disarm() {
  std::lock_guard<std::mutex> lock(mMutex);
  // No wake is needed: at the old deadline Watch finds mWhat null and goes back to waiting without
  // a bound.
  mWhat = nullptr;
}

void HangGuard::Watch() {
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mQuit) {
    // Both waits release the lock, so the step may be disarmed or another armed before a timeout
    // is handled; mWhat and the deadline are therefore checked again before the process ends.
    if (!mWhat) {
      mWake.wait(lock);
    } else if (mWake.wait_until(lock, mDeadline) == std::cv_status::timeout && mWhat &&
               std::chrono::steady_clock::now() >= mDeadline) {
      std::fprintf(stderr, "outlived its bound of %lld s:\n%.2000s\n", static_cast<long long>(mBound.count()),
                   mWhat->c_str());
      std::_Exit(3);
    }
  }
}

void RunBounded(char const* what, size_t stackBytes, int seconds, std::function<void()> const& step) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstacksize(&attr, stackBytes) != 0) std::abort();
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()> const*>(arg))();
    return nullptr;
  };
  std::string name = what;
  HangGuard guard{std::chrono::seconds(seconds)};
  guard.Arm(&name);
  if (pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&step)) != 0) std::abort();
  pthread_attr_destroy(&attr);
  // This join has no bound of its own: when step hangs, guard's thread ends the process.
  pthread_join(thread, nullptr);
  guard.Disarm();
}
