// Storage and readers of the lexer's position (see SourceLinePosition.h).
#include "Compiler/SourceLinePosition.h"

SourceLinePosition gSourceLinePosition = {0, 0};

int current_line() { return static_cast<int>(gSourceLinePosition.mCurrentLine); }

unsigned int total_lines() { return gSourceLinePosition.mTotalLines; }
