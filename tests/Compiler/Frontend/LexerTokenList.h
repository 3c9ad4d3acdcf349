// Test helper: lexes a whole text into a list of tokens with their values,
// lines and columns, and prints tokens by name for readable failures.
#pragma once

#include <string>
#include <vector>

#include "Compiler/Frontend/Lexer.h"

struct LexedToken {
  int token;
  unsigned line;
  int startColumn;
  int endColumn;
  SimpleDataType type;
  IRValue value;
  std::string text;
};

// Name of a token number: "IDENTIFIER", "If", "'('", "-1".
std::string TokenName(int token);
// The names of a token sequence, space-separated.
std::string TokenNames(std::vector<int> const& tokens);

// Every token of text through GetToken up to and including -1 (at most
// limit tokens, so a lexer that stops advancing fails instead of hanging).
std::vector<LexedToken> LexAll(char const* text, size_t limit = 100000);
// Just the token numbers (without the final -1).
std::vector<int> Tokens(char const* text);
