// Assertion reporter: the one place a broken internal invariant goes.
// It prints one report line to standard output and ends the process with
// status 1. Tests may install a replacement handler (which must not return).
#pragma once

extern "C++" {

[[noreturn]] void xxxxxxx_printassertion(char const* message, char const* file, int line,
                                         char const* expression);

// A replacement for the reporter; it must not return (throw or exit instead).
// Passing nullptr restores the default reporter. Returns the previous handler.
using AssertionHandler = void (*)(char const* message, char const* file, int line,
                                  char const* expression);
AssertionHandler SetAssertionHandler(AssertionHandler handler);

// Builds the report text into out (at most outSize - 1 bytes, always
// terminated); exposed so the layout can be checked without ending a process.
void FormatAssertionReport(char* out, unsigned int outSize, char const* message, char const* file,
                           int line);
}

// The message every call site passes.
#define QX_ASSERT_MESSAGE "failed assertion: \r"

// Generic call site: relative source path (the build strips the src/ prefix)
// and the asserted expression.
#define QX_ASSERT(cond)                                                        \
  do {                                                                         \
    if (!(cond)) xxxxxxx_printassertion(QX_ASSERT_MESSAGE, __FILE__, __LINE__, #cond); \
  } while (0)

// Call site with a fixed path, line and expression text.
#define QX_ASSERT_AT(cond, path, line, text)                                   \
  do {                                                                         \
    if (!(cond)) xxxxxxx_printassertion(QX_ASSERT_MESSAGE, path, line, text);  \
  } while (0)
