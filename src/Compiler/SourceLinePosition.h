// The lexer's position as the rest of the compiler reads it: every symbol,
// node and error records the line it was made on, and the parser reports its
// progress as a line out of the total. The values are part of the lexer's
// state (Frontend/Lexer.cpp), which saves and restores them with the rest of
// its record when it peeks ahead; they live here so the core model can read
// them without depending on the front end.
#pragma once

struct SourceLinePosition {
  unsigned int mCurrentLine;  // line (from 0) on which the token read last starts
  unsigned int mTotalLines;   // LF bytes in the text being read (CR alone is not counted)
};

// Written only by the lexer (tests may set it); both 0 before any text is started.
extern SourceLinePosition gSourceLinePosition;

// The current line.
int current_line();
// The number of LF bytes of the text being read.
unsigned int total_lines();
