// The host's compile error descriptions against the engine's own table of
// numbers: every number the engine raises has a description, and the
// numbers it keeps only for their place have none.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "host/CompileErrorDescriptions.h"

namespace {

struct EngineRow {
  int number;
  char const* name;
};

constexpr EngineRow kEngineRows[] = {
#define QX_COMPILE_ERROR(number, name) {number, #name},
#include "src/Compiler/Frontend/ParserError.def"
#undef QX_COMPILE_ERROR
};

// Named like a raised error, but nothing in the engine raises it (a
// Continue outside a loop is 104).
constexpr int kNamedButNeverRaised = 103;

bool Raised(EngineRow const& row) {
  return std::strncmp(row.name, "kUnusedError", 12) != 0 && row.number != kNamedButNeverRaised;
}

TEST(CompileErrorDescriptions, OneForEachNumberTheEngineRaises) {
  int described = 0;
  for (EngineRow const& row : kEngineRows) {
    char const* text = CompileErrorDescription(row.number);
    if (!Raised(row)) {
      EXPECT_EQ(text, nullptr) << row.number << " " << row.name;
      continue;
    }
    ASSERT_NE(text, nullptr) << row.number << " " << row.name;
    ++described;
    // Shown after "error N: ": a few words, no sentence end.
    size_t length = std::strlen(text);
    EXPECT_GT(length, 5u) << row.number;
    EXPECT_LT(length, 90u) << row.number;
    EXPECT_NE(text[length - 1], '.') << row.number;
    EXPECT_FALSE(std::isspace((unsigned char)text[0]) || std::isspace((unsigned char)text[length - 1]))
        << row.number;
  }
  EXPECT_EQ(described, 137 - 15 - 1);
}

TEST(CompileErrorDescriptions, WhatTheNumbersSay) {
  EXPECT_STREQ(CompileErrorDescription(11), "name not found");
  EXPECT_STREQ(CompileErrorDescription(2), "type mismatch");
  EXPECT_STREQ(CompileErrorDescription(22), "duplicate name");
  for (int outside : {-1, 0, 138, 100000}) EXPECT_EQ(CompileErrorDescription(outside), nullptr) << outside;
}

}  // namespace
