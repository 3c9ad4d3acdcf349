// Fuzz target: the lexer reads any bytes to the end in a bounded number of
// tokens, inside a compile context so its literals go with the context.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAbortOnAssertion();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string text = FuzzSourceText(data, size);
  SrcContext context;
  InitLexer(text.c_str());
  // Every token but the line ends consumes a byte; a line end may also stand
  // for the end of the text. More than that is a lexer that stopped moving.
  size_t const limit = 2 * text.size() + 8;
  size_t count = 0;
  while (GetToken() != kTok_EndOfInput) {
    if (++count > limit) {
      std::fprintf(stderr, "lexer gave more than %zu tokens for %zu bytes\n", limit, text.size());
      std::abort();
    }
  }
  // The pre-pass's skim reads the same tokens, lines and offsets.
  struct Step {
    int token;
    int line;
    uint32_t offset;
  };
  std::vector<Step> steps;
  InitLexer(text.c_str());
  for (size_t i = 0; i <= limit; ++i) {
    int t = GetTokenWithoutValue();
    steps.push_back(Step{t, current_line(), LexerOffset()});
    if (t == kTok_EndOfInput) break;
  }
  InitLexer(text.c_str());
  for (Step const& s : steps) {
    int t = SkimToken();
    if (t != s.token || current_line() != s.line || LexerOffset() != s.offset) {
      std::fprintf(stderr, "skim read token %d at line %d offset %u, the token step %d at %d offset %u\n", t,
                   current_line(), LexerOffset(), s.token, s.line, s.offset);
      std::abort();
    }
  }
  // A body reader that passes over whole lines finds the same End words,
  // the same tokens after them on their lines and the same end.
  std::vector<Step> ends;
  for (int pass = 0; pass < 2; ++pass) {
    InitLexer(text.c_str());
    size_t seen = 0;
    for (size_t i = 0; i <= limit; ++i) {
      if (pass == 1) SkimLinesWithoutEnd();
      int t = SkimToken();
      if (t != kTok_End && t != kTok_EndOfInput) continue;
      // The End, the rest of its line, or the end of the text.
      for (bool first = true; first || (t != kTok_EOL && t != kTok_EndOfInput); first = false) {
        if (!first) t = SkimToken();
        Step s{t, current_line(), LexerOffset()};
        if (pass == 0) {
          ends.push_back(s);
        } else if (seen >= ends.size() || ends[seen].token != s.token || ends[seen].line != s.line ||
                   ends[seen].offset != s.offset) {
          std::fprintf(stderr, "the line skip read token %d at line %d offset %u where the skim did not\n", t,
                       current_line(), LexerOffset());
          std::abort();
        } else {
          ++seen;
        }
      }
      if (t == kTok_EndOfInput) break;
    }
    if (pass == 1 && seen != ends.size()) {
      std::fprintf(stderr, "the line skip missed %zu of the skim's End words\n", ends.size() - seen);
      std::abort();
    }
  }
  return 0;
}
