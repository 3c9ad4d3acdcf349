// Turns the assertion reporter into a C++ exception for the duration of a
// scope, so tests can check that an invariant is enforced without forking.
#pragma once

#include <stdexcept>
#include <string>

struct AssertionFired : std::runtime_error {
  AssertionFired(std::string f, int l, std::string e)
      : std::runtime_error("assertion " + f + ":" + std::to_string(l) + " " + e),
        file(std::move(f)), line(l), expression(std::move(e)) {}
  std::string file;
  int line;
  std::string expression;
};

class AssertCapture {
 public:
  AssertCapture();
  ~AssertCapture();
  AssertCapture(AssertCapture const&) = delete;
  AssertCapture& operator=(AssertCapture const&) = delete;

 private:
  void (*mPrevious)(char const*, char const*, int, char const*);
};
