/*
 * Installs a handler that throws AssertionFired and later puts the displaced one back, so captures
 * nest when destroyed in reverse order.
 */
#include "AssertCapture.h"

#include "Universal/assertToDebugStr.h"

namespace {
[[noreturn]] void Throwing(char const*, char const* file, int line, char const* expression) {
  throw AssertionFired(file ? file : "", line, expression ? expression : "");
}
}  // namespace

AssertCapture::AssertCapture() : mPrevious(SetAssertionHandler(&Throwing)) {}
AssertCapture::~AssertCapture() { SetAssertionHandler(mPrevious); }
