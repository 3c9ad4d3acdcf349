// What the translators may know of the parse in progress, though the parser
// sits above them: its lookahead token and the syntax errors it reported.
// The parser points this at its own state when a parse starts.
#pragma once

struct ParseProgress {
  int const* lookahead = nullptr;     // -2 none, 0 end of input
  int const* syntaxErrors = nullptr;  // of the last parse
};

// Set by the parser (yyparse); none before the first parse.
extern ParseProgress gParseProgress;

// The lookahead token, 0 before any parse.
inline int ParseLookahead() { return gParseProgress.lookahead ? *gParseProgress.lookahead : 0; }
// The syntax errors of the last parse, 0 before any.
inline int ParseSyntaxErrors() { return gParseProgress.syntaxErrors ? *gParseProgress.syntaxErrors : 0; }
