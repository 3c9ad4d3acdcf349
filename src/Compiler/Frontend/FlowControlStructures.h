// Conditionals, loops and jumps: the pieces of their translation that other
// loops reuse (every loop ends its body the same way; a For Each loop checks
// its Next variable as a For loop does). The entries the grammar calls
// (CompileIf ... CompileEndSelect, CompileForLoop ... CompileLoopUntil,
// CompileExit, CompileContinue, CompileLabel, CompileGoto) are declared in
// ExpressionTranslators.h.
#pragma once

class SemBase;
class TacAddr;

// Appends body (when it carries code), the continue label and, while
// background tasks are on, the yield to the host, so no loop keeps the host
// waiting.
void GenerateLoopBody(SemBase* code, SemBase* body, TacAddr const* continueLabel);
// Error 47 at nextVar when it is given and names another variable than counter.
void MatchLoopCounters(SemBase* nextVar, SemBase* counter);
