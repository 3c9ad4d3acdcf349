// The lexer's position as the rest of the compiler reads it: every symbol,
// node and error records the line it was made on. The lexer owns the values
// and writes them; this header lets the core model read them without
// depending on the front end.
#pragma once

struct SourceLinePosition {
  unsigned int mCurrentLine;  // line (from 0) on which the token read last starts
  unsigned int mTotalLines;   // LF bytes in the text being read
};

// Written only by the lexer; both 0 before any text is started.
extern SourceLinePosition gSourceLinePosition;

// The current line.
int current_line();
// The number of lines of the text being read.
unsigned int total_lines();
