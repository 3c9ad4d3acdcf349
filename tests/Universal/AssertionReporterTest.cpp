/*
 * Pins the text of an assertion report and the way a failed assertion ends the process. Layout and
 * truncation are checked in local buffers; printing and exit status need death tests, because the
 * failing call does not return.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>

#include "Universal/assertToDebugStr.h"

TEST(AssertionReporter, ReportLayout) {
  char out[1023];
  FormatAssertionReport(out, sizeof out, QX_ASSERT_MESSAGE, "../../../../Universal/ZORVstring", 42);
  EXPECT_STREQ(out, "failed assertion: \r\n../../../../Universal/ZORVstring line 42");
}

TEST(AssertionReporter, LongMessageIsCutAndLosesTheLineNumber) {
  std::string message(1100, 'm');
  char out[1023];
  FormatAssertionReport(out, sizeof out, message.c_str(), "path", 7);
  // A buffer of 1023 bytes holds 1022 characters and the ending zero, so the message alone fills
  // it and the path is lost too.
  EXPECT_LE(std::strlen(out), 1022u);
  EXPECT_EQ(std::string(out), std::string(1022, 'm'));
}

TEST(AssertionReporter, NumberNeedsTenBytesOfRoom) {
  // 10 bytes of room after " line ": printed; 9: left out.
  char out[64];
  // The message is 46 characters: 46 + 1 + 6 = 53, which leaves 10 of the 63 usable bytes.
  std::string msg(63 - 1 - 6 - 10, 'a');  // message, "\n", " line ", 10 bytes free
  FormatAssertionReport(out, sizeof out, msg.c_str(), "", 123);
  EXPECT_EQ(std::string(out), msg + "\n line 123");
  msg += "a";
  FormatAssertionReport(out, sizeof out, msg.c_str(), "", 123);
  EXPECT_EQ(std::string(out), msg + "\n line ");
}

TEST(AssertionReporterDeathTest, PrintsToStdoutAndExitsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Death tests only capture stderr: route stdout there inside the child.
  auto child = [] {
    dup2(2, 1);
    xxxxxxx_printassertion(QX_ASSERT_MESSAGE, "Compiler/Frontend/Assignments", 42, "not pos");
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(1),
              "Assertion failed: failed assertion: \r\nCompiler/Frontend/Assignments line 42\n");
}

TEST(AssertionReporterDeathTest, ExpressionIsNotPrinted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [] {
    dup2(2, 1);
    QX_ASSERT(1 + 1 == 3 && "secret-expression");
  };
  // The pattern allows a directory before the file name, and its closing $ rules out an expression
  // printed after the line number.
  EXPECT_EXIT(child(), testing::ExitedWithCode(1), "Assertion failed: failed assertion: \r\n[^\n]*AssertionReporterTest.cpp line [0-9]+\n$");
}
